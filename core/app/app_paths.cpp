#include "app/app_paths.h"

#include <system_error>

#include "app/text_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

AppPaths::AppPaths(fs::path program_folder) : program_(std::move(program_folder)) {}

fs::path AppPaths::updater() const {
#ifdef _WIN32
  return program_ / "Ethernet_Update.exe";
#else
  return program_ / "Ethernet_Update";
#endif
}

void AppPaths::ensure_folders() const {
  for (const fs::path& p : {master(), projects(), language(), iodd_catalog(), iolink_stadef()}) {
    std::error_code ec;
    if (!fs::exists(p, ec)) fs::create_directory(p, ec);
  }
}

fs::path AppPaths::configuration_folder(const std::string& name) const { return projects() / utf8_path(name); }

fs::path executable_folder() {
  std::error_code ec;
#ifdef _WIN32
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  return fs::path(std::wstring(buf, n)).parent_path();
#else
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
#endif
}

}  // namespace cf
