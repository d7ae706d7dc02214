#include "core/update/update_device.h"

#include "core/app/text_util.h"
#include "core/lang/text_ids.h"

namespace cf {

UpdateRun run_update(const AppPaths& paths, const std::filesystem::path& configuration, const UpdateJob& job,
                     Conf_Settings& settings, UpdateMemory& memory, const UpdateServices& services) {
  UpdateRun run;
  // Only four decimal parts are sent anywhere: no name lookup, no other address.
  const auto host = ip_host(job.ip);
  if (!host) {
    run.message = error_message(ui::kCheckIpAddress);
    return run;
  }
  run.ping = Send_Ping(*host, services.echo, services.clock);
  if ((run.message = ping_message(run.ping))) return run;

  settings.ipaddress = joined_ip(job.ip);
  memory = {job.option, job.read_back};
  // The updater gets the address the ping used: " 1" or "001" as typed would be another text.
  UpdateJob sent = job;
  sent.ip = split_ip(*host).value_or(job.ip);
  if ((run.message = write_job_file(paths, configuration, sent))) return run;
  run.job_written = true;

  const std::filesystem::path updater = paths.updater();
  run.updater = services.start(updater, paths.program_folder());
  if (run.updater.result == StartResult::NotStarted)
    run.message = error_message(ui::kUpdaterNotStarted, {path_utf8(updater), run.updater.reason});
  return run;
}

}  // namespace cf
