#include "core/update/update_device.h"

#include "core/app/updater_record.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/platform/platform.h"
#include "core/update/update_addresses.h"

namespace cf {

namespace {

// The updater held open from its check to its start: the file started is the file checked.
class HeldUpdater {
 public:
  HeldUpdater(const std::filesystem::path& path, bool no_link) : held_(platform::hold_program(path, no_link)) {}
  ~HeldUpdater() { platform::release_held_program(held_); }
  HeldUpdater(const HeldUpdater&) = delete;
  HeldUpdater& operator=(const HeldUpdater&) = delete;
  const platform::HeldProgram& held() const { return held_; }

 private:
  platform::HeldProgram held_;
};

// Installed, the updater lies in the user's data folder: it runs only when no other
// local user can have put it there or changed it, nor the folder it lies in. A portable
// folder is the user's own choice, often a stick where every file looks writable by
// all: no rule there.
std::optional<Message> untrusted_updater(const AppPaths& paths, const HeldUpdater& updater) {
  if (!paths.installed()) return std::nullopt;
  if (updater.held().missing) return std::nullopt;  // said as "cannot be started" when it is run
  const auto why = platform::held_program_untrusted(updater.held(), paths.updater());
  if (!why) return std::nullopt;
  return error_message(ui::kUpdaterUntrusted, {path_utf8(paths.updater()), *why});
}

}  // namespace

std::optional<Message> firmware_refusal(const AppPaths& paths, UpdateOption option) {
  const std::vector<std::string> missing = missing_firmware(paths, option);
  if (missing.empty()) return std::nullopt;
  std::string names;
  for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
  return error_message(ui::kFirmwareMissing, {names, path_utf8(paths.master())});
}

UpdateRun run_update(const AppPaths& paths, const std::filesystem::path& configuration, const UpdateJob& job,
                     Conf_Settings& settings, UpdateMemory& memory, const UpdateServices& services) {
  UpdateRun run;
  const HeldUpdater held(paths.updater(), paths.installed());
  if (held.held().not_regular) {
    run.message = error_message(ui::kUpdaterNotStarted, {path_utf8(paths.updater()), held.held().reason});
    return run;
  }
  if ((run.message = untrusted_updater(paths, held))) return run;
  // Only four decimal parts are sent anywhere: no name lookup, no other address.
  const auto host = ip_host(job.ip);
  if (!host) {
    run.message = error_message(ui::kCheckIpAddress);
    return run;
  }
  if ((run.message = firmware_refusal(paths, job.option))) return run;
  run.ping = send_ping(*host, services.echo, services.clock);
  if ((run.message = ping_message(run.ping, *host))) return run;

  settings.ipaddress = *host;  // as sent: " 1" as typed is remembered as 1
  // Only a convenience for the next update of this configuration: a file that cannot be
  // written stops nothing.
  (void)remember_update_address(paths, configuration, *host);
  memory = {job.option, job.read_back};
  auto lock = std::make_shared<FileLock>(updater_lock_file(paths));
  paths.ensure_folders();
  if ((run.message = take_lock(*lock, std::chrono::seconds(1), error_message(ui::kUpdaterBusy)))) return run;
  if (recorded_updater_runs(paths)) {
    run.message = error_message(ui::kUpdaterBusy);
    return run;
  }
  // The updater gets the address the ping used: " 1" or "001" as typed would be another text.
  UpdateJob sent = job;
  sent.ip = split_ip(*host).value_or(job.ip);
  // The job and the updater's record are written under this lock only.
  for (const std::filesystem::path& own : {job_file(paths), updater_record_file(paths)})
    remove_stale_temporaries_of(own, std::chrono::seconds(0));
  if ((run.message = write_job_file(paths, configuration, sent))) return run;
  run.job_written = true;

  const std::filesystem::path updater = paths.updater();
  // Recorded as soon as it runs: a front end killed during the wait leaves the record,
  // and the record keeps the job and the configuration away from a second update. A
  // record that cannot be written leaves that to the front end's locks alone.
  const auto record = [&](std::int64_t pid) {
    (void)write_updater_record(updater_record_file(paths), pid);
    (void)write_updater_record(configuration_updater_record(configuration), pid);
  };
  run.updater =
      services.start(held.held().handle != -1 ? held.held().start_path : updater, paths.program_folder(), record);
  if (run.updater.result != StartResult::TimedOut) remove_updater_records(paths, configuration);
  if (run.updater.result == StartResult::NotStarted)
    run.message = error_message(ui::kUpdaterNotStarted, {path_utf8(updater), run.updater.reason});
  run.message = run.message ? run.message : updater_failure(updater, run.updater);
  if (run.updater.result == StartResult::TimedOut) run.updater_lock = std::move(lock);
  return run;
}

std::filesystem::path updater_record_file(const AppPaths& paths) {
  return job_file(paths).parent_path() / ".cf52816-update.running";
}

bool recorded_updater_runs(const AppPaths& paths) { return recorded_updater(updater_record_file(paths)).has_value(); }

void remove_updater_records(const AppPaths& paths, const std::filesystem::path& configuration) {
  remove_updater_record(updater_record_file(paths));
  remove_updater_record(configuration_updater_record(configuration));
}

std::filesystem::path updater_lock_file(const AppPaths& paths) {
  return job_file(paths).parent_path() / ".cf52816-update.lock";
}

std::optional<Message> updater_failure(const std::filesystem::path& updater, const StartOutcome& outcome) {
  if (!outcome.failed()) return std::nullopt;
  if (outcome.signal != 0) return error_message(ui::kUpdaterSignal, {path_utf8(updater), std::int64_t{outcome.signal}});
  return error_message(ui::kUpdaterExitCode, {path_utf8(updater), std::int64_t{outcome.exit_code}});
}

}  // namespace cf
