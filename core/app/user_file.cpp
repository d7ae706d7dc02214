#include "core/app/user_file.h"

#include <string>

#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

// The returned node is a handle into `doc`, which must outlive it.
pugi::xml_node read_user_file(const std::filesystem::path& file, const char* root, pugi::xml_document& doc) {
  if (!load_xml_file(file, doc)) return {};
  const pugi::xml_node found = first_element(doc);
  return std::string(found.name()) == root ? found : pugi::xml_node();
}

std::optional<Message> change_user_file(const std::filesystem::path& file, const char* root,
                                        const std::function<void(pugi::xml_node root)>& change) {
  FileLock lock(file.parent_path() / (".cf52816-" + path_utf8(file.stem()) + ".lock"));
  if (auto busy = take_lock(lock, std::chrono::milliseconds(2000), error_message(ui::kSettingsBusy, {path_utf8(file)})))
    return busy;
  remove_stale_temporaries_of(file, std::chrono::seconds(0));  // every writer of it takes this lock
  pugi::xml_document doc;
  pugi::xml_node element = read_user_file(file, root, doc);
  if (!element) {
    doc.reset();
    element = doc.append_child(root);
  }
  change(element);
  return save_xml_file(doc, file);
}

void set_attribute(pugi::xml_node element, const char* name, const char* value) {
  pugi::xml_attribute a = element.attribute(name);
  (a ? a : element.append_attribute(name)).set_value(value);
}

}  // namespace cf
