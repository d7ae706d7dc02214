// The ports and their items: bind, unbind, the item edits, check and map.
#include "cli/commands/groups.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "cli/commands/common.h"
#include "core/actions/channel_edit.h"
#include "core/base/text_ids.h"
#include "core/channels/channel_check.h"
#include "core/channels/channel_set.h"
#include "core/channels/channel_view.h"
#include "core/channels/data_map.h"
#include "core/channels/item_fields.h"
#include "core/channels/process_data_view.h"
#include "core/channels/variable_view.h"
#include "core/iodd/catalog.h"

namespace cf {

namespace {

// The port a command names, from 0; none (and said) when it is no port of this variant.
std::optional<int> port_index(Context& c, const CommandArgs& a, const ChannelSet& set) {
  // Decimal only: "0x1" or " 1" is not a port.
  const auto port = parse_int32(a.port);
  // The limit comes from the loaded set, so PORT can be judged only once the configuration is
  // read. With 8 ports, "8" gives index 7 and "9" is refused.
  if (!port || *port < 1 || *port > set.port_count) {
    c.err << "PORT must be from 1 to " << set.port_count << " for this device variant\n";
    return std::nullopt;
  }
  return *port - 1;
}

// An item the port does not have: the user is pointed to the list of them.
bool names_missing_item(const Message& m) {
  return m.index == ui::kNoProcessDataItem || m.index == ui::kNoProcessDataRow || m.index == ui::kNoVariableItem ||
         m.index == ui::kNoEventItem;
}

// An edit that names what the port does not have or take now: a usage error, as a
// command line counts them, not a refusal of the check.
bool asks_what_is_not_there(const Message& m) {
  // These reasons add to the missing items above: both kinds end in kUsage, but only a missing
  // item also gets the hint to run show.
  static constexpr int kUsageTexts[] = {ui::kSwitchValue,      ui::kInputTypeValue,  ui::kVariableHasItems,
                                        ui::kPinFieldNotTaken, ui::kNoVariantChoice, ui::kVariantNotOffered,
                                        ui::kNothingToPlace,   ui::kUnknownPortMode};
  return names_missing_item(m) ||
         std::find(std::begin(kUsageTexts), std::end(kUsageTexts), m.index) != std::end(kUsageTexts);
}

// One edit of one port in one step; text `done` says what was done, with the port and the
// configuration before `what` and the file after it. Items that moved follow, since the
// PLC program reads them at their new addresses.
int edit_port(Context& c, const CommandArgs& a, int done, std::vector<MessageArg> what,
              const std::function<ChannelEdit(ChannelSet&, int channel)>& edit) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  // Stays -1 until the callback has accepted PORT; the messages below add 1 to get back the number
  // the user typed.
  int channel = -1;
  // The callback works on the set that edit_channels hands it, and resolves PORT there because the
  // number of ports is known only from that set.
  const ChannelEdit e = edit_channels(c.paths, *folder, kWait, c.prompts(), [&](ChannelSet& set) {
    const auto port = port_index(c, a, set);
    // port_index has already printed the reason, so the edit ends as declined without a message of
    // its own.
    if (!port) return ChannelEdit{Outcome::declined(), {}, {}, {}};
    channel = *port;
    return edit(set, channel);
  });
  // Sorted out before finish, so that these reasons give kUsage and can be followed by the hint.
  // Other outcomes, success among them, go on to finish.
  if (e.outcome.reason && asks_what_is_not_there(*e.outcome.reason)) {
    c.refuse(*e.outcome.reason);
    if (names_missing_item(*e.outcome.reason))
      c.err << "cf52816-cli show \"" << a.name << "\" " << channel + 1 << " lists them\n";
    return kUsage;
  }
  if (const int status = c.finish(e.outcome, kUsage)) return status;
  // The order is fixed by the texts that take these arguments: port, configuration, the command's
  // own values, file. Binding port 3 of "Demo" passes 3, "Demo", the catalog file and the path of
  // the access file. A new caller's text must count its placeholders the same way.
  std::vector<MessageArg> args{std::int64_t{channel + 1}, a.name};
  args.insert(args.end(), what.begin(), what.end());
  args.emplace_back(path_utf8(AppPaths::set_access_file(*folder)));
  c.say(done, std::move(args));
  // Both messages are optional and are printed only after a successful edit, below the line that
  // says what was done.
  if (const auto placed = placed_message(e)) c.out << c.texts.render(*placed) << '\n';
  if (const auto moved = moves_message(e)) c.out << c.texts.render(*moved) << '\n';
  return 0;
}

// The catalog file a user means: its whole name, a unique start of it, or what the
// catalog's filter finds for it ("demo ps200"); case does not count. None (and the
// candidates said) when it names several; the text itself when it names none.
std::optional<std::string> catalog_choice(Context& c, const std::string& text) {
  // Only the last part of a path counts, so "some/folder/demo.xml" looks for "demo.xml" in the
  // catalog.
  const std::string wanted = path_utf8(utf8_path(text).filename());
  // The listing comes from the catalog's index: only files changed since are read.
  const std::vector<CatalogEntry> entries = list_catalog(c.paths);
  // An exact name, case included, wins at once. Without this pass a file whose whole name is also
  // the start of another one could never be chosen.
  for (const CatalogEntry& e : entries)
    if (e.file == wanted) return e.file;
  std::vector<std::string> found;
  // The start of a name is compared without case, and unreadable files count here too. An empty
  // text is the start of every name, so with several files it ends in the list of candidates.
  for (const CatalogEntry& e : entries)
    if (e.file.size() >= wanted.size() && equals_ignore_case(std::string_view(e.file).substr(0, wanted.size()), wanted))
      found.push_back(e.file);
  // The filter is tried only when no name starts with the text, so a looser match never competes
  // with a start. It passes over unreadable files, and an empty search finds nothing here.
  if (found.empty()) {
    const CatalogSearch search(wanted);
    for (const CatalogEntry& e : entries)
      if (!search.empty() && e.problem.empty() && search.matches(e)) found.push_back(e.file);
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) return wanted;  // binding it says the catalog has no such file
  // Several candidates are listed and none is picked, since a guess could bind the wrong device.
  // The caller gets no value and must stop.
  c.err << "'" << text << "' matches " << found.size() << " catalog files; name one of them:\n";
  for (const std::string& n : found) c.err << "  " << n << '\n';
  return std::nullopt;
}

// Where an item lies: "10.0" for one bit, "11.0-12.7" for whole bytes.
std::string place(const MapItem& m) {
  std::string s = std::to_string(m.byte) + "." + std::to_string(m.bit);
  if (m.bytes == 0) return s;
  // The item's last bit, counted from the start of the area. Byte 11, bit 0 and 2 bytes give 11 *
  // 8 + 0 + 16 - 1 = 103, and 103 / 8 = 12 with remainder 7 makes the end "12.7".
  const std::int64_t last = m.byte * 8 + m.bit + m.bytes * 8 - 1;
  return s + "-" + std::to_string(last / 8) + "." + std::to_string(last % 8);
}

}  // namespace

namespace {

// A field as show writes it: a switch yes or no, free text quoted.
template <class Info, class Record>
std::string shown_value(const Info& f, const Record& r) {
  // A row of the field table points to one member of the record, and the first pointer that is set
  // decides the form. The text member is read without a test, so a row with no flag, number or
  // input type must have it.
  if (f.flag) return r.*f.flag ? "yes" : "no";
  if (f.number) return std::to_string(r.*f.number);
  if (f.input_type) return "\"" + std::string(stored_name(r.*f.input_type)) + "\"";
  const std::string& text = r.*f.text;
  // Free texts and choices are quoted because they can hold spaces; other texts are printed bare.
  return f.edit == FieldEdit::Text || f.edit == FieldEdit::Choice ? "\"" + text + "\"" : text;
}

// " name=value" of every field the command line changes, in its order.
template <class Names, class Record>
std::string shown_fields(const Names& names, const Record& r) {
  // The space goes in front of a field, so the result can follow "pin:" or " -" directly, and an
  // empty list of names adds nothing.
  std::string out;
  for (const auto& n : names) out += ' ' + std::string(n.name) + '=' + shown_value(field_row(n.value), r);
  return out;
}

// The same names, as the heading of a list.
template <class Names>
std::string field_heading(const Names& names) {
  // Walks the names in the same order as shown_fields, so the heading lines up with the values
  // below it.
  std::string out;
  for (const auto& n : names) out += ' ' + std::string(n.name);
  return out;
}

// The JSON counterpart of shown_value, with the same order of tests and the same need for a text
// member in the last case. Flags and numbers keep their type, an input type is written by its
// stored name, and a text goes through number_or_text only where its row asks for it.
template <class Info, class Record>
Json json_value(const Info& f, const Record& r) {
  if (f.flag) return r.*f.flag;
  if (f.number) return r.*f.number;
  if (f.input_type) return stored_name(r.*f.input_type);
  return f.json_as == JsonAs::Number ? Json::number_or_text(r.*f.text) : Json(r.*f.text);
}

// One record as JSON: its keys, then `middle` (what the description names it), then its
// other fields in their order.
template <class Info, std::size_t N, class Record>
Json json_record(const Info (&table)[N], const Record& r,
                 const std::vector<std::pair<std::string, Json>>& middle = {}) {
  // Key fields come first, in table order. A row without a JSON name is left out, here and below.
  Json out = Json::object();
  for (const Info& f : table)
    if (f.key && f.json) out.add(f.json, json_value(f, r));
  // The caller's values stand between the keys and the other fields, so a reader sees what the
  // item is called before its settings.
  for (const auto& [key, value] : middle) out.add(key, value);
  // Fields are written by their `place`, not by their position in the table: a row with place 1 is
  // written first even if it stands last. Places must lie within 1 to N, the number of rows, or
  // the field is not written; rows sharing a place keep table order.
  for (int place = 1; place <= static_cast<int>(N); ++place)
    for (const Info& f : table)
      if (!f.key && f.json && f.place == place) out.add(f.json, json_value(f, r));
  return out;
}

}  // namespace

// What the mapping commands address on one port.
void show_port(Context& c, const ChannelSet& set, int ch) {
  // `ch` counts from 0, while the output counts ports from 1. The text is built in the order
  // device, pins, variants, process data, variables, events.
  const Channel& p = set.channel(ch);
  const PortRow row = port_row(set, ch);
  c.out << "Port " << ch + 1 << ": mode " << stored_name(p.mode);
  if (!row.file.empty()) c.out << ", " << row.vendor << " - " << row.device << " (" << row.file << ")";
  c.out << "\n  pin:" << shown_fields(kPinFields, p) << '\n';
  // Without a loaded description the text ends after the pins, even if the port has variables or
  // events; show_port_json still writes those.
  if (!set.iodd(ch)) return;
  const std::vector<std::string> entries = condition_entries(*set.iodd(ch));
  for (std::size_t i = 0; i < entries.size(); ++i)
    c.out << (i == 0 ? "  variant (process data condition):\n" : "") << "    " << i + 1
          << (static_cast<int>(i) == p.condition ? " * " : "   ") << entries[i] << '\n';
  // Inputs come before outputs, and a direction without rows is skipped with its heading.
  for (const bool in : {true, false}) {
    const std::vector<ProcessDataRow> rows = process_data_rows(set, ch, in);
    if (rows.empty()) continue;
    c.out << "  pd " << (in ? "in" : "out") << ": #ROW ID:SUBINDEX name -" << field_heading(kProcessDataFields) << '\n';
    // Row numbers start at 1 again for the output direction, so a row is only identified together
    // with its direction.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ProcessDataRow& r = rows[i];
      c.out << "    #" << i + 1 << ' ' << r.id << (r.subindex.empty() ? "" : ":" + r.subindex) << ' ' << r.name << " -"
            << shown_fields(kProcessDataFields, r.values) << '\n';
    }
  }
  if (!p.variables.empty()) c.out << "  var: INDEX:SUBINDEX id name -" << field_heading(kVariableFields) << '\n';
  // reset must run for this port before texts is asked; the texts are then looked up by the
  // variable's position in `p.variables`.
  VariableRows names;
  names.reset(set, ch);
  for (std::size_t i = 0; i < p.variables.size(); ++i) {
    const VariableItem& v = p.variables[i];
    const VariableTexts& t = names.texts(i);
    c.out << "    " << v.Index << (v.SubIndex.empty() ? "" : ":" + v.SubIndex) << ' ' << t.id << " \"" << t.name
          << "\" -" << shown_fields(kVariableFields, v) << '\n';
  }
  if (!p.events.empty()) c.out << "  event: CODE name -" << field_heading(kEventFields) << '\n';
  for (const EventItem& e : p.events)
    c.out << "    " << e.code << ' ' << shown_name(e) << " -" << shown_fields(kEventFields, e) << '\n';
}

// The same as JSON (docs/json/show-port.schema.json): stored numbers as numbers where
// they are whole numbers, texts as the file holds them.
void show_port_json(Context& c, const std::string& name, const ChannelSet& set, int ch) {
  // Unlike the text form, this one writes all of its top-level keys even when there is nothing to
  // list, so a reader can rely on them being there.
  const Channel& p = set.channel(ch);
  const PortRow row = port_row(set, ch);
  Json out = Json::object(Json::Layout::Lines);
  out.add("configuration", name).add("port", ch + 1).add("mode", stored_name(p.mode));
  // An empty device means that the port names no catalog file. A named file whose description is
  // not loaded still gives a device, with "readable" false.
  if (row.file.empty())
    out.add("device", Json());
  else
    out.add("device", Json::object()
                          .add("file", row.file)
                          .add("vendor", row.vendor)
                          .add("device", row.device)
                          .add("readable", set.iodd(ch) != nullptr));
  out.add("pins", json_record(kPinFieldTable, p));
  // `d` is null without a loaded description. The lists that depend on it are then empty, but
  // their arrays are still written.
  const Iodd* d = set.iodd(ch);
  const std::vector<std::string> entries = d ? condition_entries(*d) : std::vector<std::string>{};
  Json variants = Json::array(Json::Layout::Lines);
  // "number" counts from 1, as the variant command expects it, while "chosen" compares the
  // position from 0 with the stored condition.
  for (std::size_t i = 0; i < entries.size(); ++i)
    variants.push(
        Json::object().add("number", i + 1).add("text", entries[i]).add("chosen", static_cast<int>(i) == p.condition));
  out.add("variants", std::move(variants));
  for (const bool in : {true, false}) {
    const std::vector<ProcessDataRow> rows = d ? process_data_rows(set, ch, in) : std::vector<ProcessDataRow>{};
    Json items = Json::array(Json::Layout::Lines);
    // "row" is the same number that the text form prints after "#", counted from 1 within one
    // direction.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ProcessDataRow& r = rows[i];
      items.push(json_record(kProcessDataFieldTable, r.values,
                             {{"row", i + 1}, {"id", r.id}, {"subindex", r.subindex}, {"name", r.name}}));
    }
    out.add(in ? "process_data_in" : "process_data_out", std::move(items));
  }
  VariableRows names;
  names.reset(set, ch);
  Json variables = Json::array(Json::Layout::Lines);
  // Variables come from the port itself, so they are written even without a description; `names`
  // must have been reset for this port first.
  for (std::size_t i = 0; i < p.variables.size(); ++i) {
    const VariableTexts& t = names.texts(i);
    variables.push(json_record(kVariableFieldTable, p.variables[i], {{"id", t.id}, {"name", t.name}}));
  }
  out.add("variables", std::move(variables));
  out.add("events", json_array_of(p.events, [](const EventItem& e) {
            return json_record(kEventFieldTable, e, {{"name", shown_name(e)}});
          }));
  // The document is written in one go once it is complete.
  c.out << json_document(out);
}

// The file is settled before edit_port starts, so an ambiguous name is refused without opening the
// configuration. The success text gets the full catalog name, not the short form the user typed.
int cmd_bind(Context& c, const CommandArgs& a) {
  const auto file = catalog_choice(c, a.catalog_file);
  if (!file) return kRefused;
  return edit_port(c, a, ui::kCliBound, {*file}, [&](ChannelSet& set, int ch) { return bind_device(set, ch, *file); });
}

// Has no values of its own to parse or report; edit_port checks PORT and supplies the other
// arguments of the text.
int cmd_unbind(Context& c, const CommandArgs& a) {
  return edit_port(c, a, ui::kCliUnbound, {}, [](ChannelSet& set, int ch) { return unbind_device(set, ch); });
}

// The assignments are parsed before edit_port opens the configuration, so a wrong one ends in
// kUsage with nothing changed. The lambda may hold references to these locals because edit_port
// runs it before it returns.
int cmd_pd(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kProcessDataFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliProcessDataChanged, {a.side, a.item}, [&](ChannelSet& set, int ch) {
    // Only "in" selects the inputs; any other text means the outputs, so the values of SIDE have
    // to be limited before they get here.
    return edit_process_data_item(set, ch, a.side == "in", item_ref(a.item), *values);
  });
}

// Takes the same path as cmd_pd but needs no side: ITEM alone names the variable, and ITEM as
// typed goes into the success text.
int cmd_var(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kVariableFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliVariableChanged, {a.item},
                   [&](ChannelSet& set, int ch) { return edit_variable(set, ch, item_ref(a.item), *values); });
}

// The same steps again with the event fields. An event the port does not have ends in kUsage with
// the hint to run show, through asks_what_is_not_there.
int cmd_event(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kEventFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliEventChanged, {a.item},
                   [&](ChannelSet& set, int ch) { return edit_event(set, ch, item_ref(a.item), *values); });
}

// Pins belong to the port as a whole, so there is no ITEM and the success text gets no value of
// its own.
int cmd_pin(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kPinFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliPinsChanged, {}, [&](ChannelSet& set, int ch) { return edit_pins(set, ch, *values); });
}

// The pins a digital mode needs come in the same step, so the check sees them set.
int cmd_mode(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kPinFields);
  if (!values) return kUsage;
  // The mode's name is looked up before the configuration is opened, so an unknown one is a usage
  // error and `*mode` is valid inside the edit.
  const auto mode = port_mode_named(a.mode);
  if (!mode) {
    c.refuse(error_message(ui::kUnknownPortMode, {a.mode}));
    return kUsage;
  }
  return edit_port(c, a, ui::kCliModeChanged, {a.mode},
                   [&](ChannelSet& set, int ch) { return set_port_mode(set, ch, *mode, *values); });
}

// ITEM is the number from show, counted from 1: "2" becomes index 1. A text that is no number
// becomes -1, which is no position in the list, and choose_variant decides what to answer.
int cmd_variant(Context& c, const CommandArgs& a) {
  return edit_port(c, a, ui::kCliConditionChanged, {a.item}, [&](ChannelSet& set, int ch) {
    const auto n = parse_int32(a.item);
    return choose_variant(set, ch, n ? *n - 1 : -1);
  });
}

// Without PORT, every port from the first.
int cmd_place(Context& c, const CommandArgs& a) {
  // The arguments are const, so the default port goes into a copy. It has to be filled in because
  // port_index refuses an empty PORT; the success text then names port 1.
  CommandArgs all = a;
  if (all.port.empty()) all.port = "1";
  return edit_port(c, all, ui::kCliPlaced, {}, [](ChannelSet& set, int ch) { return place_ports(set, ch); });
}

// Reads the configuration and reports on it without an edit step. Errors give kRefused; warnings
// alone still pass with 0, in both output forms.
int cmd_check(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  std::unique_ptr<ChannelSet> set;
  // `set` may be used only after a read without refusal, so this return has to come before the
  // first `*set`.
  if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
  const std::vector<Message> check = check_channels(*set);
  if (a.json) {
    // "passed" can be true while "messages" is not empty, because warnings are listed as well.
    c.out << json_document(Json::object(Json::Layout::Lines)
                               .add("configuration", a.name)
                               .add("passed", !has_error(check))
                               .add("messages", json_array_of(check, [&](const Message& m) {
                                      return Json::object()
                                          .add("severity", m.severity == Severity::Error ? "error" : "warning")
                                          .add("text_id", m.index)
                                          .add("text", c.texts.render(m));
                                    })));
    return has_error(check) ? kRefused : 0;
  }
  // Messages go to `err` and the line that the check passed is left to say, so a configuration
  // with only warnings prints both.
  for (const Message& m : check) c.err << c.texts.render(m) << '\n';
  if (has_error(check)) return kRefused;
  c.say(ui::kCliCheckPassed, {a.name});
  return 0;
}

// Builds the map of both data areas and prints it. The status is kRefused as soon as two items
// overlap, in either form, so a script can test it without reading the output.
int cmd_map(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  std::unique_ptr<ChannelSet> set;
  if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
  const DataMap map = build_data_map(*set);
  const auto area_name = [](DataArea area) { return area == DataArea::Input ? "input" : "output"; };
  if (a.json) {
    c.out << json_document(Json::object(Json::Layout::Lines)
                               .add("configuration", a.name)
                               .add("items", json_array_of(map.items,
                                                           [&](const MapItem& m) {
                                                             // The channel counts from 0 and "port" from 1.
                                                             // "bytes" is 0 for an item of a single bit, as in
                                                             // `place`.
                                                             return Json::object()
                                                                 .add("area", area_name(m.area))
                                                                 .add("port", m.channel + 1)
                                                                 .add("kind", names_of(m.kind).json)
                                                                 .add("id", m.id)
                                                                 .add("subindex", m.subindex)
                                                                 .add("name", m.name)
                                                                 .add("byte", m.byte)
                                                                 .add("bit", m.bit)
                                                                 .add("bytes", m.bytes)
                                                                 .add("active", m.active);
                                                           }))
                               .add("overlaps", json_array_of(map.overlaps, [&](const MapOverlap& o) {
                                      return Json::object()
                                          .add("area", area_name(o.area))
                                          .add("byte", o.byte)
                                          .add("bit", o.bit)
                                          .add("items", Json::array().push(o.first).push(o.second));
                                    })));
    // The document above has already been written in full, overlaps included; only the status
    // tells the two cases apart.
    return map.overlaps.empty() ? 0 : kRefused;
  }
  // Both headings are printed even when an area has no items.
  for (const DataArea area : {DataArea::Input, DataArea::Output}) {
    c.out << (area == DataArea::Input ? "Input area" : "Output area") << " (byte.bit)\n";
    std::vector<const MapItem*> items;
    for (const MapItem& m : map.items)
      if (m.area == area) items.push_back(&m);
    // Sorted by the bit position in the area: 11.3 counts as 11 * 8 + 3 = 91. The sort is stable,
    // so items that start at the same bit keep the map's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const MapItem* x, const MapItem* y) { return x->byte * 8 + x->bit < y->byte * 8 + y->bit; });
    for (const MapItem* m : items) {
      // Pads to 14 characters so the descriptions line up: "11.0-12.7" gets 5 spaces. The maximum
      // keeps a longer place from being cut, since resize would shorten it.
      std::string where = place(*m);
      where.resize(std::max<std::size_t>(where.size(), 14), ' ');
      c.out << "  " << where << c.texts.render(describe(*m)) << '\n';
    }
  }
  // Reached only in the text form; without overlaps the map ends with one line saying so.
  if (map.overlaps.empty()) {
    c.say(ui::kCliNoOverlaps, {});
    return 0;
  }
  c.out << "Overlaps:";
  MessageList lines = overlap_lines(map);
  // The line break and indent go in before the list is moved into the message, so that overlaps
  // stand on lines of their own below the heading.
  lines.before = "\n  ";
  c.out << c.texts.render(Message{ui::kPlainText, {std::move(lines)}}) << '\n';
  return kRefused;
}

}  // namespace cf
