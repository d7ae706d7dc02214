#pragma once
// The update button of the update dialog: ask the gateway, remember what was asked,
// write the job and hand over to the external updater.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/app/app_paths.h"
#include "core/app/configuration_lock.h"
#include "core/app/settings.h"
#include "core/app/start_program.h"
#include "core/base/message.h"
#include "core/base/text_util.h"
#include "core/update/job_file.h"
#include "core/update/ping.h"

namespace cf {

// What the dialog keeps in memory between its openings (not in the settings file).
struct UpdateMemory {
  UpdateOption option = UpdateOption::FirmwareAndConfiguration;
  bool read_back = true;
};

// The outside world of an update; tests replace the pieces.
struct UpdateServices {
  EchoService echo = icmp_echo;
  PingClock clock = system_clock_for_ping();
  // Starts the program with that working folder and waits for it (no arguments);
  // `started` hears its process id as soon as it runs.
  std::function<StartOutcome(const std::filesystem::path& program, const std::filesystem::path& working_folder,
                             const ProgramStarted& started)>
      start = [](const std::filesystem::path& program, const std::filesystem::path& working_folder,
                 const ProgramStarted& started) {
        return start_and_wait(path_utf8(program), "", false, working_folder, kProgramWaitLimit, started);
      };
  // A question asked before anything runs: true for Yes. Without a front end to ask, No.
  std::function<bool(const Message&)> ask = [](const Message&) { return false; };
};

struct UpdateRun {
  PingResult ping;
  bool job_written = false;
  StartOutcome updater;
  std::optional<Message> message;  // for the user; nothing when the updater was started and did not fail
  // Held from the job file until the updater ends: Ethernet_Update.xml is one file for
  // the whole program, so two updates never run at once.
  std::shared_ptr<FileLock> updater_lock;
};

// Where the program-wide update lock lives: beside the job file.
std::filesystem::path updater_lock_file(const AppPaths& paths);
// The updater is recorded from its start beside the lock (and in its configuration's
// folder) by its process id and start time: the next update finds it busy whatever
// became of the program that started it (a lock a child inherits would not outlive that).
std::filesystem::path updater_record_file(const AppPaths& paths);
// Whether the recorded updater still runs; a record of one that ended is removed.
bool recorded_updater_runs(const AppPaths& paths);
// The updater's records gone, once it has ended.
void remove_updater_records(const AppPaths& paths, const std::filesystem::path& configuration);

// The message for an updater that ended with an error status or by a signal.
std::optional<Message> updater_failure(const std::filesystem::path& updater, const StartOutcome& outcome);

// The firmware the option sends that MASTER/ lacks: the updater would stop on it midway,
// so no such job is written. The refusal, or nothing when every file is there.
std::optional<Message> firmware_refusal(const AppPaths& paths, UpdateOption option);

// Pings the address of `job`; when it answers, remembers the address in `settings`
// and option and read-back in `memory`, takes the program-wide update lock, writes
// Ethernet_Update.xml for `configuration` and starts the updater in the program folder.
// A refused address sends nothing; a busy update lock writes nothing.
UpdateRun run_update(const AppPaths& paths, const std::filesystem::path& configuration, const UpdateJob& job,
                     Conf_Settings& settings, UpdateMemory& memory, const UpdateServices& services);

}  // namespace cf
