#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/platform/platform.h"

namespace cf::platform {

namespace fs = std::filesystem;

bool may_write(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

std::optional<fs::path> user_home_from_system() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return std::nullopt;
  return fs::path(found->pw_dir);
}

bool owned_by_user_or_admin(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return st.st_uid == ::getuid() || st.st_uid == 0;
}

}  // namespace cf::platform
