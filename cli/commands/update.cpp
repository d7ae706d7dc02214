// The gateway: ping and update.
#include "cli/commands/groups.h"

#include "cli/commands/common.h"
#include "core/actions/build_update.h"
#include "core/app/settings.h"
#include "core/base/text_ids.h"

namespace cf {

namespace {

// A gateway that does not answer: what to look at, not only that it was not found.
int refuse_unanswered(Context& c, const Message& m) {
  c.refuse(m);  // a gateway that does not answer is named, with what to look at
  return kRefused;
}

}  // namespace

int cmd_ping(Context& c, const CommandArgs& a) {
  const PingOutcome r = ping_gateway(a.address, UpdateServices{});
  if (r.message) return refuse_unanswered(c, *r.message);
  c.say(ui::kCliAnswered, {*r.host});
  return 0;
}

int cmd_update(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  const UpdateOption chosen =
      named_value(kUpdateOptionNames, a.update_option).value_or(UpdateOption::FirmwareAndConfiguration);
  const UpdateJob job{address_parts(a.address), chosen, !a.no_read_back};
  Conf_Settings read = read_settings(c.paths.settings_file());
  Conf_Settings settings = read;
  UpdateMemory memory;  // kept per command, as the dialog keeps it only while it runs
  UpdateServices services;
  const UpdateResult r = update_configuration(c.paths, *folder, job, settings, memory, services, kWait);
  if (r.build.refusal) return c.refuse(*r.build.refusal);
  if (r.build.notice) c.err << c.texts.render(*r.build.notice) << '\n';
  print_built(c, *folder, r.build);
  if (r.run.ping.answered) {
    if (const auto failure = save_changed_settings(c.paths.settings_file(), read, settings)) c.refuse(*failure);
  }
  if (r.run.message) return refuse_unanswered(c, *r.run.message);
  if (r.run.updater.result == StartResult::TimedOut)
    c.say(ui::kCliUpdaterRunning, {path_utf8(c.paths.updater())});
  else
    c.say(ui::kCliUpdaterEnded, {path_utf8(c.paths.updater())});
  return 0;
}

}  // namespace cf
