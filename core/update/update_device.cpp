#include "core/update/update_device.h"

#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/lang/text_ids.h"
#include "core/platform/platform.h"

namespace cf {

namespace {

// Installed, the updater lies in the user's data folder: it runs only when no other
// local user can have put it there or changed it. A portable folder is the user's own
// choice, often a stick where every file looks writable by all: no rule there.
std::optional<Message> untrusted_updater(const AppPaths& paths) {
  if (!paths.installed()) return std::nullopt;
  const std::filesystem::path updater = paths.updater();
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(updater, ec);
  std::string why;
  if (!std::filesystem::exists(st))
    return std::nullopt;  // said as "cannot be started" when it is run
  else if (!std::filesystem::is_regular_file(st))
    why = "it is not a regular file";
  else if (!platform::owned_by_user_or_admin(updater))
    why = "it belongs to another user";
  else if ((st.permissions() & std::filesystem::perms::others_write) != std::filesystem::perms::none)
    why = "other users can change it (chmod o-w)";
  else
    return std::nullopt;
  return error_message(ui::kUpdaterUntrusted, {path_utf8(updater), why});
}

}  // namespace

UpdateRun run_update(const AppPaths& paths, const std::filesystem::path& configuration, const UpdateJob& job,
                     Conf_Settings& settings, UpdateMemory& memory, const UpdateServices& services) {
  UpdateRun run;
  if ((run.message = untrusted_updater(paths))) return run;
  // Only four decimal parts are sent anywhere: no name lookup, no other address.
  const auto host = ip_host(job.ip);
  if (!host) {
    run.message = error_message(ui::kCheckIpAddress);
    return run;
  }
  // Firmware the job would name but MASTER/ lacks: the updater would stop on it midway.
  if (const std::vector<std::string> missing = missing_firmware(paths, job.option); !missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    const std::vector<MessageArg> args = {names, path_utf8(paths.master())};
    if (job.option == UpdateOption::Firmware) {
      run.message = error_message(ui::kFirmwareMissing, args);
      return run;
    }
    services.warn(warning_message(ui::kFirmwareMissingWarning, args));
  }
  run.ping = Send_Ping(*host, services.echo, services.clock);
  if ((run.message = ping_message(run.ping))) return run;

  settings.ipaddress = joined_ip(job.ip);
  memory = {job.option, job.read_back};
  auto lock = std::make_shared<FileLock>(updater_lock_file(paths));
  paths.ensure_folders();
  if ((run.message = take_lock(*lock, std::chrono::seconds(1), error_message(ui::kUpdaterBusy)))) return run;
  // The updater gets the address the ping used: " 1" or "001" as typed would be another text.
  UpdateJob sent = job;
  sent.ip = split_ip(*host).value_or(job.ip);
  if ((run.message = write_job_file(paths, configuration, sent))) return run;
  run.job_written = true;

  const std::filesystem::path updater = paths.updater();
  run.updater = services.start(updater, paths.program_folder());
  if (run.updater.result == StartResult::NotStarted)
    run.message = error_message(ui::kUpdaterNotStarted, {path_utf8(updater), run.updater.reason});
  run.message = run.message ? run.message : updater_failure(updater, run.updater);
  if (run.updater.result == StartResult::TimedOut) run.updater_lock = std::move(lock);
  return run;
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
