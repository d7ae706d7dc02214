/*
 * Settles which folders the program works in and builds the web addresses that carry its product
 * codes. for_executable picks the layout once, and the AppPaths it returns answers later questions
 * from its user and shared folders, which are the same folder in the portable layout.
 * ensure_folders then creates the working folders below them.
 */
#include "core/app/app_paths.h"

#include <system_error>

#include "core/base/text_util.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

std::string MakerWeb::home_page() {
  return std::string("https://") + host + "/HOME/default.asp?frompg=" + ProductIdentity::product_code;
}

std::string MakerWeb::version_service() {
  return std::string("https://") + host + "/home/download/GetversionSW.asp?nomesw=" + ProductIdentity::product_code;
}

std::string MakerWeb::download_page() {
  return std::string("https://") + host + "/Home/download/download.asp#" + ProductIdentity::device_code;
}

// user_ is declared before shared_, so it copies the argument before shared_ moves from it; the
// members must keep that order.
AppPaths::AppPaths(fs::path program_folder) : user_(program_folder), shared_(std::move(program_folder)) {}

AppPaths::AppPaths(fs::path user_folder, fs::path shared_folder)
    : user_(std::move(user_folder)), shared_(std::move(shared_folder)), installed_(true) {}

std::optional<AppPaths> AppPaths::for_executable(const fs::path& executable_folder) {
  std::error_code ec;
  // A program in /usr/bin looks for /usr/share/cf52816.
  const fs::path shared = executable_folder.parent_path() / "share" / "cf52816";
  if (!platform::kInstalledLayout || fs::is_directory(executable_folder / "IOLink_StaDef", ec) ||
      !fs::is_directory(shared, ec))
    return AppPaths(executable_folder);
  const auto user = user_data_folder();
  if (!user) return std::nullopt;
  return AppPaths(*user, shared.lexically_normal());
}

namespace {

// An absolute folder that, where it exists, no other user may write into.
bool safe_base(const std::optional<fs::path>& folder) {
  return folder && !folder->empty() && folder->is_absolute() && !platform::others_may_write(*folder);
}

}  // namespace

std::optional<fs::path> user_data_folder() {
  // A base that is unset, relative or writable by others is passed over and the next one tried.
  if (const auto xdg = platform::environment_folder("XDG_DATA_HOME"); safe_base(xdg)) return *xdg / "cf52816";
  if (const auto home = platform::environment_folder("HOME"); safe_base(home))
    return *home / ".local" / "share" / "cf52816";
  const auto system_home = platform::user_home_from_system();
  if (safe_base(system_home)) return *system_home / ".local" / "share" / "cf52816";
  return std::nullopt;
}

std::vector<fs::path> AppPaths::iodd_catalogs() const {
  if (!installed_) return {iodd_catalog()};
  return {iodd_catalog(), shared_ / "IODD_Catalog"};
}

fs::path AppPaths::updater() const { return user_ / (std::string("Ethernet_Update") + platform::kProgramSuffix); }

void AppPaths::ensure_folders() const {
  std::error_code ec;
  if (installed_) {
    // Creates missing parents as well, such as ~/.local/share; the folders below then need only
    // one level each.
    fs::create_directories(user_, ec);
    for (const fs::path& p : {master(), projects(), iodd_catalog()}) fs::create_directory(p, ec);
    return;
  }
  for (const fs::path& p : {master(), projects(), language(), iodd_catalog(), iolink_stadef()})
    if (!fs::exists(p, ec)) fs::create_directory(p, ec);
}

fs::path AppPaths::configuration_folder(const std::string& name) const { return projects() / utf8_path(name); }

fs::path executable_folder() { return platform::executable_folder(); }

}  // namespace cf
