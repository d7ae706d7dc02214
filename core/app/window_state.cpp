#include "core/app/window_state.h"

#include <pugixml.hpp>

#include "core/app/configuration_lock.h"
#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/lang/text_ids.h"

namespace cf {

namespace {

constexpr const char* kRoot = "Window_State";
constexpr const char* kCatalogOrder = "Catalog_Order";
constexpr int kCatalogColumns = 3;

}  // namespace

CatalogOrder read_catalog_order(const AppPaths& paths) {
  pugi::xml_document doc;
  if (!load_xml_file(paths.window_state_file(), doc)) return {};
  const pugi::xml_node root = first_element(doc);
  if (std::string(root.name()) != kRoot) return {};
  const pugi::xml_node order = root.child(kCatalogOrder);
  const int column = order.attribute("column").as_int(-1);
  if (column < 0 || column >= kCatalogColumns) return {};
  return {column, std::string(order.attribute("direction").value()) == "descending"};
}

std::optional<Message> remember_catalog_order(const AppPaths& paths, const CatalogOrder& order) {
  const std::filesystem::path file = paths.window_state_file();
  FileLock lock(file.parent_path() / ".cf52816-window-state.lock");
  if (auto busy = take_lock(lock, std::chrono::milliseconds(500), error_message(ui::kSettingsBusy, {path_utf8(file)})))
    return busy;
  pugi::xml_document doc;
  load_xml_file(file, doc);  // unreadable: started again, it only remembers how windows looked
  pugi::xml_node root = first_element(doc);
  if (std::string(root.name()) != kRoot) {
    doc.reset();
    root = doc.append_child(kRoot);
  }
  pugi::xml_node e = root.child(kCatalogOrder);
  if (!e) e = root.append_child(kCatalogOrder);
  for (const char* name : {"column", "direction"})
    if (!e.attribute(name)) e.append_attribute(name);
  e.attribute("column") = order.column;
  e.attribute("direction") = order.descending ? "descending" : "ascending";
  return save_xml_file(doc, file);
}

}  // namespace cf
