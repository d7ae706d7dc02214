/*
 * Keeps the catalog's sort order as one element of the window state file, checking the column when
 * it is read back.
 */
#include "core/app/window_state.h"

#include <string>

#include "core/app/user_file.h"

namespace cf {

namespace {

constexpr const char* kRoot = "Window_State";
constexpr const char* kCatalogOrder = "Catalog_Order";
constexpr int kCatalogColumns = 3;

}  // namespace

CatalogOrder read_catalog_order(const AppPaths& paths) {
  pugi::xml_document doc;
  // A missing file, root or child yields an empty node, whose attributes read as their defaults,
  // so column becomes -1.
  const pugi::xml_node order = read_user_file(paths.window_state_file(), kRoot, doc).child(kCatalogOrder);
  const int column = order.attribute("column").as_int(-1);
  if (column < 0 || column >= kCatalogColumns) return {};
  return {column, std::string(order.attribute("direction").value()) == "descending"};
}

std::optional<Message> remember_catalog_order(const AppPaths& paths, const CatalogOrder& order) {
  return change_user_file(paths.window_state_file(), kRoot, [&](pugi::xml_node root) {
    // Reuses the existing element, so repeated saves do not pile up duplicates.
    pugi::xml_node e = root.child(kCatalogOrder);
    if (!e) e = root.append_child(kCatalogOrder);
    set_attribute(e, "column", std::to_string(order.column).c_str());
    set_attribute(e, "direction", order.descending ? "descending" : "ascending");
  });
}

}  // namespace cf
