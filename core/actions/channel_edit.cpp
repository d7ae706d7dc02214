#include "core/actions/channel_edit.h"

#include "core/app/configuration_lock.h"
#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/channels/channel_check.h"
#include "core/channels/data_map.h"
#include "core/lang/text_ids.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// The check of OK: warnings told, the error returned.
std::optional<Message> run_check(const ChannelSet& set, const Prompts& prompts) {
  for (const Message& m : Check_Configuration(set)) {
    if (m.severity == Severity::Error) return m;
    prompts.tell(m);
  }
  return std::nullopt;
}

// The overlapping items, one line each, for the warning and the question.
std::string overlap_lines(const ChannelSet& set) {
  const DataMap map = build_data_map(set);
  std::string lines;
  for (const MapOverlap& o : map.overlaps)
    lines += "\n" + std::string(o.area == DataArea::Input ? "input " : "output ") + std::to_string(o.byte) + "." +
             std::to_string(o.bit) + ": " + describe(map.items[o.first]) + " and " + describe(map.items[o.second]);
  return lines;
}

// What the check lets pass but the user should hear of before it reaches the gateway: a
// device on a disabled port, and items sharing bits (one warning listing them, last).
std::vector<Message> ok_warnings(const ChannelSet& set) {
  std::vector<Message> warnings;
  for (int c = 0; c < set.Num_Channels; ++c)
    if (!set.channel(c).IODD_File.empty() && set.channel(c).Pin4Mode == "Disable")
      warnings.push_back(warning_message(ui::kDeviceOnDisabledPort, {std::int64_t{c + 1}}));
  if (std::string overlaps = overlap_lines(set); !overlaps.empty())
    warnings.push_back(warning_message(ui::kOverlapWarning, {std::move(overlaps)}));
  return warnings;
}

// The warnings told; the overlaps asked about instead when `ask_overlaps` (false: No).
bool tell_ok_warnings(const ChannelSet& set, const Prompts& prompts, bool ask_overlaps) {
  for (Message& m : ok_warnings(set)) {
    if (m.index != ui::kOverlapWarning || !ask_overlaps) {
      prompts.tell(m);
      continue;
    }
    m.index = ui::kOverlapQuestion;
    m.severity = Severity::Question;
    if (prompts.ask(m) != Answer::Yes) return false;
  }
  return true;
}

}  // namespace

std::optional<Message> open_channels(const AppPaths& paths, const fs::path& configuration,
                                     std::chrono::milliseconds wait, std::unique_ptr<ChannelSet>& out,
                                     LoadStatus& status) {
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) return busy;
  out = std::make_unique<ChannelSet>(paths, configuration);
  status = out->open();
  return std::nullopt;
}

std::optional<Message> read_channels(const AppPaths& paths, const fs::path& configuration,
                                     std::unique_ptr<ChannelSet>& out) {
  auto set = std::make_unique<ChannelSet>(paths, configuration);
  const LoadStatus status = set->open();
  // A channel file that cannot be read would be overwritten by an empty one, and a
  // ParGen.xml that cannot be read gives the wrong ports. Devices that cannot be read
  // are reported by the check (IO-Link ports) or kept with their stored items.
  for (const LoadStatus& s : {set->par_gen_status(), status})
    if (s.is_malformed()) return malformed_file_message(s);
  out = std::move(set);
  return std::nullopt;
}

std::vector<Message> check_channels(const ChannelSet& set) {
  std::vector<Message> messages = Check_Configuration(set);
  if (has_error(messages)) return messages;
  for (Message& m : ok_warnings(set)) messages.push_back(std::move(m));
  return messages;
}

Outcome save_channels(ChannelSet& set, std::chrono::milliseconds wait, const Prompts& prompts) {
  if (auto error = run_check(set, prompts)) return Outcome::refused(*error);
  if (!tell_ok_warnings(set, prompts, true)) return Outcome::declined();
  ConfigurationLock lock(set.configuration_folder());
  if (auto busy = lock.acquire(wait)) return Outcome::refused(*busy);
  // Before a file is replaced that the user may not want replaced: one that could not
  // be read when the editor opened, or one another program changed since.
  const LoadStatus& status = set.file_status();
  std::optional<Message> question;
  if (status.is_malformed())
    question =
        Message{ui::kReplaceUnreadableChannelFile, {path_utf8(set.file()), status.description()}, Severity::Question};
  else if (set.changed_on_disk())
    question = Message{ui::kFileChangedOnDisk, {path_utf8(set.file())}, Severity::Question};
  if (question && prompts.ask(*question) != Answer::Yes) return Outcome::declined();
  if (auto failure = set.Save_Configuration()) return Outcome::refused(*failure);
  return Outcome::done();
}

Outcome edit_channels(const AppPaths& paths, const fs::path& configuration, std::chrono::milliseconds wait,
                      const Prompts& prompts, const std::function<Outcome(ChannelSet&)>& edit) {
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) return Outcome::refused(*busy);
  std::unique_ptr<ChannelSet> set;
  if (auto refusal = read_channels(paths, configuration, set)) return Outcome::refused(*refusal);
  if (Outcome edited = edit(*set); !edited) return edited;
  if (auto error = run_check(*set, prompts)) return Outcome::refused(*error);
  tell_ok_warnings(*set, prompts, false);
  if (auto failure = set->Save_Configuration()) return Outcome::refused(*failure);
  return Outcome::done();
}

}  // namespace cf
