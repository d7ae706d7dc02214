#pragma once
// Step 4 and the command line's `build` and `update`: the images compiled and written
// under the configuration lock, then handed to the gateway.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/actions/outcome.h"
#include "core/app/app_paths.h"
#include "core/app/configuration_lock.h"
#include "core/app/settings.h"
#include "core/base/message.h"
#include "core/update/update_device.h"

namespace cf {

struct BuildResult {
  std::optional<Message> refusal;  // nothing written when set
  std::optional<Message> notice;   // a warning the user reads with the result (unsaved_communication)
  std::size_t bank1_bytes = 0;
  std::size_t bank2_bytes = 0;
};

// Without a saved ParGen.xml the images carry the gateway's initial network values, not
// the ones Set Communication and `show` offer: the warning that says which, or nothing.
std::optional<Message> unsaved_communication(const std::filesystem::path& configuration);

// What the update dialog offers for the configuration: the address it was last updated
// at, else the one its images give the gateway.
std::string offered_update_address(const AppPaths& paths, const std::filesystem::path& configuration);

// Lock, compile, write bin/bank1.bin and bin/bank2.bin together.
BuildResult build_configuration(const AppPaths& paths, const std::filesystem::path& configuration,
                                std::chrono::milliseconds wait);

// An updater still running when the wait ended: it keeps the configuration's lock (told
// to whoever finds it busy) and the program's update lock until it ends.
struct UpdaterWatch {
  std::unique_ptr<ConfigurationLock> lock;
  std::shared_ptr<FileLock> updater_lock;
  std::shared_ptr<RunningProgram> program;
  // Whose records are removed when it has ended (remove_updater_records).
  AppPaths paths;
  std::filesystem::path configuration;
  // Waits up to `limit` more; once the updater has ended, both locks are released.
  StartOutcome wait(std::chrono::milliseconds limit);
};

struct UpdateResult {
  BuildResult build;      // a refused build sends nothing
  bool declined = false;  // the user said No to a question: the refusal is what was declined
  UpdateRun run;
  std::shared_ptr<UpdaterWatch> still_running;  // set when run.updater timed out
};

// Execute of the update dialog and the command line's `update`: firmware, lock, build,
// ping, job file, updater. Firmware missing from MASTER/ is settled before anything runs:
// firmware alone is refused; with the configuration, `services.ask` whether to send the
// configuration only (refused on No). The lock is held until the updater ends, so no other build exchanges
// bin/ while the updater reads it: past the wait, `still_running` holds it.
UpdateResult update_configuration(const AppPaths& paths, const std::filesystem::path& configuration,
                                  const UpdateJob& job, Conf_Settings& settings, UpdateMemory& memory,
                                  const UpdateServices& services, std::chrono::milliseconds wait);

// The command line's `ping`: the gateway at "A.B.C.D" asked as before an update. The
// answered host, or the message saying why not (a bad address sends nothing).
struct PingOutcome {
  std::optional<std::string> host;
  std::optional<Message> message;
};
PingOutcome ping_gateway(const std::string& address, const UpdateServices& services);

}  // namespace cf
