#include "core/update/update_addresses.h"

#include <pugixml.hpp>

#include "core/app/configuration_lock.h"
#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/lang/text_ids.h"
#include "core/update/ping.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "Update_Addresses";
constexpr const char* kEntry = "Configuration";

// Keyed by the configuration's name, as the program folder names it.
std::string key(const fs::path& configuration) { return path_utf8(configuration.filename()); }

pugi::xml_node entry(const pugi::xml_node& root, const std::string& name) {
  for (pugi::xml_node e = root.child(kEntry); e; e = e.next_sibling(kEntry))
    if (name == e.attribute("name").value()) return e;
  return {};
}

}  // namespace

std::optional<std::string> remembered_update_address(const AppPaths& paths, const fs::path& configuration) {
  pugi::xml_document doc;
  if (!load_xml_file(paths.update_addresses_file(), doc)) return std::nullopt;
  const pugi::xml_node root = first_element(doc);
  if (std::string(root.name()) != kRoot) return std::nullopt;
  const std::string address = entry(root, key(configuration)).attribute("address").value();
  // Only an address that could be sent is offered: a hand-edited entry is ignored.
  return ip_host(split_ip(address).value_or(IpParts{}));
}

std::optional<Message> remember_update_address(const AppPaths& paths, const fs::path& configuration,
                                               const std::string& address) {
  const fs::path file = paths.update_addresses_file();
  FileLock lock(file.parent_path() / ".cf52816-addresses.lock");
  if (auto busy = take_lock(lock, std::chrono::milliseconds(2000), error_message(ui::kSettingsBusy, {path_utf8(file)})))
    return busy;
  pugi::xml_document doc;
  load_xml_file(file, doc);  // unreadable: started again, it only remembers addresses
  pugi::xml_node root = first_element(doc);
  if (std::string(root.name()) != kRoot) {
    doc.reset();
    root = doc.append_child(kRoot);
  }
  const std::string name = key(configuration);
  pugi::xml_node e = entry(root, name);
  if (!e) {
    e = root.append_child(kEntry);
    e.append_attribute("name") = name.c_str();
  }
  if (!e.attribute("address")) e.append_attribute("address");
  e.attribute("address") = address.c_str();
  return save_xml_file(doc, file);
}

}  // namespace cf
