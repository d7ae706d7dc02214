#include "core/app/configuration_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/lang/text_ids.h"

namespace cf {

namespace fs = std::filesystem;

ConfigurationLock::ConfigurationLock(fs::path configuration_folder) : folder_(std::move(configuration_folder)) {}

ConfigurationLock::~ConfigurationLock() { release(); }

std::optional<Message> ConfigurationLock::acquire(std::chrono::milliseconds wait) {
  if (held()) return std::nullopt;
  const std::string name = path_utf8(folder_.filename());
  const fs::path file = folder_ / kFileName;
  // O_NOFOLLOW: a link planted as the lock file is not opened.
  const auto open_lock = [&] { return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644); };
  int fd = open_lock();
  if (fd < 0 && (errno == ELOOP || errno == EISDIR)) {
    // A link or an empty folder where the lock file belongs would block every change for
    // ever: the link itself (never what it names) or the empty folder goes, once. What
    // cannot go so is named, with the way to repair it.
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    bool removed = false;
    if (fs::is_symlink(st))
      removed = fs::remove(file, ec);
    else if (fs::is_directory(st) && fs::is_empty(file, ec))
      removed = fs::remove(file, ec);
    if (!removed) return error_message(ui::kLockFileBlocked, {name, path_utf8(file)});
    fd = open_lock();
  }
  if (fd < 0) return error_message(ui::kConfigurationLocked, {name, std::string(std::strerror(errno))});
  const auto give_up = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= give_up) {
      ::close(fd);
      return error_message(ui::kConfigurationLocked, {name, std::string("another program is changing it")});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fd_ = fd;
  for (const fs::path& f : {folder_, folder_ / "bin", folder_ / "IODD"}) remove_stale_temporaries(f);
  return std::nullopt;
}

void ConfigurationLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace cf
