#include "core/actions/channel_edit.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/channels/channel_check.h"
#include "core/channels/channel_view.h"
#include "core/channels/data_map.h"
#include "core/channels/item_values.h"
#include "core/channels/variable_view.h"
#include "core/comm/comm_params.h"
#include "core/image/image_build.h"
#include "core/iodd/units.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// The check of OK: warnings told, the error returned. An offset stored rounded was said
// at the bind and stays in check's report: not told again at every save.
std::optional<Message> run_check(const ChannelSet& set, const Prompts& prompts) {
  for (const Message& m : check_configuration(set)) {
    if (m.severity == Severity::Error) return m;
    if (m.index != ui::kOffsetRounded) prompts.tell(m);
  }
  return std::nullopt;
}

// What the check lets pass but the user should hear of before it reaches the gateway: a
// device on a disabled port, and items sharing bits (one warning listing them, last).
std::vector<Message> ok_warnings(const ChannelSet& set) {
  std::vector<Message> warnings;
  for (int c = 0; c < set.port_count; ++c)
    if (!set.channel(c).device_file.empty() && set.channel(c).mode == PortMode::Disable)
      warnings.push_back(warning_message(ui::kDeviceOnDisabledPort, {std::int64_t{c + 1}}));
  if (MessageList overlaps = overlap_lines(build_data_map(set)); !overlaps.items.empty())
    warnings.push_back(warning_message(ui::kOverlapWarning, {std::move(overlaps)}));
  return warnings;
}

// The warnings told; the overlaps asked about instead when `ask_overlaps` (false: No).
bool tell_ok_warnings(const ChannelSet& set, const Prompts& prompts, bool ask_overlaps) {
  // False comes only from a question not answered Yes. With ask_overlaps false nothing is asked
  // and the result is true, which is why edit_channels can ignore it.
  for (Message& m : ok_warnings(set)) {
    if (m.index != ui::kOverlapWarning || !ask_overlaps) {
      prompts.tell(m);
      continue;
    }
    // The overlap lines stay in the message; only its text id and severity change, from a warning
    // to a question.
    m.index = ui::kOverlapQuestion;
    m.severity = Severity::Question;
    if (prompts.ask(m) != Answer::Yes) return false;
  }
  return true;
}

// Under a lock the caller holds.
std::optional<Message> read_locked(const AppPaths& paths, const fs::path& configuration,
                                   std::unique_ptr<ChannelSet>& out) {
  // Built aside and moved to `out` only after both statuses pass, so a refusal leaves the caller's
  // pointer as it was. A status that is not malformed does not stop the reading.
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

}  // namespace

// Unlike read_channels, this hands out the set even when a file is malformed, with the status of
// open beside it. Only a busy lock is refused, and then `out` and `status` stay untouched.
// save_channels looks at the file states again before it writes.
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
                                     std::chrono::milliseconds wait, std::unique_ptr<ChannelSet>& out) {
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) return busy;
  return read_locked(paths, configuration, out);
}

std::vector<Message> check_channels(const ChannelSet& set) {
  std::vector<Message> messages = check_configuration(set);
  if (!has_error(messages)) {
    for (Message& m : ok_warnings(set)) messages.push_back(std::move(m));
    // The channel file as the build reads it, record by record: what it refuses in records
    // the editor's model does not hold (a file edited by hand), the check refuses too.
    IOLinkTables tables;
    if (auto refusal = read_bank2_tables(set.paths(), set.configuration_folder(), tables))
      messages.push_back(std::move(*refusal));
  }
  // The communication as the build reads it: a value it refuses, and what its fields of
  // the image cannot hold.
  const ParGenFile par_gen = read_par_gen(AppPaths::par_gen_file(set.configuration_folder()));
  if (auto refusal = stored_communication_refusal(par_gen)) messages.push_back(std::move(*refusal));
  for (Message& m : unheld_character_warnings(par_gen)) messages.push_back(std::move(m));
  return messages;
}

Outcome save_channels(ChannelSet& set, std::chrono::milliseconds wait, const Prompts& prompts) {
  // 8 ports of class A stand in for a variant that cannot be read: never saved over.
  if (set.par_gen_status().is_malformed()) return Outcome::refused(malformed_file_message(set.par_gen_status()));
  if (auto error = run_check(set, prompts)) return Outcome::refused(*error);
  if (!tell_ok_warnings(set, prompts, true)) return Outcome::declined();
  ConfigurationLock lock(set.configuration_folder());
  for (;;) {
    // Asked before the lock is taken: nobody waits on a person. The answer holds for the
    // bytes on disk as they were when asked; changed again meanwhile, it is asked again.
    const std::optional<std::string> asked_about = file_bytes(set.file());
    const LoadStatus& status = set.file_status();
    std::optional<Message> question;
    if (status.is_malformed())
      question =
          Message{ui::kReplaceUnreadableChannelFile, {path_utf8(set.file()), status.description()}, Severity::Question};
    else if (set.changed_on_disk())
      question = Message{ui::kFileChangedOnDisk, {path_utf8(set.file())}, Severity::Question};
    if (question && prompts.ask(*question) != Answer::Yes) return Outcome::declined();
    if (auto busy = lock.acquire(wait)) return Outcome::refused(*busy);
    if (file_bytes(set.file()) == asked_about) break;
    lock.release();
  }
  if (auto failure = set.save_channel_file()) return Outcome::refused(*failure);
  return Outcome::done();
}

namespace {

ChannelEdit refused(Message m) {
  ChannelEdit e;
  e.outcome = Outcome::refused(std::move(m));
  return e;
}

std::optional<ChannelEdit> no_such_port(const ChannelSet& set, int port) {
  if (port >= 0 && port < set.port_count) return std::nullopt;
  return refused(error_message(ui::kChannelNotFound, {std::int64_t{port + 1}}));
}

// An item of the data map, the same before and after a placement: its port, kind, area,
// id and subindex, and which of the items alike it is.
using ItemKey = std::tuple<int, MapItemKind, DataArea, std::string, std::string, int>;

// Numbers the items alike in map order: three with the same port, kind, area, id and subindex get
// 0, 1 and 2 as the last part of their key. The counter itself sits under a key ending in 0. The
// pointers lead into map.items, so the map must outlive the result.
std::map<ItemKey, const MapItem*> keyed(const DataMap& map) {
  std::map<ItemKey, const MapItem*> out;
  std::map<ItemKey, int> seen;
  for (const MapItem& m : map.items) {
    const int n = seen[{m.channel, m.kind, m.area, m.id, m.subindex, 0}]++;
    out[{m.channel, m.kind, m.area, m.id, m.subindex, n}] = &m;
  }
  return out;
}

// Places ports again, remembering the map before the first, to tell what moved.
class Placer {
 public:
  Placer(ChannelSet& set, ChannelEdit& edit) : set_(set), edit_(edit) {}
  void remember() {
    if (!before_) before_ = build_data_map(set_);
  }
  void place(int port) {
    remember();
    set_.place_automatically(port);
    edit_.placed.push_back(port);
  }
  // Every port from `first` on that the check's order would refuse, in port order.
  void follow(int first) {
    for (int k = std::max(first, 0); k < set_.port_count; ++k)
      if (set_.iodd(k) && !follows_earlier_ports(set_, k)) place(k);
  }
  void finish() {
    if (!before_ || edit_.placed.empty()) return;
    const DataMap after = build_data_map(set_);
    const auto old_places = keyed(*before_);
    for (const auto& [key, now] : keyed(after)) {
      if (std::find(edit_.placed.begin(), edit_.placed.end(), now->channel) == edit_.placed.end()) continue;
      const auto was = old_places.find(key);
      // An item the edit made was read nowhere before; a disabled one never reaches the gateway.
      if (was == old_places.end() || !now->active) continue;
      if (was->second->byte != now->byte || was->second->bit != now->bit)
        edit_.moves.push_back({*was->second, now->byte, now->bit});
    }
    std::sort(edit_.moves.begin(), edit_.moves.end(), [](const ItemMove& a, const ItemMove& b) {
      return std::tie(a.item.channel, a.item.area, a.item.byte, a.item.bit) <
             std::tie(b.item.channel, b.item.area, b.item.byte, b.item.bit);
    });
  }

 private:
  ChannelSet& set_;
  ChannelEdit& edit_;
  std::optional<DataMap> before_;
};

// What a pin edit may change, kept to put back when one of the values is not taken.
struct PinValues {
  Channel saved;
  static PinValues of(const Channel& c) {
    PinValues v;
    copy_pins(c, v.saved);
    return v;
  }
  void put_back(Channel& c) const { copy_pins(saved, c); }

 private:
  static void copy_pins(const Channel& from, Channel& to) {
    for (const PinFieldInfo& f : kPinFieldTable) {
      if (f.text) to.*f.text = from.*f.text;
      if (f.flag) to.*f.flag = from.*f.flag;
      if (f.mode) to.*f.mode = from.*f.mode;
      if (f.input_type) to.*f.input_type = from.*f.input_type;
    }
  }
};

// A value of the kind its field takes; the refusal of one that is not.
std::optional<Message> wrong_kind(const char* name, const FieldValue& value, bool switch_field) {
  if (value.is_switch == switch_field) return std::nullopt;
  const std::string shown = switch_field ? value.text : (value.on ? "yes" : "no");
  return error_message(ui::kSwitchValue, {std::string(name), shown});
}

// The pin values in order; the refusal at the first the port does not take now.
std::optional<Message> apply_pins(ChannelSet& set, int port, const FieldValues<PinField>& values) {
  for (const auto& [field, typed] : values) {
    const char* name = name_of(kPinFields, field);
    const bool switch_field = field_row(field).edit == FieldEdit::Switch;
    if (auto problem = wrong_kind(name, typed, switch_field)) return problem;
    const bool on = switch_field && typed.on;
    const std::string& value = typed.text;
    bool taken = true;
    const bool pin2 = field == PinField::Pin2Read || field == PinField::Pin2Position || field == PinField::Pin2Bit ||
                      field == PinField::Pin2Invert || field == PinField::Pin2InputType ||
                      field == PinField::Pin2Mnemonic;
    const int row = pin2 ? 0 : 1;
    switch (field) {
      case PinField::Pin2Read:
        taken = set_read_pin2(set, port, on);
        break;
      case PinField::Pin2Invert:
      case PinField::Pin4Invert:
        taken = edit_io_option(set, port, row, IoColumn::Invert, on ? "Y" : "N");
        break;
      case PinField::TimeOut:
        set_timeout(set, port, value);
        break;
      case PinField::Pin2Position:
      case PinField::Pin4Position:
        taken = edit_io_option(set, port, row, IoColumn::Position, value);
        break;
      case PinField::Pin2Bit:
      case PinField::Pin4Bit:
        taken = edit_io_option(set, port, row, IoColumn::StartBit, value);
        break;
      case PinField::Pin2InputType:
        if (!pin2_input_named(value)) {
          std::string types;
          for (const char* t : kPin2InputTypes) types += (types.empty() ? "" : ", ") + std::string(t);
          return error_message(ui::kInputTypeValue, {std::string(name), types, value});
        }
        taken = edit_io_option(set, port, row, IoColumn::InputType, value);
        break;
      case PinField::Pin2Mnemonic:
      case PinField::Pin4Mnemonic:
        if (auto problem = typed_text_problem(name, value)) return problem;
        taken = edit_io_option(set, port, row, IoColumn::Mnemonic, value);
        break;
      case PinField::File:
      case PinField::Mode:
        taken = false;  // bind and mode change them
        break;
    }
    if (!taken) return error_message(ui::kPinFieldNotTaken, {std::int64_t{port + 1}, std::string(name), value});
  }
  return std::nullopt;
}

}  // namespace

// Case does not matter: "on" becomes "ON" and gives true. Any other text, the empty one included,
// gives no value, which callers must tell apart from false.
std::optional<bool> parse_switch(const std::string& text) {
  const std::string t = upper(text);
  if (t == "YES" || t == "Y" || t == "TRUE" || t == "ON" || t == "1") return true;
  if (t == "NO" || t == "N" || t == "FALSE" || t == "OFF" || t == "0") return false;
  return std::nullopt;
}

std::optional<Message> moves_message(const ChannelEdit& edit) {
  if (edit.moves.empty()) return std::nullopt;
  MessageList lines;
  lines.before = "\n  ";
  // One line for each move, with the old byte and bit, the new ones and then the item: from byte 4
  // bit 0 to byte 6 bit 0 fills in 4, 0, 6, 0.
  for (const ItemMove& m : edit.moves)
    lines.items.push_back(warning_message(
        m.item.area == DataArea::Input ? ui::kItemMovedInput : ui::kItemMovedOutput,
        {m.item.byte, std::int64_t{m.item.bit}, m.byte, std::int64_t{m.bit}, MessageList{{describe(m.item)}, ""}}));
  return warning_message(ui::kItemsMoved, {std::move(lines)});
}

std::optional<Message> placed_message(const ChannelEdit& edit) {
  if (edit.placed.empty()) return std::nullopt;
  std::string ports;
  // Ports 1 and 3 as counted in the code read "2, 4" here.
  for (const int p : edit.placed) ports += (ports.empty() ? "" : ", ") + std::to_string(p + 1);
  return warning_message(ui::kPortsPlacedAgain, {std::move(ports)});
}

ChannelEdit bind_device(ChannelSet& set, int port, const std::string& catalog_file) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  ChannelEdit r;
  if (auto refusal = set.bind_io_link(port, catalog_file)) return refused(*refusal);
  r.notes = rounded_offsets(set, port);
  Placer placer(set, r);
  // Starts after the bound port, so that port is neither placed again nor listed among the moves.
  // With port 2 bound, the search begins at 3.
  placer.follow(port + 1);
  placer.finish();
  return r;
}

ChannelEdit unbind_device(ChannelSet& set, int port) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  // No Placer runs after this, so the edit returned lists no placed ports and no moves.
  set.unbind(port);
  return {};
}

ChannelEdit set_port_mode(ChannelSet& set, int port, PortMode mode, const FieldValues<PinField>& pins) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  Channel& ch = set.channel(port);
  const PinValues before = PinValues::of(ch);
  set.set_mode(port, mode);
  if (auto refusal = apply_pins(set, port, pins)) {
    before.put_back(ch);
    return refused(*refusal);
  }
  ChannelEdit r;
  Placer placer(set, r);
  placer.follow(port);
  placer.finish();
  return r;
}

ChannelEdit choose_variant(ChannelSet& set, int port, int index) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  const Iodd* d = set.iodd(port);
  const std::vector<std::string> entries = d ? condition_entries(*d) : std::vector<std::string>{};
  if (entries.empty()) return refused(error_message(ui::kNoVariantChoice, {std::int64_t{port + 1}}));
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    MessageList offered;
    for (std::size_t i = 0; i < entries.size(); ++i)
      offered.items.push_back(Message{ui::kPlainText, {std::to_string(i + 1) + "  " + entries[i]}});
    offered.before = "\n  ";
    return refused(error_message(ui::kVariantNotOffered, {std::int64_t{port + 1}, std::int64_t{index + 1}, offered}));
  }
  ChannelEdit r;
  Placer placer(set, r);
  placer.remember();
  set.select_variant(port, index);
  // Positions restart at 0 with the new entry: put back after the ports before it.
  placer.place(port);
  placer.follow(port + 1);
  placer.finish();
  return r;
}

ChannelEdit place_ports(ChannelSet& set, int first_port) {
  if (auto refusal = no_such_port(set, first_port)) return *refusal;
  ChannelEdit r;
  Placer placer(set, r);
  for (int k = first_port; k < set.port_count; ++k)
    if (set.iodd(k)) placer.place(k);
  if (r.placed.empty()) return refused(error_message(ui::kNothingToPlace, {std::int64_t{first_port + 1}}));
  placer.finish();
  return r;
}

ChannelEdit edit_process_data_item(ChannelSet& set, int port, bool in, const ItemRef& item,
                                   const FieldValues<ProcessDataField>& values) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  const std::string side = in ? "in" : "out";
  ItemRef ref = item;
  if (ref.row != 0) {
    const std::vector<ProcessDataRow> rows = process_data_rows(set, port, in);
    if (ref.row < 1 || ref.row > static_cast<int>(rows.size()))
      return refused(error_message(
          ui::kNoProcessDataRow, {std::int64_t{port + 1}, side, item.text(), static_cast<std::int64_t>(rows.size())}));
    ref.id = rows[static_cast<std::size_t>(ref.row - 1)].id;
    ref.subindex = rows[static_cast<std::size_t>(ref.row - 1)].subindex;
  }
  Channel& ch = set.channel(port);
  const int k = ch.pd_item_index(in, ref.id, ref.subindex);
  if (k < 0 || !ch.pd_list(in))
    return refused(error_message(ui::kNoProcessDataItem, {std::int64_t{port + 1}, side, item.text()}));
  ProcessDataItem& record = (*ch.pd_list(in))[static_cast<std::size_t>(k)];
  const ProcessDataItem before = record;  // put back when a value is not taken
  std::optional<UnitTable> units;         // read once, when a unit is typed
  for (const auto& [field, typed] : values) {
    const ProcessDataFieldInfo& f = field_row(field);
    if (f.edit == FieldEdit::None) continue;
    if (auto problem = wrong_kind(f.cli, typed, false)) {
      record = before;
      return refused(std::move(*problem));
    }
    const std::string& value = typed.text;
    // Numbers are stored as the image reads them, without the blanks around them.
    std::string text = trim(value);
    std::optional<Message> problem;
    if (f.edit == FieldEdit::Unit) {
      if (!units) units.emplace(set.paths().iolink_stadef() / kUnitDefinitionsFile);
      problem = units->code_for(value, text);
    }
    if (!problem) {
      record.*f.text = text;
      problem = process_data_field_problem(port, in, record, field);
    }
    if (problem) {
      record = before;
      return refused(std::move(*problem));
    }
  }
  return {};
}

ChannelEdit edit_variable(ChannelSet& set, int port, const ItemRef& item, const FieldValues<VariableField>& values) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  std::vector<VariableItem>& list = set.channel(port).variables;
  VariableItem* found = item.row > 0 && item.row <= static_cast<int>(list.size())
                            ? &list[static_cast<std::size_t>(item.row - 1)]
                        : item.row == 0 ? variable_item(set, port, item.id, item.subindex)
                                        : nullptr;
  if (!found) return refused(error_message(ui::kNoVariableItem, {std::int64_t{port + 1}, item.text()}));
  VariableItem v = *found;  // stored only when every value is taken
  bool value_given = false;
  for (const auto& [field, typed] : values) {
    const VariableFieldInfo& f = field_row(field);
    value_given = value_given || field == VariableField::Value;
    if (f.edit == FieldEdit::None) continue;
    if (auto problem = wrong_kind(f.cli, typed, f.edit == FieldEdit::Switch)) return refused(std::move(*problem));
    if (f.edit == FieldEdit::Switch) {
      // The head row of an array or record with item rows stays disabled.
      if (field == VariableField::Enable && v.has_item_rows)
        return refused(error_message(ui::kVariableHasItems, {item.text()}));
      v.*f.flag = typed.on;
      continue;
    }
    std::string text = trim(typed.text);
    // A value may be given by the name its type gives it; the number is stored.
    if (field == VariableField::Value && !text.empty() && !parse_int64(text)) {
      const std::vector<ValueName> names = value_names(set, port, v);
      if (const auto number = value_named(names, text)) {
        text = *number;
      } else if (!names.empty()) {
        std::vector<std::string> all;
        for (const ValueName& n : names) all.push_back(n.shown);
        std::vector<std::string> near = closest(text, all);
        std::string listed;
        for (const ValueName& n : names)
          if (near.empty() || std::find(near.begin(), near.end(), n.shown) != near.end())
            listed += (listed.empty() ? "" : ", ") + n.number + " \"" + n.shown + "\"";
        return refused(error_message(ui::kNoValueNamed, {std::int64_t{port + 1}, v.Index, v.SubIndex, text, listed}));
      }
    }
    v.*f.text = std::move(text);
    if (auto problem = variable_field_problem(set, port, v, field)) return refused(std::move(*problem));
  }
  // Enabled now: a value the device is written starts as the description's default.
  if (v.Enable && !found->Enable && !value_given && v.Access != "Read Only" && trim(v.Value).empty()) {
    v.Value = trim(variable_default(set, port, v));
    // A boolean's default is written as the description writes booleans; the image takes 1 or 0.
    if (equals_ignore_case(v.Value, "true")) v.Value = "1";
    if (equals_ignore_case(v.Value, "false")) v.Value = "0";
  }
  *found = std::move(v);
  return {};
}

ChannelEdit edit_event(ChannelSet& set, int port, const ItemRef& item, const FieldValues<EventField>& values) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  std::vector<EventItem>& list = set.channel(port).events;
  const auto code = item.row == 0 && item.subindex.empty() ? parse_int32(item.id) : std::nullopt;
  EventItem* found = item.row > 0 && item.row <= static_cast<int>(list.size())
                         ? &list[static_cast<std::size_t>(item.row - 1)]
                     : code ? event_item(set, port, *code)
                            : nullptr;
  if (!found) return refused(error_message(ui::kNoEventItem, {std::int64_t{port + 1}, item.text()}));
  EventItem e = *found;  // stored only when every value is taken
  for (const auto& [field, typed] : values) {
    const EventFieldInfo& f = field_row(field);
    if (f.edit == FieldEdit::None) continue;
    if (auto problem = wrong_kind(f.cli, typed, f.edit == FieldEdit::Switch)) return refused(std::move(*problem));
    if (f.edit == FieldEdit::Switch) {
      e.*f.flag = typed.on;
    } else if (f.edit == FieldEdit::Text) {
      const std::string& value = typed.text;
      if (auto problem = typed_text_problem(f.cli, value)) return refused(*problem);
      e.*f.text = value;
    } else {
      e.*f.text = trim(typed.text);
      if (auto problem = event_field_problem(port, e, field)) return refused(std::move(*problem));
    }
  }
  *found = std::move(e);
  return {};
}

ChannelEdit edit_pins(ChannelSet& set, int port, const FieldValues<PinField>& values) {
  if (auto refusal = no_such_port(set, port)) return *refusal;
  Channel& ch = set.channel(port);
  const PinValues before = PinValues::of(ch);
  if (auto refusal = apply_pins(set, port, values)) {
    before.put_back(ch);
    return refused(*refusal);
  }
  return {};
}

ChannelEdit edit_channels(const AppPaths& paths, const fs::path& configuration, std::chrono::milliseconds wait,
                          const Prompts& prompts, const std::function<ChannelEdit(ChannelSet&)>& edit) {
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) return refused(*busy);
  std::unique_ptr<ChannelSet> set;
  if (auto refusal = read_locked(paths, configuration, set)) return refused(*refusal);
  ChannelEdit edited = edit(*set);
  if (!edited) return edited;
  if (auto error = run_check(*set, prompts)) return refused(*error);
  tell_ok_warnings(*set, prompts, false);
  if (auto failure = set->save_channel_file()) return refused(*failure);
  return edited;
}

std::string ItemRef::text() const {
  if (!typed.empty()) return typed;
  if (row != 0) return "#" + std::to_string(row);
  return subindex.empty() ? id : id + ":" + subindex;
}

ItemRef item_ref(const std::string& text) {
  ItemRef r;
  r.typed = text;
  if (text.size() > 1 && text[0] == '#') {
    if (const auto row = parse_int32(text.substr(1))) r.row = *row;
    if (r.row < 1) r.row = -1;
    return r;
  }
  const std::size_t colon = text.find(':');
  r.id = text.substr(0, colon);
  if (colon != std::string::npos) r.subindex = text.substr(colon + 1);
  return r;
}

}  // namespace cf
