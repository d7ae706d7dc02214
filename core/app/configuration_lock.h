#pragma once
// One writer at a time per configuration: an advisory lock on a file in its folder,
// held for one load-change-save. Two commands on the same configuration wait for each
// other instead of losing one's changes.
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/app/message.h"

namespace cf {

class ConfigurationLock {
 public:
  static constexpr const char* kFileName = ".cf52816.lock";
  static constexpr std::chrono::milliseconds kCommandWait{10000};
  // The editors wait less: the GUI thread must not stall for long.
  static constexpr std::chrono::milliseconds kEditorWait{1500};

  explicit ConfigurationLock(std::filesystem::path configuration_folder);
  ~ConfigurationLock();
  ConfigurationLock(const ConfigurationLock&) = delete;
  ConfigurationLock& operator=(const ConfigurationLock&) = delete;

  // Waits up to `wait` for the lock; the refusal names the configuration. Once held,
  // what interrupted writes left in the configuration is removed: no other writer can
  // be using it then.
  std::optional<Message> acquire(std::chrono::milliseconds wait = kCommandWait);
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
};

}  // namespace cf
