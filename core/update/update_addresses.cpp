/*
 * Stores one XML element per configuration folder name in a per-user file and reads its address
 * back. Writer and reader share the same key and lookup, so an address is found again only under
 * the name it was stored with.
 */
#include "core/update/update_addresses.h"

#include "core/app/user_file.h"
#include "core/base/text_util.h"
#include "core/update/ping.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "Update_Addresses";
constexpr const char* kEntry = "Configuration";

// Keyed by the configuration's name, as the program folder names it.
std::string key(const fs::path& configuration) { return path_utf8(configuration.filename()); }

// The first element with the name wins; without one, the null node returned lets callers chain
// attribute reads or test it.
pugi::xml_node entry(const pugi::xml_node& root, const std::string& name) {
  for (pugi::xml_node e = root.child(kEntry); e; e = e.next_sibling(kEntry))
    if (name == e.attribute("name").value()) return e;
  return {};
}

}  // namespace

std::optional<std::string> remembered_update_address(const AppPaths& paths, const fs::path& configuration) {
  // Owns the tree that root points into, so it must outlive the lookup below.
  pugi::xml_document doc;
  const pugi::xml_node root = read_user_file(paths.update_addresses_file(), kRoot, doc);
  // A missing entry or attribute reads as an empty string here, because pugixml's null handles
  // return "".
  const std::string address = entry(root, key(configuration)).attribute("address").value();
  // Only an address that could be sent is offered: a hand-edited entry is ignored.
  return ip_host(split_ip(address).value_or(IpParts{}));
}

std::optional<Message> remember_update_address(const AppPaths& paths, const fs::path& configuration,
                                               const std::string& address) {
  return change_user_file(paths.update_addresses_file(), kRoot, [&](pugi::xml_node root) {
    const std::string name = key(configuration);
    pugi::xml_node e = entry(root, name);
    // The assignment inside the call makes e the new element, so the address below lands in it.
    if (!e) set_attribute(e = root.append_child(kEntry), "name", name.c_str());
    set_attribute(e, "address", address.c_str());
  });
}

}  // namespace cf
