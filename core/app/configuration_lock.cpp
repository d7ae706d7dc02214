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

FileLock::Result FileLock::acquire(std::chrono::milliseconds wait, std::string& reason, bool& blocked) {
  blocked = false;
  if (held()) return Result::Held;
  // O_NOFOLLOW: a link planted as the lock file is not opened.
  const auto open_lock = [&] { return ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644); };
  int fd = open_lock();
  if (fd < 0 && (errno == ELOOP || errno == EISDIR)) {
    // A link or an empty folder where the lock file belongs would block every change for
    // ever: the link itself (never what it names) or the empty folder goes, once.
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file_, ec);
    bool removed = false;
    if (fs::is_symlink(st))
      removed = fs::remove(file_, ec);
    else if (fs::is_directory(st) && fs::is_empty(file_, ec))
      removed = fs::remove(file_, ec);
    if (!removed) {
      blocked = true;
      return Result::Failed;
    }
    fd = open_lock();
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return Result::Failed;
  }
  const auto give_up = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= give_up) {
      ::close(fd);
      return Result::Busy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fd_ = fd;
  return Result::Held;
}

// The note only words a busy message: a failure to write or clear it changes nothing else.
void FileLock::note(const std::string& text) {
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd_, text.data(), text.size(), 0);
}

void FileLock::release() {
  if (fd_ < 0) return;
  [[maybe_unused]] const int cleared = ::ftruncate(fd_, 0);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

ConfigurationLock::ConfigurationLock(fs::path configuration_folder)
    : folder_(std::move(configuration_folder)), lock_(folder_ / kFileName) {}

std::optional<Message> ConfigurationLock::acquire(std::chrono::milliseconds wait) {
  if (held()) return std::nullopt;
  const std::string name = path_utf8(folder_.filename());
  std::string reason;
  bool blocked = false;
  switch (lock_.acquire(wait, reason, blocked)) {
    case FileLock::Result::Held:
      break;
    case FileLock::Result::Busy:
      if (file_bytes(lock_.file(), 256) == std::optional<std::string>(kUpdatingNote))
        return error_message(ui::kConfigurationUpdating, {name});
      return error_message(ui::kConfigurationLocked, {name, std::string("another program is changing it")});
    case FileLock::Result::Failed:
      if (blocked) return error_message(ui::kLockFileBlocked, {name, path_utf8(lock_.file())});
      return error_message(ui::kConfigurationLocked, {name, reason});
  }
  for (const fs::path& f : {folder_, folder_ / "bin", folder_ / "IODD"}) remove_stale_temporaries(f);
  return std::nullopt;
}

}  // namespace cf
