/*
 * Serialises changes to a file or a configuration through an advisory lock file. FileLock opens
 * that file, clears one obstacle if it can, and polls until it owns the lock; take_lock turns the
 * outcome into a message. ConfigurationLock adds its own checks: a busy lock is explained by the
 * note found in the file, and a lock just won is given back while a recorded updater still runs.
 * Leftover temporaries are removed only after that.
 */
#include "core/app/configuration_lock.h"

#include <thread>

#include "core/app/updater_record.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

namespace fs = std::filesystem;

FileLock::Taken FileLock::acquire(std::chrono::milliseconds wait) {
  if (held()) return {Result::Held, {}, false};
  std::string reason;
  platform::LockFile::Open opened = platform::LockFile::Open::Failed;
  std::unique_ptr<platform::LockFile> lock = platform::LockFile::open(file_, opened, reason);
  if (opened == platform::LockFile::Open::InTheWay) {
    // A link or an empty folder where the lock file belongs would block every change for
    // ever: the link itself (never what it names) or the empty folder goes, once.
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder counts as a link here and not as
    // a folder.
    const fs::file_status st = fs::symlink_status(file_, ec);
    bool removed = false;
    if (fs::is_symlink(st))
      removed = fs::remove(file_, ec);
    else if (fs::is_directory(st) && fs::is_empty(file_, ec))
      removed = fs::remove(file_, ec);
    if (!removed) return {Result::Failed, "something else stands there", true};
    lock = platform::LockFile::open(file_, opened, reason);
  }
  if (!lock) return {Result::Failed, reason, false};
  const auto give_up = std::chrono::steady_clock::now() + wait;
  // The lock is tried before the clock is read, so a wait of 0 still gets one attempt.
  while (!lock->try_lock()) {
    if (std::chrono::steady_clock::now() >= give_up) return {Result::Busy, {}, false};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  held_ = std::move(lock);
  return {Result::Held, {}, false};
}

void FileLock::note(const std::string& text) {
  if (held_) held_->write_note(text);
}

void FileLock::release() {
  if (!held_) return;
  // The note is cleared while the lock is still owned; after the reset, the write could wipe the
  // next holder's note.
  held_->write_note({});
  held_.reset();
}

std::optional<Message> take_lock(FileLock& lock, std::chrono::milliseconds wait, const Message& busy) {
  const FileLock::Taken taken = lock.acquire(wait);
  switch (taken.result) {
    case FileLock::Result::Held:
      return std::nullopt;
    case FileLock::Result::Busy:
      return busy;
    case FileLock::Result::Failed:
      break;
  }
  return write_failed_message(lock.file(), *taken.why);
}

// lock_ is built from folder_, so folder_ has to stay declared before it in the class.
ConfigurationLock::ConfigurationLock(fs::path configuration_folder)
    : folder_(std::move(configuration_folder)), lock_(folder_ / kFileName) {}

std::optional<Message> ConfigurationLock::acquire(std::chrono::milliseconds wait) {
  if (held()) return std::nullopt;
  const std::string name = path_utf8(folder_.filename());
  const FileLock::Taken taken = lock_.acquire(wait);
  switch (taken.result) {
    case FileLock::Result::Held:
      break;
    case FileLock::Result::Busy:
      if (file_bytes(lock_.file(), 256) == std::optional<std::string>(kUpdatingNote))
        return error_message(ui::kConfigurationUpdating, {name});
      return error_message(ui::kConfigurationLocked, {name, std::string("another program is changing it")});
    case FileLock::Result::Failed:
      if (taken.blocked) return error_message(ui::kLockFileBlocked, {name, path_utf8(lock_.file())});
      return error_message(ui::kConfigurationLocked, {name, *taken.why});
  }
  // The front end that started an updater may be gone while the updater still reads
  // the images: the configuration stays as it is until it has ended.
  if (const auto updater = recorded_updater(configuration_updater_record(folder_))) {
    // Giving the lock back makes held() false, so a later acquire checks for the updater again
    // instead of returning early.
    lock_.release();
    return error_message(ui::kConfigurationUpdaterRuns, {name, *updater});
  }
  for (const fs::path& f : {folder_, folder_ / "bin", folder_ / "IODD"}) remove_stale_temporaries(f);
  return std::nullopt;
}

}  // namespace cf
