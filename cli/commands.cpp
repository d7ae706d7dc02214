/*
 * Turns an argument list into one run of one command and an exit status. run_cli wraps the output
 * streams, run_command parses against the app that make_cli_app builds from the command table, and
 * the matching entry's run function gets a Context and the filled CommandArgs. A command that
 * needs a configuration resolves its folder first, then calls the core actions and maps a refusal
 * to a status. Port edits share edit_port, so opening, editing, checking and reporting happen in
 * one order. With --json the answer is held back until the command ends, so that an error can
 * still be given as one JSON object.
 */
#include "cli/commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "cli/command_table.h"
#include "cli/context.h"
#include "cli/iodd_describe.h"
#include "cli/live_commands.h"
#include "cli/suggest.h"
#include "cli/terminal_text.h"
#include "core/actions/build_update.h"
#include "core/actions/catalog_add.h"
#include "core/actions/channel_edit.h"
#include "core/actions/communication.h"
#include "core/actions/configuration.h"
#include "core/actions/register_map_export.h"
#include "core/app/configurations.h"
#include "core/app/settings.h"
#include "core/app/text_util.h"
#include "core/channels/channel_view.h"
#include "core/channels/data_map.h"
#include "core/channels/process_data_view.h"
#include "core/channels/variable_view.h"
#include "core/comm/comm_params.h"
#include "core/image/image_report.h"
#include "core/iodd/catalog.h"
#include "core/iodd/iodd_model.h"
#include "core/lang/text_ids.h"
#include "core/lang/ui_texts.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

// The folder of an existing configuration, or the refusal a step gives without one.
std::optional<fs::path> configuration(Context& c, const std::string& name) {
  // A message from open_configuration does not by itself end the command. It is printed, and the
  // run goes on if the project became active; without an active project the hint about the list
  // follows and the caller gets nullopt, which the commands turn into kRefused.
  ActiveProject project;
  if (const auto said = open_configuration(c.paths, name, project)) {
    c.err << c.texts.render(*said) << '\n';
    if (!project.active()) {
      c.err << "No configuration named '" << name << "': cf52816-cli list shows them\n";
      return std::nullopt;
    }
  }
  return project.folder;
}

namespace {

// ---- JSON: one object per run, typed values, the field names of docs/json/.

std::string json_bool(bool b) { return b ? "true" : "false"; }
// The path is made absolute against the current folder and then tidied by text alone: "a/../b"
// becomes the absolute path of "b". Nothing has to exist on disk, and symbolic links are not
// followed.
std::string json_path(const fs::path& p) { return json_string(path_utf8(fs::absolute(p).lexically_normal())); }
// A stored number as a number; text that is not one stays text (the check says why).
std::string json_number_or_text(const std::string& text) {
  // The digits written come from the parsed value and not from the stored text, so the result is a
  // well-formed JSON number however the text spelled it.
  const auto n = parse_int32(text);
  return n ? std::to_string(*n) : json_string(text);
}
// Joins items that `each` has already turned into JSON. Nothing is escaped here, so a callback
// that returns plain text must go through json_string itself.
template <typename T, typename F>
std::string json_array(const std::vector<T>& items, F&& each) {
  std::string out = "[";
  // The separator goes in front of an item, so no comma trails: none for the first, a comma for
  // the rest. Two items give "[", two indented lines and "]" on its own line, while an empty list
  // stays "[]" on one line.
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ",\n    " : "\n    ") + each(items[i]);
  return out + (items.empty() ? "]" : "\n  ]");
}

// ---- What the mapping commands take: the channel editor's cells, one port at a time.

// The names of a field table, for help and messages.
template <typename Field, std::size_t N>
std::string field_names(const FieldName<Field> (&table)[N]) {
  // The table's names in table order, with ", " between them: two fields named a and b give "a,
  // b". The options functions show this as the help of FIELD=VALUE, so a field added to a table
  // appears there without further work.
  std::string out;
  for (const FieldName<Field>& f : table) out += (out.empty() ? "" : ", ") + std::string(f.name);
  return out;
}

// FIELD=VALUE pairs, each FIELD a name of `table` (in any case); a usage message naming
// them otherwise.
template <typename Field, std::size_t N>
std::optional<FieldValues<Field>> field_values(Context& c, const CommandArgs& a, const FieldName<Field> (&table)[N]) {
  // Pairs keep the order typed, and a field given twice stays in twice; the edit that receives
  // them decides what that means. No assignments give an empty list rather than nullopt, which
  // cmd_mode needs because its pins are optional.
  FieldValues<Field> out;
  for (const std::string& text : a.assignments) {
    // The first '=' ends the field name, so a value may hold more of them: "mnemonic=a=b" is the
    // field mnemonic with the value "a=b".
    const std::size_t eq = text.find('=');
    // Stays null both when the text has no '=' and when the name is not in the table, so the one
    // message below serves both cases.
    const FieldName<Field>* found = nullptr;
    for (const FieldName<Field>& f : table)
      if (eq != std::string::npos && equals_ignore_case(f.name, std::string_view(text).substr(0, eq))) found = &f;
    if (!found) {
      c.err << "Expected FIELD=VALUE with FIELD one of:";
      std::vector<std::string> names;
      for (const FieldName<Field>& f : table) {
        c.err << ' ' << f.name;
        names.emplace_back(f.name);
      }
      c.err << "; got '" << text << "'\n";
      // Without '=' eq is npos, and substr(0, npos) is the whole text. A bare word is therefore
      // still compared with the field names.
      say_closest(c.err, "field", text.substr(0, eq), names);
      return std::nullopt;
    }
    // The value is passed on as typed, and an empty one after '=' is kept as an empty string.
    // Checking it is left to the edit function, which knows the port.
    out.emplace_back(found->field, text.substr(eq + 1));
  }
  return out;
}

// What the mapping commands address on one port.
void show_port(Context& c, const ChannelSet& set, int ch) {
  // `ch` counts from 0, as the channel set does, while the user's port numbers count from 1; hence
  // the + 1 where it is printed.
  const TChannel_IOLink& p = set.channel(ch);
  const PortRow row = port_row(set, ch);
  c.out << "Port " << ch + 1 << ": mode " << p.Pin4Mode;
  if (!row.file.empty()) c.out << ", " << row.vendor << " - " << row.device << " (" << row.file << ")";
  c.out << "\n  pin: pin2-read=" << (p.ReadPin2 == "Y" ? "yes" : "no") << " pin2-position=" << p.Pin2_Pos
        << " pin2-bit=" << p.Pin2_Bit << " pin2-invert=" << (p.Pin2_Inv == "Y" ? "yes" : "no")
        << " pin4-position=" << p.Pin4_Pos << " pin4-bit=" << p.Pin4_Bit
        << " pin4-invert=" << (p.Pin4_Inv == "Y" ? "yes" : "no") << " timeout=" << p.TimeOut
        << "\n       pin2-input-type=\"" << p.Pin2_In_Type << "\" pin2-mnemonic=\"" << p.Pin2_Mne
        << "\" pin4-mnemonic=\"" << p.Pin4_Mne << "\"\n";
  // Without a decoded description the output ends after the mode and pin lines: no variants,
  // process data, variables or events. show_port_json differs here and still writes its arrays.
  if (!set.iodd(ch)) return;
  // ProcDataCondition counts from 0 and the printed number from 1. A stored 1 puts the star on
  // entry 2, and `variant NAME PORT 2` chooses that same entry, since cmd_variant takes the 1 off
  // again.
  const std::vector<std::string> entries = condition_entries(*set.iodd(ch));
  for (std::size_t i = 0; i < entries.size(); ++i)
    c.out << (i == 0 ? "  variant (process data condition):\n" : "") << "    " << i + 1
          << (static_cast<int>(i) == p.ProcDataCondition ? " * " : "   ") << entries[i] << '\n';
  for (const bool in : {true, false}) {
    // Rows are fetched for one direction at a time, and a side without rows prints no heading
    // either.
    const std::vector<ProcessDataRow> rows = process_data_rows(set, ch, in);
    if (rows.empty()) continue;
    c.out << "  pd " << (in ? "in" : "out") << ": #ROW ID:SUBINDEX name - position bit gradient offset\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ProcessDataRow& r = rows[i];
      // The number after '#' is the row's place in this listing, from 1, and can be typed as the
      // ITEM of pd. The order of process_data_rows is therefore part of what the user sees and
      // types.
      c.out << "    #" << i + 1 << ' ' << r.id << (r.subindex.empty() ? "" : ":" + r.subindex) << ' ' << r.name
            << " - position=" << r.position << " bit=" << r.bit << " gradient=" << r.gradient << " offset=" << r.offset
            << '\n';
    }
  }
  if (!p.Var_List.empty()) c.out << "  var: INDEX:SUBINDEX id name - enable value position bit\n";
  // The names come from a separate helper that must be reset to this port first. Its texts(i)
  // belongs to Var_List[i], so the loop below uses one index for both.
  VariableRows names;
  names.reset(set, ch);
  for (std::size_t i = 0; i < p.Var_List.size(); ++i) {
    const TVarObjValue& v = p.Var_List[i];
    const VariableTexts& t = names.texts(i);
    c.out << "    " << v.Index << (v.SubIndex.empty() ? "" : ":" + v.SubIndex) << ' ' << t.id << " \"" << t.name
          << "\" - enable=" << (v.Enable ? "yes" : "no") << " value=" << v.Value << " position=" << v.Position
          << " bit=" << v.Bit << '\n';
  }
  if (!p.Event_List.empty()) c.out << "  event: CODE name - enable timeout position bit mnemonic\n";
  for (const TEventObjValue& e : p.Event_List)
    c.out << "    " << e.RealCode << ' ' << shown_name(e) << " - enable=" << (e.Enable ? "yes" : "no")
          << " timeout=" << e.TimeOut << " position=" << e.Position << " bit=" << e.Bit << " mnemonic=" << e.Mnemonic
          << '\n';
}

// The same as JSON (docs/json/show-port.schema.json): stored numbers as numbers where
// they are whole numbers, texts as the file holds them.
void show_port_json(Context& c, const std::string& name, const ChannelSet& set, int ch) {
  // The object is written piece by piece, with the comma in front of each later key. A new key
  // must bring its own leading comma and go before the closing brace written with the events.
  const TChannel_IOLink& p = set.channel(ch);
  const PortRow row = port_row(set, ch);
  // Flags are stored as text: exactly "Y" is true, and anything else, an empty text included,
  // becomes false.
  const auto yes = [](const std::string& flag) { return json_bool(flag == "Y"); };
  c.out << "{\n  \"configuration\": " << json_string(name) << ",\n  \"port\": " << ch + 1
        << ",\n  \"mode\": " << json_string(p.Pin4Mode) << ",\n  \"device\": ";
  // No file name means no device, written as null. A bound file whose description is not loaded
  // still gives an object, with "readable" false, so a reader can tell the two apart.
  if (row.file.empty())
    c.out << "null";
  else
    c.out << "{\"file\": " << json_string(row.file) << ", \"vendor\": " << json_string(row.vendor)
          << ", \"device\": " << json_string(row.device) << ", \"readable\": " << json_bool(set.iodd(ch) != nullptr)
          << "}";
  c.out << ",\n  \"pins\": {\"pin2_read\": " << yes(p.ReadPin2)
        << ", \"pin2_position\": " << json_number_or_text(p.Pin2_Pos)
        << ", \"pin2_bit\": " << json_number_or_text(p.Pin2_Bit) << ", \"pin2_invert\": " << yes(p.Pin2_Inv)
        << ", \"pin2_input_type\": " << json_string(p.Pin2_In_Type)
        << ", \"pin2_mnemonic\": " << json_string(p.Pin2_Mne)
        << ", \"pin4_position\": " << json_number_or_text(p.Pin4_Pos)
        << ", \"pin4_bit\": " << json_number_or_text(p.Pin4_Bit) << ", \"pin4_invert\": " << yes(p.Pin4_Inv)
        << ", \"pin4_mnemonic\": " << json_string(p.Pin4_Mne) << ", \"timeout\": " << json_number_or_text(p.TimeOut)
        << "}";
  // May be null, for a port without a device or with a file that could not be used. The variants
  // and process data below then become empty arrays, so their keys are present either way.
  const TIODD* d = set.iodd(ch);
  std::vector<std::string> variants;
  if (d) {
    const std::vector<std::string> entries = condition_entries(*d);
    for (std::size_t i = 0; i < entries.size(); ++i)
      variants.push_back("{\"number\": " + std::to_string(i + 1) + ", \"text\": " + json_string(entries[i]) +
                         ", \"chosen\": " + json_bool(static_cast<int>(i) == p.ProcDataCondition) + "}");
  }
  // The entries are finished JSON objects by now, so the callback hands them on unchanged. Passing
  // them through json_string would turn the objects into quoted text.
  c.out << ",\n  \"variants\": " << json_array(variants, [](const std::string& v) { return v; });
  for (const bool in : {true, false}) {
    // process_data_rows is called only with a description at hand; the empty vector stands in for
    // it otherwise.
    const std::vector<ProcessDataRow> rows = d ? process_data_rows(set, ch, in) : std::vector<ProcessDataRow>{};
    std::vector<std::string> items;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ProcessDataRow& r = rows[i];
      items.push_back("{\"row\": " + std::to_string(i + 1) + ", \"id\": " + json_string(r.id) +
                      ", \"subindex\": " + json_string(r.subindex) + ", \"name\": " + json_string(r.name) +
                      ", \"position\": " + json_number_or_text(r.position) +
                      ", \"bit\": " + json_number_or_text(r.bit) + ", \"gradient\": " + json_string(r.gradient) +
                      ", \"offset\": " + json_number_or_text(r.offset) + "}");
    }
    c.out << ",\n  \"" << (in ? "process_data_in" : "process_data_out")
          << "\": " << json_array(items, [](const std::string& v) { return v; });
  }
  VariableRows names;
  // As in show_port, the reset must come before texts(i), and the index is shared with Var_List.
  names.reset(set, ch);
  std::vector<std::string> variables;
  for (std::size_t i = 0; i < p.Var_List.size(); ++i) {
    const TVarObjValue& v = p.Var_List[i];
    const VariableTexts& t = names.texts(i);
    variables.push_back("{\"index\": " + json_number_or_text(v.Index) + ", \"subindex\": " + json_string(v.SubIndex) +
                        ", \"id\": " + json_string(t.id) + ", \"name\": " + json_string(t.name) +
                        ", \"enable\": " + json_bool(v.Enable) + ", \"on_command\": " + json_bool(v.On_CMD) +
                        ", \"on_change\": " + json_bool(v.On_Change) + ", \"on_timer\": " + json_bool(v.On_Timer) +
                        ", \"value\": " + json_string(v.Value) + ", \"time\": " + json_string(v.Time) +
                        ", \"position\": " + json_string(v.Position) + ", \"bit\": " + json_string(v.Bit) +
                        ", \"read_position\": " + json_string(v.ReadPos) + ", \"read_bit\": " + json_string(v.ReadBit) +
                        ", \"read_time\": " + json_string(v.ReadTime) + "}");
  }
  c.out << ",\n  \"variables\": " << json_array(variables, [](const std::string& v) { return v; });
  std::vector<std::string> events;
  for (const TEventObjValue& e : p.Event_List)
    events.push_back("{\"code\": " + std::to_string(e.RealCode) + ", \"name\": " + json_string(shown_name(e)) +
                     ", \"enable\": " + json_bool(e.Enable) + ", \"timeout\": " + json_number_or_text(e.TimeOut) +
                     ", \"position\": " + json_number_or_text(e.Position) + ", \"bit\": " + json_number_or_text(e.Bit) +
                     ", \"mnemonic\": " + json_string(e.Mnemonic) + "}");
  c.out << ",\n  \"events\": " << json_array(events, [](const std::string& v) { return v; }) << "\n}\n";
}

// ---- The commands

int cmd_new(Context& c, const CommandArgs& a) {
  // new_configuration fills this in, but the command needs only the refusal: the folder in the
  // message is worked out again from the name.
  ActiveProject project;
  if (const auto refusal = new_configuration(c.paths, a.name, project)) return c.refuse(*refusal);
  c.say(ui::kCliCreated, {a.name, path_utf8(c.paths.configuration_folder(a.name))});
  return 0;
}

// An empty list is no failure: the status is 0, standard output stays empty in the text form, and
// the hint goes to standard error, where it cannot be mistaken for a name by a script reading the
// lines.
int cmd_list(Context& c, const CommandArgs& a) {
  const std::vector<std::string> names = list_configurations(c.paths);
  if (a.json) {
    c.out << "{\n  \"projects\": " << json_path(c.paths.projects()) << ",\n  \"configurations\": "
          << json_array(names,
                        [&](const std::string& n) {
                          // Each name becomes an object with its folder, so that a caller need not
                          // know how folders are derived from names.
                          return "{\"name\": " + json_string(n) +
                                 ", \"folder\": " + json_path(c.paths.configuration_folder(n)) + "}";
                        })
          << "\n}\n";
    return 0;
  }
  for (const std::string& name : names) c.out << name << '\n';
  if (names.empty())
    c.err << "No configurations yet in " << path_utf8(c.paths.projects()) << ": cf52816-cli new NAME makes one\n";
  return 0;
}

// Two commands in one. With PORT it reads the channels and prints that port; without it, it reads
// the communication file and prints the parameters. The text form of the parameters is
// ELEMENT=VALUE, the form that set takes.
int cmd_show(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  if (!a.port.empty()) {
    // The channels are read before PORT is looked at, because the highest port, Num_Channels,
    // depends on the device variant of this configuration.
    std::unique_ptr<ChannelSet> set;
    if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
    const auto port = parse_int32(a.port);
    // The test for a parsed number comes first, so *port is not touched when the text was no
    // number. Below, the port goes on as an index from 0.
    if (!port || *port < 1 || *port > set->Num_Channels) {
      c.err << "PORT must be from 1 to " << set->Num_Channels << " for this device variant\n";
      return kUsage;
    }
    if (a.json)
      show_port_json(c, a.name, *set, *port - 1);
    else
      show_port(c, *set, *port - 1);
    return 0;
  }
  CommunicationFile f;
  if (const auto refusal = open_communication(*folder, kWait, f)) return c.refuse(*refusal);
  if (a.json) {
    c.out << "{\n  \"configuration\": " << json_string(a.name) << ",\n  \"folder\": " << json_path(*folder)
          << ",\n  \"parameters\": {";
    // The loop index is cast to the Comm enumeration, and the same index picks the value. The
    // enumerators must therefore run from 0 without gaps, in the order of f.values.values.
    for (int i = 0; i < kCommCount; ++i) {
      const Comm field = static_cast<Comm>(i);
      const std::string& value = f.values.values[static_cast<std::size_t>(i)];
      c.out << (i ? "," : "") << "\n    " << json_string(comm_element(field)) << ": ";
      // This test must stay ahead of the others. Without --show-secrets the password gives just
      // whether it is set and its length; with it, control falls through to the branch that writes
      // a string.
      if (field == Comm::WebServer_Password && !a.show_secrets)
        c.out << "{\"set\": " << json_bool(!value.empty()) << ", \"characters\": " << utf16_length(value) << "}";
      else if (comm_is_flag(field))
        c.out << json_bool(value == "1");
      else if (comm_field(field).kind == CommKind::Variant || field == Comm::Eth_Conn_Device_Name ||
               field == Comm::WebServer_Username || field == Comm::WebServer_Password)
        c.out << json_string(value);
      else
        c.out << json_number_or_text(value);
    }
    // "saved" says whether the communication file held bytes. When it is false, the values above
    // are not from a saved file; the text form gives a notice for that case instead.
    c.out << "\n  },\n  \"saved\": " << json_bool(f.bytes.has_value()) << "\n}\n";
    return 0;
  }
  for (int i = 0; i < kCommCount; ++i) {
    // An empty password is printed as empty even without --show-secrets, so "not set" can be seen;
    // a set one shows only its length.
    const std::string& value = f.values.values[static_cast<std::size_t>(i)];
    c.out << comm_element(static_cast<Comm>(i)) << '=';
    // A secret is not for the screen or a log unless asked for.
    if (static_cast<Comm>(i) == Comm::WebServer_Password && !a.show_secrets && !value.empty())
      c.out << "(set, " << utf16_length(value) << " characters)";
    else
      c.out << value;
    c.out << '\n';
  }
  // The values above are the editor's; without a saved file the images carry others.
  if (const auto notice = unsaved_communication(*folder)) c.out << c.texts.render(*notice) << '\n';
  // The notice about an unsaved file does not change the status: showing the values has still
  // succeeded.
  return 0;
}

// What set takes, for its help and for a name it does not know: names wrapped as a terminal shows them.
std::string settable_elements() {
  // Builds the help text by hand because it is used twice: as the footer of set's --help and on
  // standard error when a name resembles no known element.
  std::string s = "Elements (in any case):";
  // Holds the length of the line being built, so that `add` can tell when the next word would pass
  // 90 characters. It starts at the length of the heading, since the first words follow on the
  // same line.
  std::size_t line = s.size();
  // Puts a blank and a word on the line, or starts a new one first. At length 85 a word of 6 would
  // reach 85 + 1 + 6 = 92, over 90, so a break and one blank go in; the length restarts at 1 and
  // ends at 1 + 1 + 6 = 8, with the word indented by two.
  const auto add = [&](const std::string& word) {
    if (line + 1 + word.size() > 90) {
      s += "\n ";
      line = 1;
    }
    s += " " + word;
    line += 1 + word.size();
  };
  for (int i = 0; i < kCommCount; ++i) add(comm_element(static_cast<Comm>(i)));
  s += "\nA whole address at once, as A.B.C.D:";
  // Pretends that the line is full, so the first address row is forced onto a new line under its
  // heading.
  line = 90;
  for (const std::string& row : comm_address_rows()) add(row);
  return s;
}

// Splits the pairs, then hands the whole list to one set_communication call. The syntax is checked
// for every pair before the configuration is opened, so a malformed pair anywhere in the list ends
// the command with kUsage and nothing set.
int cmd_set(Context& c, const CommandArgs& a) {
  std::vector<std::pair<std::string, std::string>> assignments;
  for (const std::string& text : a.assignments) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
      c.err << "Expected ELEMENT=VALUE, got '" << text << "'\n";
      return kUsage;
    }
    // Split at the first '=', so the value may contain others; "NAME=" gives an empty value.
    assignments.emplace_back(text.substr(0, eq), text.substr(eq + 1));
  }
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  if (const auto refusal = set_communication(*folder, assignments, kWait)) {
    // The status that refuse returns is dropped here, because hints for two kinds of refusal may
    // follow the message; the function then returns kRefused itself.
    c.refuse(*refusal);
    if (refusal->index == ui::kCommUnknownElement) {
      // The candidates are the same two groups that settable_elements lists: the rows for a whole
      // address and the single elements. A name accepted by set but missing here would not be
      // suggested.
      std::vector<std::string> elements = comm_address_rows();
      for (int i = 0; i < kCommCount; ++i) elements.emplace_back(comm_element(static_cast<Comm>(i)));
      // Relies on the message's first argument being the typed name as a string: `at` throws if
      // there is no argument, and std::get throws if it holds another type. A change to the
      // kCommUnknownElement message must keep that.
      const std::string typed = std::get<std::string>(refusal->args.at(0));
      // With nothing close, the full list is shown; with a near name, just the suggestion, so that
      // the one useful line is not buried.
      if (closest(typed, elements).empty())
        c.err << settable_elements() << '\n';
      else
        say_closest(c.err, "element", typed, elements);
    }
    if (refusal->index == ui::kCommUnknownVariant) {
      c.err << "The device variants:";
      for (const std::string& v : device_variants()) c.err << ' ' << v;
      c.err << '\n';
    }
    return kRefused;
  }
  // Collects the element names as typed, joined with ", ", for the message. The values are left
  // out of it, so a password just set does not appear on the screen.
  std::string names;
  for (const auto& [element, value] : assignments) names += (names.empty() ? "" : ", ") + element;
  c.say(ui::kCliSaved, {path_utf8(AppPaths::par_gen_file(*folder)), names});
  return 0;
}

// Works on a file alone, with no configuration. The folder of the standard definitions has to be
// in place before Decode_IODD runs; an empty option means the one of the program folder.
int cmd_iodd(Context& c, const CommandArgs& a) {
  TIODD iodd;
  iodd.StandardDef_Path = a.standard_dir.empty() ? c.paths.iolink_stadef() : utf8_path(a.standard_dir);
  const LoadStatus decoded = iodd.Decode_IODD(utf8_path(a.file), false);
  // A missing file is told apart from one that fails to decode, so the user sees the name as typed
  // instead of a decoder message. Both end with kRefused.
  if (decoded.is_missing()) {
    c.err << "No such file: " << a.file << '\n';
    return kRefused;
  }
  if (!decoded) {
    c.err << decoded.what() << '\n';
    return kRefused;
  }
  describe_iodd(iodd, c.out);
  return 0;
}

// The port a command names, from 0; none (and said) when it is no port of this variant.
std::optional<int> port_index(Context& c, const CommandArgs& a, const ChannelSet& set) {
  // Decimal only: "0x1" or " 1" is not a port.
  const auto port = parse_int32(a.port);
  // A text that does not parse is caught before *port is read. With 8 channels, "8" gives 7, while
  // "0" and "9" give the message and nullopt.
  if (!port || *port < 1 || *port > set.Num_Channels) {
    c.err << "PORT must be from 1 to " << set.Num_Channels << " for this device variant\n";
    return std::nullopt;
  }
  return *port - 1;
}

// An item the port does not have: the user is pointed to the list of them.
bool names_missing_item(const Message& m) {
  // These four texts get an extra line in edit_port that names the show command. A new "no such
  // item" text must be added here to get that line and the usage status.
  return m.index == ui::kNoProcessDataItem || m.index == ui::kNoProcessDataRow || m.index == ui::kNoVariableItem ||
         m.index == ui::kNoEventItem;
}

// An edit that names what the port does not have or take now: a usage error, as a
// command line counts them, not a refusal of the check.
bool asks_what_is_not_there(const Message& m) {
  // Texts listed here change the exit status from a refusal to kUsage. Scripts may tell the two
  // apart, so adding or removing one alters the command line's behaviour, not just its wording.
  static constexpr int kUsageTexts[] = {ui::kSwitchValue,     ui::kVariableHasItems,  ui::kPinFieldNotTaken,
                                        ui::kNoVariantChoice, ui::kVariantNotOffered, ui::kNothingToPlace,
                                        ui::kUnknownPortMode};
  return names_missing_item(m) ||
         std::find(std::begin(kUsageTexts), std::end(kUsageTexts), m.index) != std::end(kUsageTexts);
}

// One edit of one port in one step; text `done` says what was done, with the port and the
// configuration before `what` and the file after it. Items that moved follow, since the
// PLC program reads them at their new addresses.
int edit_port(Context& c, const CommandArgs& a, int done, std::vector<MessageArg> what,
              const std::function<ChannelEdit(ChannelSet&, int channel)>& edit) {
  // The folder is resolved first, then edit_channels runs the callback on the channel set.
  // Everything after that only reports: the refusal if there is one, otherwise what was done,
  // where items were placed and which of them moved.
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  // Set from inside the callback, because the port can be checked only once the channel set is
  // read. It outlives the callback so that the messages below can name the port.
  int channel = -1;
  const ChannelEdit e = edit_channels(c.paths, *folder, kWait, c.prompts(), [&](ChannelSet& set) {
    const auto port = port_index(c, a, set);
    // port_index has already told the user what is wrong, so the step is declined with an empty
    // edit and `edit` is not called.
    if (!port) return ChannelEdit{Outcome::declined(), {}, {}, {}};
    channel = *port;
    return edit(set, channel);
  });
  // Must come before finish: these reasons count as usage errors and may add the hint about show,
  // while other outcomes take their status from finish.
  if (e.outcome.reason && asks_what_is_not_there(*e.outcome.reason)) {
    c.refuse(*e.outcome.reason);
    if (names_missing_item(*e.outcome.reason))
      c.err << "cf52816-cli show \"" << a.name << "\" " << channel + 1 << " lists them\n";
    return kUsage;
  }
  // A status other than 0 ends the command here, so the success messages below are reached only
  // after a finished edit.
  if (const int status = c.finish(e.outcome, kUsage)) return status;
  std::vector<MessageArg> args{std::int64_t{channel + 1}, a.name};
  args.insert(args.end(), what.begin(), what.end());
  args.emplace_back(path_utf8(AppPaths::set_access_file(*folder)));
  c.say(done, std::move(args));
  if (const auto placed = placed_message(e)) c.out << c.texts.render(*placed) << '\n';
  if (const auto moved = moves_message(e)) c.out << c.texts.render(*moved) << '\n';
  return 0;
}

// The catalog file a user means: its whole name, a unique start of it, or what the
// catalog's filter finds for it ("demo ps200"); case does not count. None (and the
// candidates said) when it names several; the text itself when it names none.
std::optional<std::string> catalog_choice(Context& c, const std::string& text) {
  // Keeps just the file name, so a path completed by the shell, such as IODD_Catalog/Demo.xml,
  // means the same as Demo.xml.
  const std::string wanted = path_utf8(utf8_path(text).filename());
  // The listing comes from the catalog's index: only files changed since are read.
  const std::vector<CatalogEntry> entries = list_catalog(c.paths);
  // An exact name wins before starts are tried. Otherwise a file whose name is also the start of a
  // longer one could not be chosen, as both would match below. This comparison does respect case.
  for (const CatalogEntry& e : entries)
    if (e.file == wanted) return e.file;
  // Filled first by names that start with the text and, only if there are none, by the word
  // search. Matches of the two kinds are not mixed, so a start that fits one file is not made
  // ambiguous by a word hit elsewhere.
  std::vector<std::string> found;
  for (const CatalogEntry& e : entries)
    if (e.file.size() >= wanted.size() && equals_ignore_case(std::string_view(e.file).substr(0, wanted.size()), wanted))
      found.push_back(e.file);
  if (found.empty()) {
    // The search takes the text as words over a catalog entry. Entries with a problem are passed
    // over, so an unreadable description can be reached by its name but not by this search.
    const CatalogSearch search(wanted);
    for (const CatalogEntry& e : entries)
      if (!search.empty() && e.problem.empty() && search.matches(e)) found.push_back(e.file);
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) return wanted;  // binding it says the catalog has no such file
  // The candidates are listed in full, so that one can be copied into the next command. The
  // nullopt makes cmd_bind stop with kRefused.
  c.err << "'" << text << "' matches " << found.size() << " catalog files; name one of them:\n";
  for (const std::string& n : found) c.err << "  " << n << '\n';
  return std::nullopt;
}

// The file is settled before edit_port opens the configuration, so an ambiguous name ends the
// command without touching it.
int cmd_bind(Context& c, const CommandArgs& a) {
  const auto file = catalog_choice(c, a.catalog_file);
  if (!file) return kRefused;
  return edit_port(c, a, ui::kCliBound, {*file}, [&](ChannelSet& set, int ch) { return bind_device(set, ch, *file); });
}

// The empty list means that the message names just the port, the configuration and the file.
int cmd_unbind(Context& c, const CommandArgs& a) {
  return edit_port(c, a, ui::kCliUnbound, {}, [](ChannelSet& set, int ch) { return unbind_device(set, ch); });
}

// Like the other field commands, it parses the pairs before the configuration is opened, so a
// misspelt field leaves it untouched and returns kUsage.
int cmd_pd(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kProcessDataFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliProcessDataChanged, {a.side, a.item}, [&](ChannelSet& set, int ch) {
    // `side` is known to be "in" or "out", because the option table accepts nothing else; a third
    // value would be taken as "out" here.
    return edit_process_data_item(set, ch, a.side == "in", a.item, *values);
  });
}

// The item text, such as "66:1", is handed to edit_variable unparsed. What counts as an item is
// decided there, against the variables of this port.
int cmd_var(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kVariableFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliVariableChanged, {a.item},
                   [&](ChannelSet& set, int ch) { return edit_variable(set, ch, a.item, *values); });
}

// The event code stays text as well, so a code the port does not have comes back as a message of
// edit_event and not as a parse error here.
int cmd_event(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kEventFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliEventChanged, {a.item},
                   [&](ChannelSet& set, int ch) { return edit_event(set, ch, a.item, *values); });
}

// Shares kPinFields with cmd_mode, so a pin field added to that table is taken by both commands.
int cmd_pin(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kPinFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliPinsChanged, {}, [&](ChannelSet& set, int ch) { return edit_pins(set, ch, *values); });
}

// The pins a digital mode needs come in the same step, so the check sees them set.
int cmd_mode(Context& c, const CommandArgs& a) {
  const auto values = field_values(c, a, kPinFields);
  if (!values) return kUsage;
  return edit_port(c, a, ui::kCliModeChanged, {a.mode},
                   [&](ChannelSet& set, int ch) { return set_port_mode(set, ch, a.mode, *values); });
}

int cmd_variant(Context& c, const CommandArgs& a) {
  return edit_port(c, a, ui::kCliConditionChanged, {a.item}, [&](ChannelSet& set, int ch) {
    // Turns the number shown by show into an index from 0: "2" gives 1. Text that is no number
    // gives -1, as "0" does, and choose_variant is left to answer for an index outside its list.
    const auto n = parse_int32(a.item);
    return choose_variant(set, ch, n ? *n - 1 : -1);
  });
}

// Without PORT, every port from the first.
int cmd_place(Context& c, const CommandArgs& a) {
  // The arguments arrive as const, so a copy carries the default port. With "1" filled in,
  // edit_port needs no special case for a missing PORT.
  CommandArgs all = a;
  if (all.port.empty()) all.port = "1";
  return edit_port(c, all, ui::kCliPlaced, {}, [](ChannelSet& set, int ch) { return place_ports(set, ch); });
}

// Reads the channels and checks them without saving anything. The status depends on errors alone:
// warnings are printed, yet a run with nothing worse returns 0, in both output forms.
int cmd_check(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  std::unique_ptr<ChannelSet> set;
  if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
  const std::vector<Message> check = check_channels(*set);
  if (a.json) {
    c.out << "{\n  \"configuration\": " << json_string(a.name) << ",\n  \"passed\": " << json_bool(!has_error(check))
          << ",\n  \"messages\": "
          << json_array(check,
                        [&](const Message& m) {
                          // The std::string at the front is needed: two character pointers cannot
                          // be joined with +, so the expression has to start from a string.
                          return std::string("{\"severity\": ") +
                                 (m.severity == Severity::Error ? "\"error\"" : "\"warning\"") +
                                 ", \"text_id\": " + std::to_string(m.index) +
                                 ", \"text\": " + json_string(c.texts.render(m)) + "}";
                        })
          << "\n}\n";
    return has_error(check) ? kRefused : 0;
  }
  // Messages go to standard error in the text form, so standard output holds just the line saying
  // that the check passed. In the JSON form they are part of the answer itself.
  for (const Message& m : check) c.err << c.texts.render(m) << '\n';
  if (has_error(check)) return kRefused;
  c.say(ui::kCliCheckPassed, {a.name});
  return 0;
}

// Where an item lies: "10.0" for one bit, "11.0-12.7" for whole bytes.
std::string place(const MapItem& m) {
  // Byte and bit are both written as they count in the data area, from 0.
  std::string s = std::to_string(m.byte) + "." + std::to_string(m.bit);
  // A size of 0 bytes stands for a single bit, which has no end to show.
  if (m.bytes == 0) return s;
  // The number of the last bit, counted from the start of the area. For two bytes at 11.0 it is 88
  // + 0 + 16 - 1 = 103; 103 / 8 = 12 and 103 % 8 = 7, which gives "11.0-12.7".
  const std::int64_t last = m.byte * 8 + m.bit + m.bytes * 8 - 1;
  return s + "-" + std::to_string(last / 8) + "." + std::to_string(last % 8);
}

// Prints the map in either form, and returns kRefused as soon as there is one overlap. A script
// can rely on the status without reading the output.
int cmd_map(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  std::unique_ptr<ChannelSet> set;
  if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
  const DataMap map = build_data_map(*set);
  const auto area_name = [](DataArea area) { return area == DataArea::Input ? "\"input\"" : "\"output\""; };
  if (a.json) {
    // Indexed by the numeric value of an item's kind, so the order must follow that enumeration,
    // and a kind added there needs its name at the same place here.
    static constexpr const char* kKinds[] = {"process data", "pin 2",         "pin 4",
                                             "event",        "variable read", "variable write"};
    c.out << "{\n  \"configuration\": " << json_string(a.name) << ",\n  \"items\": "
          << json_array(map.items,
                        [&](const MapItem& m) {
                          return std::string("{\"area\": ") + area_name(m.area) +
                                 ", \"port\": " + std::to_string(m.channel + 1) + ", \"kind\": \"" +
                                 kKinds[static_cast<int>(m.kind)] + "\", \"id\": " + json_string(m.id) +
                                 ", \"subindex\": " + json_string(m.subindex) + ", \"name\": " + json_string(m.name) +
                                 ", \"byte\": " + std::to_string(m.byte) + ", \"bit\": " + std::to_string(m.bit) +
                                 ", \"bytes\": " + std::to_string(m.bytes) + ", \"active\": " + json_bool(m.active) +
                                 "}";
                        })
          << ",\n  \"overlaps\": "
          << json_array(map.overlaps,
                        [&](const MapOverlap& o) {
                          return std::string("{\"area\": ") + area_name(o.area) +
                                 ", \"byte\": " + std::to_string(o.byte) + ", \"bit\": " + std::to_string(o.bit) +
                                 ", \"items\": [" + std::to_string(o.first) + ", " + std::to_string(o.second) + "]}";
                        })
          << "\n}\n";
    return map.overlaps.empty() ? 0 : kRefused;
  }
  for (const DataArea area : {DataArea::Input, DataArea::Output}) {
    c.out << (area == DataArea::Input ? "Input area" : "Output area") << " (byte.bit)\n";
    // Pointers into map.items, which stays unchanged while they are used, so the items can be
    // sorted per area without copying them.
    std::vector<const MapItem*> items;
    for (const MapItem& m : map.items)
      if (m.area == area) items.push_back(&m);
    // Sorts by the first bit: 10.3 is 83 and comes before 11.0, which is 88. The sort is stable,
    // so items that start at the same bit keep the order of the map.
    std::stable_sort(items.begin(), items.end(),
                     [](const MapItem* x, const MapItem* y) { return x->byte * 8 + x->bit < y->byte * 8 + y->bit; });
    for (const MapItem* m : items) {
      // The place is filled up with blanks to 14 characters so that the descriptions line up:
      // "11.0-12.7" has 9 and gets 5 more. The max keeps a longer place whole, as a plain resize
      // to 14 would cut it.
      std::string where = place(*m);
      where.resize(std::max<std::size_t>(where.size(), 14), ' ');
      c.out << "  " << where << c.texts.render(describe(*m)) << '\n';
    }
  }
  if (map.overlaps.empty()) {
    c.say(ui::kCliNoOverlaps, {});
    return 0;
  }
  c.out << "Overlaps:";
  // The overlaps travel as one list argument of a plain text. With `before` set to a line break
  // and two blanks, each of them is shown on its own line under the heading.
  MessageList lines = overlap_lines(map);
  lines.before = "\n  ";
  c.out << c.texts.render(Message{ui::kPlainText, {std::move(lines)}}) << '\n';
  return kRefused;
}

// Shared by build and update, so both name the two images and their sizes in the same words. It
// must run after the refusal has been ruled out, since the sizes belong to a finished build.
void print_built(Context& c, const fs::path& folder, const BuildResult& b) {
  c.say(ui::kCliBuilt, {path_utf8(folder / "bin" / "bank1.bin"), static_cast<std::int64_t>(b.bank1_bytes),
                        path_utf8(folder / "bin" / "bank2.bin"), static_cast<std::int64_t>(b.bank2_bytes)});
}

int cmd_build(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  // A refusal ends the command before anything is said about images. A notice goes to standard
  // error and leaves the status at 0.
  const BuildResult b = build_configuration(c.paths, *folder, kWait);
  if (b.refusal) return c.refuse(*b.refusal);
  if (b.notice) c.err << c.texts.render(*b.notice) << '\n';
  print_built(c, *folder, b);
  return 0;
}

// A gateway that does not answer: what to look at, not only that it was not found.
int refuse_unanswered(Context& c, const Message& m) {
  // The status that refuse returns is not used; callers get kRefused in any case.
  c.refuse(m);  // a gateway that does not answer is named, with what to look at
  return kRefused;
}

int cmd_ping(Context& c, const CommandArgs& a) {
  // A message means that the ping failed; without one, `host` is read straight away. PingOutcome
  // must therefore hold one of the two.
  const PingOutcome r = ping_gateway(a.address, UpdateServices{});
  if (r.message) return refuse_unanswered(c, *r.message);
  c.say(ui::kCliAnswered, {*r.host});
  return 0;
}

// Runs the build, the ping and the updater through one update_configuration call, then reports in
// that order: a refused build first, the images, a failed run, and last how the updater ended.
int cmd_update(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  // The option table admits three words, so what remains after the two tests is "all", which is
  // also the default.
  const UpdateOption chosen = a.update_option == "firmware"        ? UpdateOption::Firmware
                              : a.update_option == "configuration" ? UpdateOption::Configuration
                                                                   : UpdateOption::FirmwareAndConfiguration;
  // The flag on the command line is negative and the job's is positive, hence the '!': without
  // --no-read-back the job reads back.
  const UpdateJob job{address_parts(a.address), chosen, !a.no_read_back};
  // Two copies on purpose: `read` keeps what the file held, and `settings` goes into the update.
  // save_changed_settings gets both, so it can tell what the run changed.
  Conf_Settings read = read_settings(c.paths.settings_file());
  Conf_Settings settings = read;
  UpdateMemory memory;  // kept per command, as the dialog keeps it only while it runs
  UpdateServices services;
  const UpdateResult r = update_configuration(c.paths, *folder, job, settings, memory, services, kWait);
  // If the build was refused there is nothing to report about images or a run, so this has to come
  // before print_built.
  if (r.build.refusal) return c.refuse(*r.build.refusal);
  if (r.build.notice) c.err << c.texts.render(*r.build.notice) << '\n';
  print_built(c, *folder, r.build);
  // Settings are saved only when the gateway answered, and before a failure of the run is
  // reported, so that a later problem does not lose them. A failure to save is said but does not
  // change the status.
  if (r.run.ping.answered) {
    if (const auto failure = save_changed_settings(c.paths.settings_file(), read, settings)) c.refuse(*failure);
  }
  if (r.run.message) return refuse_unanswered(c, *r.run.message);
  // A timeout here means that the wait ended while the updater was still going. That is no
  // failure: the user is told that it runs on, and the status is 0 either way.
  if (r.run.updater.result == StartResult::TimedOut)
    c.say(ui::kCliUpdaterRunning, {path_utf8(c.paths.updater())});
  else
    c.say(ui::kCliUpdaterEnded, {path_utf8(c.paths.updater())});
  return 0;
}

int cmd_export(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  std::unique_ptr<ChannelSet> set;
  if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
  // Anything other than the two named formats is csv, and anything other than "low-first" is
  // high-first, which matches the defaults in CommandArgs. An empty separator falls back to ',',
  // since element 0 of an empty string would be a null character.
  RegisterMapRequest request{a.format == "html"   ? RegisterMapFormat::Html
                             : a.format == "json" ? RegisterMapFormat::Json
                                                  : RegisterMapFormat::Csv,
                             a.byte_order == "low-first" ? ByteOrder::LowFirst : ByteOrder::HighFirst,
                             a.separator.empty() ? ',' : a.separator[0]};
  request.primary_device_texts = a.device_language == "primary";
  // Without -o the map goes to file_out and not to c.out, because c.out alters text for the
  // terminal and the bytes of a file must arrive as they are. No message is added either, so the
  // output can be redirected.
  if (a.output.empty()) {
    std::string text;
    if (const auto refusal = register_map_text(c.paths, *set, request, text)) return c.refuse(*refusal);
    c.file_out << text;
    return 0;
  }
  if (const auto failure = export_register_map(c.paths, *set, request, utf8_path(a.output))) return c.refuse(*failure);
  c.say(ui::kCliRegisterMapWritten, {a.name, path_utf8(fs::absolute(utf8_path(a.output)).lexically_normal())});
  return 0;
}

// A file, or a configuration's name: then both of its images, bank 1 first.
int cmd_inspect(Context& c, const CommandArgs& a) {
  // The calls that take it report a failure as "false" instead of throwing, so an odd path falls
  // through to inspect_image_file, which reports it as a problem.
  std::error_code ec;
  const fs::path given = utf8_path(a.file);
  // An existing file wins over a configuration of the same name. The configuration is tried only
  // when nothing exists at the given path.
  if (!fs::exists(given, ec) && fs::is_directory(c.paths.configuration_folder(a.file), ec)) {
    const fs::path bin = c.paths.configuration_folder(a.file) / "bin";
    // Gathers the result of both banks, so a fault in bank 1 does not keep bank 2 from being
    // shown; the status is settled after the loop.
    bool consistent = true;
    if (a.json)
      c.out << "{\n\"configuration\": " << json_string(a.file) << ",\n\"folder\": " << json_path(bin.parent_path());
    for (const char* bank : {"bank1", "bank2"}) {
      const fs::path file = bin / (std::string(bank) + ".bin");
      // The JSON object is opened before the loop with two keys, so each bank can begin with a
      // comma. The text form puts the full path above each report instead.
      const ImageReport r = inspect_image_file(file);
      consistent = consistent && r.problems.empty();
      if (a.json) {
        // Relies on report_json ending in exactly one line break. If that changed, pop_back would
        // cut off the closing brace.
        std::string report = report_json(r);
        report.pop_back();  // its closing line break: the object goes on
        c.out << ",\n\"" << bank << "\": " << report;
      } else
        c.out << "== " << path_utf8(fs::absolute(file).lexically_normal()) << '\n' << report_text(r);
    }
    if (a.json) c.out << "}\n";
    return consistent ? 0 : kRefused;
  }
  const ImageReport r = inspect_image_file(given);
  c.out << (a.json ? report_json(r) : report_text(r));
  // The report is printed in either case, so with status kRefused the problems are part of what
  // was printed.
  return r.problems.empty() ? 0 : kRefused;
}

// Reads both images first and prints the problems of both, so a user with two bad files sees both
// reasons before the first refusal.
int cmd_diff(Context& c, const CommandArgs& a) {
  const ImageReport ra = inspect_image_file(utf8_path(a.file));
  const ImageReport rb = inspect_image_file(utf8_path(a.second_file));
  for (const ImageReport* r : {&ra, &rb})
    for (const std::string& p : r->problems) c.err << "PROBLEM: " << p << '\n';
  // A file that could not be read has no kind: the problem above says why.
  for (const auto& [report, file] : {std::pair{&ra, &a.file}, {&rb, &a.second_file}})
    if (report->kind.empty()) {
      c.err << "Cannot compare " << *file << ": it is no image that can be read (the problem above says why)\n";
      return kRefused;
    }
  // A bank 1 and a bank 2 share no field: every line would differ.
  if (ra.kind != rb.kind) {
    c.err << "Cannot compare a " << ra.kind << " image with a " << rb.kind << " image: " << a.file << " and "
          << a.second_file << " hold different banks\n";
    return kRefused;
  }
  // No lines means that no field differs. The JSON form takes its differences from a separate
  // function, but "identical" comes from this list.
  const std::vector<std::string> lines = diff_reports(ra, rb);
  if (a.json) {
    // Problems of A come first, then those of B, in one array; the text form has already printed
    // them to standard error above.
    std::vector<std::string> problems = ra.problems;
    problems.insert(problems.end(), rb.problems.begin(), rb.problems.end());
    c.out << "{\n  \"a\": " << json_path(utf8_path(a.file)) << ",\n  \"b\": " << json_path(utf8_path(a.second_file))
          << ",\n  \"kind\": " << json_string(ra.kind) << ",\n  \"identical\": " << json_bool(lines.empty())
          << ",\n  \"differences\": " << json_array(diff_reports_json(ra, rb), [](const std::string& d) { return d; })
          << ",\n  \"problems\": " << json_array(problems, [](const std::string& p) { return json_string(p); })
          << "\n}\n";
  } else {
    // In the text form the differences are the whole of standard output; the line saying that the
    // images are identical appears only when there are none.
    for (const std::string& l : lines) c.out << l << '\n';
    if (lines.empty()) c.say(ui::kCliIdentical, {});
    // The same bytes, but not an image the gateway takes: the exit status says so, and this line why.
    if (lines.empty() && !(ra.problems.empty() && rb.problems.empty()))
      c.err << "The images are the same but not sound: see the problems above\n";
  }
  // 0 needs three things: no differences and no problems in either image. Two equal but faulty
  // images therefore still give kRefused.
  return lines.empty() && ra.problems.empty() && rb.problems.empty() ? 0 : kRefused;
}

// Reads the whole catalog, filters it by the search words and prints it sorted. Unreadable files
// are part of the list and do not change the status, which is 0 in both forms.
int cmd_catalog_list(Context& c, const CommandArgs& a) {
  const CatalogSearch search(a.search);
  std::optional<Message> notice;
  const std::vector<CatalogEntry> listed = list_catalog(c.paths, nullptr, &notice);
  // Sorted by file name: the entries stay where they are.
  std::vector<const CatalogEntry*> entries;
  // Holds pointers into `listed`, which is const and lives to the end of the function, so they
  // stay valid through the sort and the printing.
  entries.reserve(listed.size());
  for (const CatalogEntry& e : listed)
    if (search.matches(e)) entries.push_back(&e);
  if (notice) c.err << c.texts.render(*notice) << '\n';
  std::sort(entries.begin(), entries.end(),
            [](const CatalogEntry* x, const CatalogEntry* y) { return x->file < y->file; });
  if (a.json) {
    // A negative number marks an id that is not known and becomes null, so that a reader does not
    // take -1 for a real id.
    const auto id = [](std::int64_t n) { return n < 0 ? std::string("null") : std::to_string(n); };
    c.out << "{\n  \"files\": " << json_array(entries, [&](const CatalogEntry* listed_entry) {
      const CatalogEntry& e = *listed_entry;
      // Both strings begin with their opening bracket, and the closing ones are added in the
      // return below. They are joined by hand on one line, because json_array would spread them
      // over several.
      std::string pictures = "[", products = "[";
      for (std::size_t i = 0; i < e.pictures.size(); ++i) pictures += (i ? ", " : "") + json_string(e.pictures[i]);
      for (std::size_t i = 0; i < e.product_ids.size(); ++i)
        products += (i ? ", " : "") + json_string(e.product_ids[i]);
      return "{\"file\": " + json_string(e.file) + ", \"path\": " + json_path(e.path()) +
             ", \"readable\": " + json_bool(e.problem.empty()) +
             ", \"problem\": " + (e.problem.empty() ? "null" : json_string(e.problem)) +
             ", \"vendor\": " + json_string(e.vendor) + ", \"device\": " + json_string(e.device) +
             ", \"vendor_id\": " + id(e.vendor_id) + ", \"device_id\": " + id(e.device_id) +
             ", \"product_ids\": " + products + "], \"revision\": " + json_string(e.revision) +
             ", \"pictures\": " + pictures + "]}";
    }) << "\n}\n";
    return 0;
  }
  for (const CatalogEntry* listed_entry : entries) {
    const CatalogEntry& e = *listed_entry;
    c.out << e.file;
    // An unreadable file gets its name and the reason; the vendor, device and ids are skipped, and
    // the listing goes on with the next entry.
    if (!e.problem.empty()) {
      c.out << "  (cannot be read: " << e.problem << ")\n";
      continue;
    }
    c.out << "  " << e.vendor << " - " << e.device << "  (IODD " << e.revision;
    // An unknown id is left out together with its label, so the line stays readable: "; vendor id"
    // and ", device id" each appear only with a number.
    if (e.vendor_id >= 0) c.out << "; vendor id " << e.vendor_id;
    if (e.device_id >= 0) c.out << ", device id " << e.device_id;
    c.out << "; pictures: ";
    for (std::size_t i = 0; i < e.pictures.size(); ++i) c.out << (i ? ", " : "") << e.pictures[i];
    c.out << (e.pictures.empty() ? "none)\n" : ")\n");
  }
  return 0;
}

// An existing file is replaced only with --overwrite; otherwise nothing is copied.
int cmd_catalog_add(Context& c, const CommandArgs& a) {
  // The callback is asked when a file is already there. Its answer replaces or cancels, and
  // nothing waits for the keyboard, so the command can run in a script.
  const CatalogAddResult r = add_to_catalog(
      c.paths, utf8_path(a.file),
      [&](const Message&, const fs::path& existing) {
        if (a.overwrite) return Answer::Yes;
        c.err << path_utf8(existing) << " is already in the catalog; nothing was copied (--overwrite replaces)\n";
        return Answer::Cancel;
      },
      kCommandLockWait);
  // A cancelled or failed addition ends here, before the counts are reported.
  if (const int status = c.finish(r.outcome)) return status;
  // Both sentences are put together first and written as one line; the second appears only when
  // some files were already there unchanged.
  std::string added = c.texts.render(
      Message{ui::kCliCatalogAdded,
              {path_utf8(c.paths.iodd_catalog()), std::int64_t{r.descriptions}, std::int64_t{r.pictures}},
              Severity::Warning});
  if (r.unchanged > 0)
    added += " " + c.texts.render(Message{ui::kCliCatalogUnchanged, {std::int64_t{r.unchanged}}, Severity::Warning});
  c.out << added << '\n';
  return 0;
}

// Needs no configuration. Without --output the texts go to file_out unaltered, so that redirecting
// them gives a usable language file.
int cmd_lang_export(Context& c, const CommandArgs& a) {
  if (a.output.empty()) {
    c.file_out << export_language_file();
    return 0;
  }
  if (const auto failure = export_builtin_language(utf8_path(a.output))) {
    // Uses a newly made UiTexts and not the run's c.texts, so the message does not depend on the
    // language file chosen for this run.
    c.err << UiTexts().render(*failure) << '\n';
    return kRefused;
  }
  c.say(ui::kCliTextsWritten, {path_utf8(fs::absolute(utf8_path(a.output)).lexically_normal())});
  return 0;
}

int cmd_lang_list(Context& c, const CommandArgs&) {
  // Cuts off the last four characters, the length of ".lng": "Deutsch.lng" becomes "Deutsch", the
  // form that --language takes.
  for (const std::string& file : language_files(c.paths.language())) c.out << file.substr(0, file.size() - 4) << '\n';
  return 0;
}

// The flag must keep the exact spelling "--json", because run_cli looks for that word in the raw
// arguments to decide how errors are given.
void json_option(CLI::App& app, CommandArgs& a) {
  app.add_flag("--json", a.json, "Print JSON (its schema: docs/json/)");
}
void name_and_json(CLI::App& app, CommandArgs& a) {
  name_option(app, a);
  json_option(app, a);
}
}  // namespace

// Each options function ties the option to a field of the one CommandArgs in CliApp. That object
// must stay where it is until the parse is done.
void name_option(CLI::App& app, CommandArgs& a) { app.add_option("NAME", a.name, "Configuration name")->required(); }
// Positional arguments are filled in the order they are added, so NAME has to come before PORT,
// and a command's further ones after this call. PORT is kept as text for the strict check in
// port_index.
void port_options(CLI::App& app, CommandArgs& a) {
  name_option(app, a);
  app.add_option("PORT", a.port, "Port, from 1")->required();
}

// Every command, in the order --help lists them. A group ("lang", "catalog") has no run.
const std::vector<Command>& commands() {
  // Built on the first call and constant from then on, so pointers to its entries, as CliApp and
  // unknown_command keep them, stay valid. A group's entry must stand before its commands, because
  // make_cli_app looks up the parent while adding them.
  static const std::vector<Command> table = {
      {"new", "Create a new configuration", "cf52816-cli new \"Line 1\"", name_option, cmd_new},
      {"list", "List the configurations", "cf52816-cli list", json_option, cmd_list},
      {"show",
       "Print the communication parameters as ELEMENT=VALUE lines; with PORT, what pd, var, event and pin change",
       "cf52816-cli show \"Line 1\" 1",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         // Not required, unlike in port_options: whether it is empty is how cmd_show tells its two
         // uses apart.
         app.add_option("PORT", a.port, "Port, from 1");
         app.add_flag("--show-secrets", a.show_secrets, "Print the web server password itself");
         json_option(app, a);
       },
       cmd_show},
      {"set", "Set communication parameters, validated like OK in the editor",
       "cf52816-cli set \"Line 1\" Modbus_TCP_Slave_IP=192.168.2.20 Modbus_TCP_Slave_Port=502",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         app.add_option("ELEMENT=VALUE", a.assignments, "Values to set")->required();
         // This footer is not the last word: make_cli_app reads it back and puts the example below
         // it.
         app.footer(settable_elements());
       },
       cmd_set},
      {"bind",
       "Bind a catalog IODD to a port and make it IO-Link, whatever its mode; place its items after the ports "
       "before it (a later port that would start inside them is placed again, its moves said), check and save",
       "cf52816-cli bind \"Line 1\" 1 Demo-Devices-PS200-20261212-IODD1.1.xml",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         app.add_option("CATALOG_FILE", a.catalog_file,
                        "File name in IODD_Catalog, a unique start of one, or words of its vendor and device")
             ->required();
       },
       cmd_bind},
      {"unbind", "Remove the device of a port (an IO-Link port becomes Disable), check and save",
       "cf52816-cli unbind \"Line 1\" 1", port_options, cmd_unbind},
      {"mode",
       "Set the mode of a port (and its pins in the same step); ports that would start inside the bytes of the "
       "ports before them are placed again; check and save",
       "cf52816-cli mode \"Line 1\" 4 DIn pin4-position=40 pin4-bit=3",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // The match is exact, case included. "DIN" is a parse error, and suggest_for then offers
         // the nearest of the listed words.
         app.add_option("MODE", a.mode, "Disable, IO-Link, DIn or DOut")
             ->required()
             ->check(CLI::IsMember({"Disable", "IO-Link", "DIn", "DOut"}));
         // No required() here, because modes such as Disable need no pins. The values are checked
         // against the pin fields in cmd_mode, not by the parser.
         app.add_option("FIELD=VALUE", a.assignments, "Pin values, as pin takes them");
       },
       cmd_mode},
      {"pd", "Change a process data item of a port: position, bit, gradient, offset, unit",
       "cf52816-cli pd \"Line 1\" 1 in V_Pressure position=4 bit=0",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // cmd_pd tests only for "in", so it depends on this check to keep other words out.
         app.add_option("SIDE", a.side, "in or out")->required()->check(CLI::IsMember({"in", "out"}));
         app.add_option("ITEM", a.item, "ID, ID:SUBINDEX or #ROW as show NAME PORT lists them")->required();
         app.add_option("FIELD=VALUE", a.assignments, field_names(kProcessDataFields))->required();
       },
       cmd_pd},
      {"var", "Change a variable of a port: enable, value, write mode and time, positions",
       "cf52816-cli var \"Line 1\" 1 66:1 enable=yes position=10 bit=0 on-timer=yes time=500",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         app.add_option("ITEM", a.item, "INDEX or INDEX:SUBINDEX as show NAME PORT lists them")->required();
         app.add_option("FIELD=VALUE", a.assignments, field_names(kVariableFields))->required();
       },
       cmd_var},
      {"event", "Change an event of a port: enable, timeout, position, bit, mnemonic",
       "cf52816-cli event \"Line 1\" 1 16912 enable=yes position=20 bit=3",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         app.add_option("CODE", a.item, "Event code as show NAME PORT lists it")->required();
         app.add_option("FIELD=VALUE", a.assignments, field_names(kEventFields))->required();
       },
       cmd_event},
      {"pin", "Change the pins and the time-out of a port: pin 2 read, pin 2 / pin 4 position and bit",
       "cf52816-cli pin \"Line 1\" 3 pin2-read=yes pin2-position=30 pin2-bit=1",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         app.add_option("FIELD=VALUE", a.assignments, field_names(kPinFields))->required();
       },
       cmd_pin},
      {"variant",
       "Choose the process data condition of a port and place its items again (later ports follow where they must)",
       "cf52816-cli variant \"Line 1\" 1 2",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         app.add_option("N", a.item, "Condition number as show NAME PORT lists it, from 1")->required();
       },
       cmd_variant},
      {"place",
       "Place the items of a port's device and of every later port again, each after the ports before it (scaling, "
       "events and variables kept); every item that moves is said with its old and new place",
       "cf52816-cli place \"Line 1\" 2",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         // May be left out; cmd_place then puts "1" in its place.
         app.add_option("PORT", a.port, "Port, from 1 (default 1: every port)");
       },
       cmd_place},
      {"check", "Run the configuration check: warnings and the first error", "cf52816-cli check \"Line 1\"",
       name_and_json, cmd_check},
      {"map", "Print which bits of both data areas the items take, and the overlaps", "cf52816-cli map \"Line 1\"",
       name_and_json, cmd_map},
      {"build", "Compile bin/bank1.bin and bin/bank2.bin", "cf52816-cli build \"Line 1\"", name_option, cmd_build},
      {"ping", "Ask whether the gateway answers an ICMP echo, as before an update", "cf52816-cli ping 192.168.2.205",
       [](CLI::App& app, CommandArgs& a) { app.add_option("ADDRESS", a.address, "IPv4 address A.B.C.D")->required(); },
       cmd_ping},
      {"update", "Build the images, ping the gateway, write Ethernet_Update.xml and start the updater",
       "cf52816-cli update \"Line 1\" --ip 192.168.2.205 --option configuration",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         app.add_option("--ip", a.address, "IPv4 address of the gateway, A.B.C.D")->required();
         // The three words are compared again in cmd_update, where an unmatched one means "all". A
         // new word added here needs its own case there.
         app.add_option("--option", a.update_option, "What to update (default all)")
             ->check(CLI::IsMember({"all", "firmware", "configuration"}));
         app.add_flag("--no-read-back", a.no_read_back, "Do not read back what was written");
       },
       cmd_update},
      {"serve", "Serve the built images' data areas over Modbus TCP: a virtual gateway for testing a PLC program",
       "cf52816-cli serve \"Line 1\" --port 1502 --value 1:in:PI_Pressure=2.5", serve_options, cmd_serve},
      {"monitor", "Show every item's live value read from a gateway (real or virtual) over Modbus TCP",
       "cf52816-cli monitor \"Line 1\" --ip 127.0.0.1 --port 1502 --once", monitor_options, cmd_monitor},
      {"write", "Write an output item of a gateway over Modbus TCP, in engineering units",
       "cf52816-cli write \"Line 1\" 2 PO_Setpoint 12.5 --ip 127.0.0.1 --port 1502 --yes", write_options, cmd_write},
      {"export", "Write the Modbus register map of a configuration (stdout without -o)",
       "cf52816-cli export \"Line 1\" --separator ';' -o registers.csv",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         app.add_option("--format", a.format, "csv (default), html, or json (its schema: docs/json/)")
             ->check(CLI::IsMember({"csv", "html", "json"}));
         app.add_option("--byte-order", a.byte_order, "Byte order assumed in a register (default high-first)")
             ->check(CLI::IsMember({"high-first", "low-first"}));
         // Limits the separator to one character, which is what cmd_export takes from the text.
         app.add_option("--separator", a.separator, "CSV separator, ',' (default) or ';'")
             ->check(CLI::IsMember({",", ";"}));
         app.add_option("-o,--output", a.output, "File to write");
         app.add_option("--device-language", a.device_language,
                        "Device names in the program's language where the description has it (program, the "
                        "default) or in the description's primary language, as stored (primary)")
             ->check(CLI::IsMember({"program", "primary"}));
       },
       cmd_export},
      {"inspect", "Decode a bank1.bin or bank2.bin, or both images of a configuration; exit 1 when inconsistent",
       "cf52816-cli inspect \"Line 1\"",
       [](CLI::App& app, CommandArgs& a) {
         // One argument for two meanings; cmd_inspect decides between file and configuration by
         // what exists.
         app.add_option("FILE", a.file, "Image file, or the name of a configuration")->required();
         json_option(app, a);
       },
       cmd_inspect},
      {"diff", "Compare two images field by field; exit 1 when they differ",
       "cf52816-cli diff old/bank2.bin \"PROJECTS/Line 1/bin/bank2.bin\"",
       [](CLI::App& app, CommandArgs& a) {
         app.add_option("A", a.file, "First image")->required();
         app.add_option("B", a.second_file, "Second image")->required();
         json_option(app, a);
       },
       cmd_diff},
      {"iodd", "Print a decoded IODD device description",
       "cf52816-cli iodd IODD_Catalog/Demo-Devices-PS200-20261212-IODD1.1.xml",
       [](CLI::App& app, CommandArgs& a) {
         app.add_option("FILE", a.file, "IODD file")->required();
         app.add_option("--standard-definitions", a.standard_dir,
                        "Folder of the IO-Link standard definitions (default: IOLink_StaDef of the program folder)");
       },
       cmd_iodd},
      {"lang", "UI texts", nullptr, nullptr, nullptr},
      {"lang export", "Print the built-in texts as a .lng file", "cf52816-cli lang export --output English.lng",
       [](CLI::App& app, CommandArgs& a) { app.add_option("--output", a.output, "Write them to this file instead"); },
       cmd_lang_export},
      {"lang list", "List the languages of the LANGUAGE folder", "cf52816-cli lang list", nullptr, cmd_lang_list},
      {"catalog", "The IODD catalog", nullptr, nullptr, nullptr},
      {"catalog list", "File, vendor, device, revision and pictures found", "cf52816-cli catalog list --search 0x1A2B",
       [](CLI::App& app, CommandArgs& a) {
         json_option(app, a);
         app.add_option("--search", a.search,
                        "Only the files whose vendor, device or file name, product id, or vendor or device id "
                        "(decimal or 0x hex) holds every word");
       },
       cmd_catalog_list},
      {"catalog add", "Add a description (.xml) or a vendor's package (.zip) with its pictures",
       "cf52816-cli catalog add Vendor-Device-IODD1.1.zip",
       [](CLI::App& app, CommandArgs& a) {
         app.add_option("FILE", a.file, "IODD file or package")->required();
         app.add_flag("--overwrite", a.overwrite, "Replace files already in the catalog");
       },
       cmd_catalog_add},
  };
  return table;
}

namespace {

// The command word of the arguments (after the global options), when it names no
// command: said with the nearest names, as version control tools do.
bool unknown_command(const std::vector<std::string>& args, std::ostream& err) {
  // Steps over the program's own options to the first word. The two that take a value skip two
  // places, so "--language Deutsch list" arrives at "list"; "--language=Deutsch" is one argument
  // and skips one.
  std::size_t i = 0;
  while (i < args.size() && args[i].starts_with("-"))
    i += args[i] == "--program-dir" || args[i] == "--language" ? 2 : 1;
  // No command word at all is not an unknown command: the parser deals with --help, --version or
  // an empty line.
  if (i >= args.size()) return false;
  // A group's commands are its word, a blank and theirs ("catalog list").
  std::string group;
  // Goes down one level per round: first the single words, then the commands inside the group just
  // found. The index is valid in each round, because the loop continues only when a further
  // argument is there.
  for (;;) {
    const std::string& word = args[i];
    std::vector<std::string> names;
    const Command* found = nullptr;
    for (const Command& c : commands()) {
      const std::string path = c.path;
      // Splits a path at its last blank. "catalog list" belongs to the group "catalog" under the
      // name "list"; "show" has no blank and belongs to the empty group, where the search starts.
      const std::size_t space = path.rfind(' ');
      if ((space == std::string::npos ? std::string() : path.substr(0, space)) != group) continue;
      // Collects the names of this level only, so that the suggestion for "catalog lst" is taken
      // from the catalog's commands and not from the top level.
      names.push_back(path.substr(space == std::string::npos ? 0 : space + 1));
      if (names.back() == word) found = &c;
    }
    if (found) {
      // Ends the search without complaint for a real command, and for a group followed by nothing
      // or by an option such as --help. Both are left to the parser.
      if (found->run || i + 1 >= args.size() || args[i + 1].starts_with("-")) return false;
      group = found->path;
      ++i;
      continue;
    }
    err << "unknown command '" << (group.empty() ? word : group + " " + word) << "'\n";
    say_closest(err, "command", word, names);
    err << "cf52816-cli " << (group.empty() ? "" : group + " ") << "--help lists every command\n";
    return true;
  }
}

// A parse error with the names nearest to what was typed: an option the command does not
// have, or a value outside its list ("MODE: DIN not in {Disable,IO-Link,DIn,DOut}").
void suggest_for(const CLI::App& app, const CLI::ParseError& e, std::ostream& err) {
  // Thrown when arguments are left over that nothing took, such as a misspelt option.
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    // Follows the sub-commands that were parsed down to the innermost, since the leftover option
    // was most likely meant for that one.
    const CLI::App* command = &app;
    while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
    // Takes the long names of the command and of the levels above it, so global options are
    // suggested too. The library keeps the names without dashes, so they are put back to compare
    // with what was typed.
    std::vector<std::string> options;
    for (const CLI::App* level = command; level; level = level->get_parent())
      for (const CLI::Option* o : level->get_options())
        for (const std::string& name : o->get_lnames()) options.push_back("--" + name);
    // `true` also collects what the sub-commands left over. Extra words without a dash are passed
    // over, since option names would be no help for them.
    for (const std::string& extra : app.remaining(true))
      if (extra.starts_with("-")) say_closest(err, "option", extra, options);
    return;
  }
  const std::string text = e.what();
  // Cuts the typed value out of the message. In "MODE: DIN not in {...}" the colon is at 4 and "
  // not in {" at 9, so the value starts at 6 and has 9 - 4 - 2 = 3 characters: "DIN".
  const std::size_t colon = text.find(": "), not_in = text.find(" not in {");
  // This depends on the library's wording. If a message has another shape, no suggestion is made,
  // and the error printed by the caller stands alone.
  if (colon == std::string::npos || not_in == std::string::npos || not_in < colon || text.back() != '}') return;
  say_closest(err, "value", text.substr(colon + 2, not_in - colon - 2), listed_values(text.substr(not_in)));
}

}  // namespace

std::unique_ptr<CliApp> make_cli_app() {
  // Kept on the heap and handed over as a pointer, because the options hold references to args,
  // program_dir and language inside it. Moving the object would leave them pointing at the old
  // place.
  auto cli = std::make_unique<CliApp>();
  CLI::App& app = cli->app;
  app.set_version_flag("--version", std::string("cf52816-cli ") + ProductIdentity::software_version);
  app.footer("Without --program-dir the folders the configurator itself uses. Each command has --help.");
  // Without a command the parse fails instead of doing nothing with success.
  app.require_subcommand(1);
  // Options are --name on every system: a path such as /tmp/x is never taken for one.
  app.allow_windows_style_options(false);
  app.add_option("--program-dir", cli->program_dir, "Program folder (default: the folder of this executable)");
  app.add_option("--language", cli->language,
                 "Language of the messages for this run (a file of LANGUAGE, without .lng)");
  for (const Command& command : commands()) {
    const std::string path = command.path;
    const std::size_t space = path.rfind(' ');
    // The parent is looked up by name among those already added, and get_subcommand throws when it
    // is not there. This is why a group precedes its commands in the table.
    CLI::App* parent = space == std::string::npos ? &app : app.get_subcommand(path.substr(0, space));
    // For a path without a blank, `space` is npos, and npos + 1 wraps to 0, so substr gives the
    // whole word. "catalog add" gives "add".
    CLI::App* sub = parent->add_subcommand(path.substr(space + 1), command.summary);
    // A group does nothing itself, so the parser insists on one of its commands.
    if (!command.run) sub->require_subcommand(1);
    if (command.options) command.options(*sub, cli->args);
    if (command.example) {
      // The footer is replaced as a whole when set, so an existing one is read first and joined,
      // with an empty line before the example.
      const std::string own = sub->get_footer();  // what the options added, above the example
      sub->footer((own.empty() ? std::string() : own + "\n\n") + "Example:\n  " + command.example);
    }
    // Keeps the parsed side and the table side together; run_command uses the pairs to find which
    // entry to run.
    cli->subcommands.emplace_back(sub, &command);
  }
  return cli;
}

namespace {

// Passes text on to standard error and keeps a copy, for the error object of a --json run.
class TeeBuf : public std::streambuf {
 public:
  // Owns neither the buffer nor the string, so both must outlive it. In run_cli they are declared
  // earlier and are therefore destroyed later.
  TeeBuf(std::streambuf* shown, std::string& kept) : shown_(shown), kept_(kept) {}

 protected:
  // No buffer area is set up, so single characters arrive here one at a time. An end-of-file value
  // carries no character and is answered with success, as the stream rules ask.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    kept_ += traits_type::to_char_type(c);
    return shown_->sputc(traits_type::to_char_type(c));
  }
  // Whole blocks are copied in one go; without this override they would come through overflow
  // character by character. The copy gets the full block, while the result is the count the shown
  // buffer accepted.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    kept_.append(s, static_cast<std::size_t>(n));
    return shown_->sputn(s, n);
  }
  // Passes a flush on, so text held in the shown buffer gets out.
  int sync() override { return shown_->pubsync(); }

 private:
  std::streambuf* shown_;
  std::string& kept_;
};

// A --json run that ends in an error without an answer on standard output still gives
// one JSON object there (docs/json/error.schema.json): the exit status and what standard
// error said, a line each.
void print_json_error(std::ostream& out, int code, const std::string& said) {
  // One entry for each line that is not empty: "a", an empty line and "b" give two messages. A
  // last line without a line break counts as well.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < said.size();) {
    std::size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    if (end > at) lines.push_back(said.substr(at, end - at));
    // Steps past the line break. After the last line this is beyond the end of the text, which
    // ends the loop.
    at = end + 1;
  }
  out << "{\n  \"error\": true,\n  \"exit_code\": " << code
      << ",\n  \"messages\": " << json_array(lines, [](const std::string& l) { return json_string(l); }) << "\n}\n";
}

// Declared ahead because run_cli calls it, while its definition follows further down.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::ostream& file_out);

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& file_out, std::ostream& err_out) {
  // Everything but a file's bytes may carry outside text: it reaches the terminal defused.
  TerminalStream out(file_out);
  TerminalStream err(err_out);
  // Looks at the raw arguments because parse errors, too, must come out as JSON, and at this point
  // nothing is parsed. Without the flag the command writes straight to the streams.
  if (std::find(args.begin(), args.end(), "--json") == args.end()) return run_command(args, out, err, file_out);
  // Holds the whole answer until the command is done. Only then is it clear whether standard
  // output needs the error object instead.
  std::ostringstream answer;
  std::string said;
  // The tee sits in front of the terminal stream: the shown text goes through that stream, while
  // `said` keeps it as written and is escaped later by json_string.
  TeeBuf tee(err.rdbuf(), said);
  std::ostream err_kept(&tee);
  const int code = run_command(args, answer, err_kept, file_out);
  // Pushes out what standard error still holds before the answer is written.
  err_kept.flush();
  // An error status alone is not enough: a failed check or a diff with differences has already
  // written its own object, and a second one would make the output invalid.
  if (code != 0 && answer.str().empty())
    print_json_error(out, code, said);
  else
    out << answer.str();
  return code;
}

namespace {

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::ostream& file_out) {
  // Has to live until the command returns, since the names below are references into it. They are
  // empty or at their defaults until app.parse fills them.
  const std::unique_ptr<CliApp> cli = make_cli_app();
  CLI::App& app = cli->app;
  const std::string& program_dir = cli->program_dir;
  const std::string& language = cli->language;
  const CommandArgs& a = cli->args;

  // Runs before the parser, which would report a mistyped command only as a surplus argument or a
  // missing command, without near names.
  if (unknown_command(args, err)) return kUsage;
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Help and version requests also arrive as exceptions. They derive from ParseError, so their
  // handlers must stand before the general one, or --help would end as a usage error.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // When a command was named, app.help() gives the help of that command and not the program's.
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& e) {
    err << e.what() << '\n';
    suggest_for(app, e, err);
    // The help of the command that was reached follows the error; if the parser got to none, the
    // loop prints nothing.
    for (const CLI::App* sub : app.get_subcommands()) err << sub->help();
    return kUsage;
  }

  // --program-dir is a portable program folder; without it, the folders the GUI uses.
  const std::optional<AppPaths> program = program_dir.empty()
                                              ? AppPaths::for_executable(executable_folder())
                                              : AppPaths(fs::absolute(utf8_path(program_dir)).lexically_normal());
  // Only the way without --program-dir can end up here, when no folder for the user's data is
  // found. The texts are default ones, because no language folder is known yet.
  if (!program) {
    err << UiTexts().render(error_message(ui::kNoUserFolder, {})) << '\n';
    return 1;
  }
  // A mistyped folder would otherwise be made anew, empty, and the run look like success.
  std::error_code ec;
  // Comes after the parse, since the option's value is known only then, and before the Context is
  // made. A failed test of the path counts as "no folder".
  if (!program_dir.empty() && !fs::is_directory(utf8_path(program_dir), ec)) {
    err << "--program-dir " << program_dir << " is no folder: name the configurator's program folder\n";
    return kUsage;
  }
  for (const auto& [sub, command] : cli->subcommands)
    if (command->run && *sub) {
      // `*sub` is true for a sub-command that was parsed. For "catalog list" this holds for both
      // entries, but the group has no run function and is passed over, so the command itself is
      // taken.
      Context ctx(*program, language, out, err, file_out);
      return command->run(ctx, a);
    }
  // The parser demands a command, so a successful parse is expected to return from the loop; this
  // keeps a status defined if no entry matched.
  return kUsage;
}

}  // namespace

}  // namespace cf
