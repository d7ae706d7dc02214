#include "core/app/configurations.h"

#include <filesystem>
#include <system_error>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

namespace fs = std::filesystem;

std::optional<Message> create_configuration(const AppPaths& paths, const std::string& name) {
  if (name.empty()) return error_message(ui::kProjectNameEmpty);
  // A name must never reach outside PROJECTS.
  if (!is_plain_name(name)) return error_message(ui::kProjectNameNotValid);
  // Made here, opened on Windows too: a name Windows refuses, or one it takes for another.
  if (!is_windows_name(name)) return error_message(ui::kNameNotPortable, {name});
  // The other spelling is named first: where case does not count, the folder "exists".
  for (const std::string& other : list_configurations(paths))
    if (other != name && equals_ignore_case(other, name)) return error_message(ui::kNameCaseClash, {name, other});
  const fs::path folder = paths.configuration_folder(name);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return error_message(ui::kProjectNameExists);
  if (!fs::create_directory(folder, ec) || ec) return error_message(ui::kProjectNameNotValid);
  // Without bin/ the build cannot write its images: undo, so the name can be used again.
  if (!fs::create_directories(folder / "bin", ec) && ec) {
    const std::string reason = ec.message();
    fs::remove_all(folder, ec);
    return write_failed_message(folder / "bin", reason);
  }
  return std::nullopt;
}

std::vector<std::string> list_configurations(const AppPaths& paths) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(paths.projects(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) names.push_back(path_utf8(it->path().filename()));
  }
  return names;
}

int search_configuration(const std::vector<std::string>& names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (equals_ignore_case(names[i], name)) return static_cast<int>(i);
  return -1;
}

void activate_configuration(const AppPaths& paths, ActiveProject& project, const std::string& name) {
  project.name = name;
  project.folder.clear();
  if (name.empty() || !is_plain_name(name)) return;
  std::error_code ec;
  const fs::path folder = paths.configuration_folder(name);
  if (fs::is_directory(folder, ec)) project.folder = folder;
}

}  // namespace cf
