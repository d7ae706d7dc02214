#include "core/actions/configuration.h"

#include "core/actions/kept_files.h"
#include "core/app/configurations.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/iodd/device_language.h"

namespace cf {

std::optional<Message> new_configuration(const AppPaths& paths, const std::string& name, ActiveProject& project) {
  paths.ensure_folders();
  if (auto refusal = create_configuration(paths, name)) return refusal;
  activate_configuration(paths, project, name);
  return std::nullopt;
}

std::optional<Message> open_configuration(const AppPaths& paths, const std::string& name, ActiveProject& project) {
  activate_configuration(paths, project, name);
  if (!project.active()) return error_message(ui::kProjectNotValid);
  // Made before names were checked: it opens, and the user learns why Windows would not.
  if (!is_windows_name(name)) return warning_message(ui::kNameNotPortableWarning, {name});
  return std::nullopt;
}

void change_language(const AppPaths& paths, UiTexts& texts, std::string& name) {
  texts.select_language(paths.language(), name);
  // Device texts follow: descriptions read from now on show the vendor's texts of it.
  set_shown_device_language(texts.device_language());
}

std::optional<Message> export_builtin_language(const AppPaths& paths, const std::filesystem::path& file) {
  if (auto kept = kept_file_refusal(paths, file)) return kept;
  return write_chosen_file(file, export_language_file());
}

}  // namespace cf
