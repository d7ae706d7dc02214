/*
 * Maps Conf_Settings to and from a small XML file in which each value is a leaf inside a group
 * element. Reading starts from the defaults and overwrites what it finds, while writing builds a
 * new document. save_changed_settings joins the two under a lock: it reads the file again, lays
 * this program's changes over it and writes the result.
 */
#include "core/app/settings.h"

#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

namespace {

// Leaves `out` alone when the group or the leaf is absent, which is how defaults survive. A leaf
// that is present but empty does replace the default, with an empty string.
bool lookup(pugi::xml_node root, const char* group, const char* leaf, std::string& out) {
  const pugi::xml_node g = root.child(group);
  if (!g) return false;
  const pugi::xml_node l = g.child(leaf);
  if (!l) return false;
  out = l.child_value();
  return true;
}

// Only the exact text "1" turns a flag on; "true" or an empty leaf turns it off, and a missing
// leaf keeps the default.
void read_flag(pugi::xml_node root, const char* leaf, bool& flag) {
  std::string text;
  if (lookup(root, "lastinternet", leaf, text)) flag = text == "1";
}

}  // namespace

Conf_Settings read_settings(const std::filesystem::path& file, LoadStatus* status) {
  Conf_Settings s;
  pugi::xml_document doc;
  const LoadStatus load = load_xml_file(file, doc);
  if (status) *status = load;
  if (!load) return s;
  const pugi::xml_node root = first_element(doc);
  lookup(root, "lastproj", "projectname", s.projectname);
  lookup(root, "lastipadd", "ipaddress", s.ipaddress);
  lookup(root, "lastlang", "language", s.language);
  read_flag(root, "enable_internet", s.enable_internet);
  read_flag(root, "enable_update", s.enable_update);
  read_flag(root, "enable_jump_field_tables", s.enable_jump_field_tables);
  read_flag(root, "Double_Click_Auto_Size", s.double_click_auto_size);
  return s;
}

std::optional<Message> write_settings(const std::filesystem::path& file, const Conf_Settings& s) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Conf_Settings");
  auto leaf = [](pugi::xml_node group, const char* name, const std::string& value) {
    group.append_child(name).text().set(value.c_str());
  };
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  leaf(root.append_child("lastproj"), "projectname", s.projectname);
  leaf(root.append_child("lastipadd"), "ipaddress", s.ipaddress);
  leaf(root.append_child("lastlang"), "language", s.language);
  pugi::xml_node internet = root.append_child("lastinternet");
  leaf(internet, "enable_internet", flag(s.enable_internet));
  leaf(internet, "enable_update", flag(s.enable_update));
  leaf(internet, "enable_jump_field_tables", flag(s.enable_jump_field_tables));
  leaf(internet, "Double_Click_Auto_Size", flag(s.double_click_auto_size));
  return save_xml_file(doc, file);
}

std::optional<Message> save_changed_settings(const std::filesystem::path& file, Conf_Settings& before,
                                             const Conf_Settings& now) {
  FileLock lock(file.parent_path() / ".cf52816-settings.lock");
  if (auto busy = take_lock(lock, std::chrono::milliseconds(2000), error_message(ui::kSettingsBusy, {path_utf8(file)})))
    return busy;
  remove_stale_temporaries_of(file, std::chrono::seconds(0));  // every writer of it takes this lock
  LoadStatus status = LoadStatus::missing_file(file);
  Conf_Settings merged = read_settings(file, &status);
  const bool whole = status.is_missing();  // nothing there yet: every value is this program's
  const auto take = [&](auto member) {
    // If `before` and `now` both have project A and the file has B, B stays. If `now` has C, C is
    // written, whatever the file holds.
    if (whole || now.*member != before.*member) merged.*member = now.*member;
  };
  // A field added to Conf_Settings needs a line here as well as in read_settings and
  // write_settings; without it, changes to that field are not merged into the file.
  take(&Conf_Settings::projectname);
  take(&Conf_Settings::ipaddress);
  take(&Conf_Settings::language);
  take(&Conf_Settings::enable_internet);
  take(&Conf_Settings::enable_update);
  take(&Conf_Settings::enable_jump_field_tables);
  take(&Conf_Settings::double_click_auto_size);
  if (auto failure = write_settings(file, merged)) return failure;
  // Updated only after a successful write, so after a failure the same differences are still there
  // for the next attempt.
  before = merged;
  return std::nullopt;
}

}  // namespace cf
