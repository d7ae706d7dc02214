#pragma once
// One writer at a time per configuration: an advisory lock on a file in its folder,
// held for one load-change-save. Two commands on the same configuration wait for each
// other instead of losing one's changes.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/base/message.h"
#include "core/platform/platform.h"

namespace cf {

// An advisory lock on one file, held by this process until released or destroyed.
class FileLock {
 public:
  enum class Result { Held, Busy, Failed };
  explicit FileLock(std::filesystem::path file) : file_(std::move(file)) {}
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // How acquire ended; a failure says why, and `blocked` when something else stands
  // where the lock file belongs.
  struct Taken {
    Result result = Result::Failed;
    Failure why;
    bool blocked = false;
  };
  // Waits up to `wait`. A link or an empty folder standing where the lock file belongs
  // is cleared first (never what the link names).
  Taken acquire(std::chrono::milliseconds wait);
  bool held() const { return held_ != nullptr; }
  void release();
  const std::filesystem::path& file() const { return file_; }
  // A word kept in the lock file while it is held, for whoever finds it busy.
  void note(const std::string& text);

 private:
  std::filesystem::path file_;
  std::unique_ptr<platform::LockFile> held_;
};

// Takes `lock`, waiting up to `wait`: nothing when held, else `busy` when another
// process holds it, or why the lock file cannot be used.
std::optional<Message> take_lock(FileLock& lock, std::chrono::milliseconds wait, const Message& busy);

class ConfigurationLock {
 public:
  static constexpr const char* kFileName = ".cf52816.lock";
  static constexpr std::chrono::milliseconds kCommandWait{10000};
  // The editors wait less: the GUI thread must not stall for long.
  static constexpr std::chrono::milliseconds kEditorWait{1500};

  explicit ConfigurationLock(std::filesystem::path configuration_folder);
  ConfigurationLock(const ConfigurationLock&) = delete;
  ConfigurationLock& operator=(const ConfigurationLock&) = delete;

  // Waits up to `wait` for the lock; the refusal names the configuration. Once held,
  // what interrupted writes left in the configuration is removed: no other writer can
  // be using it then.
  std::optional<Message> acquire(std::chrono::milliseconds wait = kCommandWait);
  bool held() const { return lock_.held(); }
  void release() { lock_.release(); }
  // Held for an updater still running: whoever finds the configuration busy is told so.
  void note_update() { lock_.note(kUpdatingNote); }

 private:
  static constexpr const char* kUpdatingNote = "updater running\n";

 public:
 private:
  std::filesystem::path folder_;
  FileLock lock_;
};

}  // namespace cf
