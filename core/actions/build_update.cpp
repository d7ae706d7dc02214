#include "core/actions/build_update.h"

#include "core/app/app_paths.h"
#include "core/app/configuration_lock.h"
#include "core/base/text_ids.h"
#include "core/image/image_build.h"
#include "core/update/update_addresses.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Under the lock the caller holds.
BuildResult build_locked(const AppPaths& paths, const fs::path& configuration) {
  BuildResult r;
  r.notice = unsaved_communication(configuration);
  Images images;
  // A refusal here comes before write_bank_files, so the bank files stay as they were and both
  // sizes stay 0. The notice is already set and goes out with a refusal too.
  if ((r.refusal = build_images(paths, configuration, images))) return r;
  if ((r.refusal = write_bank_files(configuration, images))) return r;
  r.bank1_bytes = images.bank1.size();
  r.bank2_bytes = images.bank2.size();
  return r;
}

}  // namespace

std::optional<Message> unsaved_communication(const fs::path& configuration) {
  std::error_code ec;
  // An error while looking counts as saved: the warning is given only when the file is known to be
  // absent.
  if (fs::exists(AppPaths::par_gen_file(configuration), ec) || ec) return std::nullopt;
  const InitialNetwork n = initial_network();
  return warning_message(ui::kCommunicationNotSaved, {n.ip, n.mask, n.gateway, n.port});
}

std::string offered_update_address(const AppPaths& paths, const fs::path& configuration) {
  if (auto remembered = remembered_update_address(paths, configuration)) return *remembered;
  return network_in_images(read_par_gen(AppPaths::par_gen_file(configuration))).ip;
}

BuildResult build_configuration(const AppPaths& paths, const fs::path& configuration, std::chrono::milliseconds wait) {
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) {
    BuildResult r;
    r.refusal = busy;
    return r;
  }
  return build_locked(paths, configuration);
}

UpdateResult update_configuration(const AppPaths& paths, const fs::path& configuration, const UpdateJob& job,
                                  Conf_Settings& settings, UpdateMemory& memory, const UpdateServices& services,
                                  std::chrono::milliseconds wait) {
  UpdateResult r;
  UpdateJob settled = job;
  if (const auto missing = firmware_refusal(paths, job.option)) {
    const bool ask = job.option == UpdateOption::FirmwareAndConfiguration;
    if (!ask || !services.ask(question_message(ui::kFirmwareMissingAsk, missing->args))) {
      r.declined = ask;
      r.build.refusal = missing;
      return r;
    }
    settled.option = UpdateOption::Configuration;
  }
  auto lock = std::make_unique<ConfigurationLock>(configuration);
  if (auto busy = lock->acquire(wait)) {
    r.build.refusal = busy;
    return r;
  }
  // An updater of another configuration still running (its front end may be gone): this
  // update would be refused after the build, so nothing is built.
  if (recorded_updater_runs(paths)) {
    r.build.refusal = error_message(ui::kUpdaterBusy);
    return r;
  }
  r.build = build_locked(paths, configuration);
  if (r.build.refusal) return r;
  r.run = run_update(paths, configuration, settled, settings, memory, services);
  if (r.run.updater.result == StartResult::TimedOut && r.run.updater.running) {
    lock->note_update();
    r.still_running = std::make_shared<UpdaterWatch>(
        UpdaterWatch{std::move(lock), std::move(r.run.updater_lock), r.run.updater.running, paths, configuration});
  }
  return r;
}

StartOutcome UpdaterWatch::wait(std::chrono::milliseconds limit) {
  StartOutcome outcome = program->wait(limit);
  if (outcome.result != StartResult::TimedOut) {
    remove_updater_records(paths, configuration);  // before the locks are free for the next update
    lock.reset();
    updater_lock.reset();
  }
  return outcome;
}

PingOutcome ping_gateway(const std::string& address, const UpdateServices& services) {
  const auto host = ip_host(address_parts(address));
  if (!host) return {std::nullopt, error_message(ui::kCheckIpAddress)};
  const PingResult r = send_ping(*host, services.echo, services.clock);
  if (auto m = ping_message(r, *host)) return {std::nullopt, m};
  return {host, std::nullopt};
}

}  // namespace cf
