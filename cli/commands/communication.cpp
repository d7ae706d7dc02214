// The communication parameters: show and set.
#include "cli/commands/groups.h"

#include <memory>

#include "cli/commands/common.h"
#include "core/actions/build_update.h"
#include "core/actions/channel_edit.h"
#include "core/actions/communication.h"
#include "core/base/text_ids.h"
#include "core/channels/channel_set.h"
#include "core/comm/comm_params.h"

namespace cf {

int cmd_show(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  if (!a.port.empty()) {
    std::unique_ptr<ChannelSet> set;
    if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
    const auto port = parse_int32(a.port);
    if (!port || *port < 1 || *port > set->port_count) {
      c.err << "PORT must be from 1 to " << set->port_count << " for this device variant\n";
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
    Json parameters = Json::object(Json::Layout::Lines);
    for (int i = 0; i < kCommCount; ++i) {
      const CommField& field = comm_field(static_cast<Comm>(i));
      const std::string& value = f.values.values[static_cast<std::size_t>(i)];
      if (field.secret && !a.show_secrets)
        parameters.add(field.element, Json::object().add("set", !value.empty()).add("characters", utf16_length(value)));
      else if (field.kind == CommKind::Flag)
        parameters.add(field.element, value == "1");
      else if (field.kind == CommKind::Number)
        parameters.add(field.element, Json::number_or_text(value));
      else
        parameters.add(field.element, value);
    }
    c.out << json_document(Json::object(Json::Layout::Lines)
                               .add("configuration", a.name)
                               .add("folder", json_path(*folder))
                               .add("parameters", std::move(parameters))
                               .add("saved", f.bytes.has_value()));
    return 0;
  }
  for (int i = 0; i < kCommCount; ++i) {
    const CommField& field = comm_field(static_cast<Comm>(i));
    const std::string& value = f.values.values[static_cast<std::size_t>(i)];
    c.out << field.element << '=';
    // A secret is not for the screen or a log unless asked for.
    if (field.secret && !a.show_secrets && !value.empty())
      c.out << "(set, " << utf16_length(value) << " characters)";
    else
      c.out << value;
    c.out << '\n';
  }
  // The values above are the editor's; without a saved file the images carry others.
  if (const auto notice = unsaved_communication(*folder)) c.out << c.texts.render(*notice) << '\n';
  return 0;
}

// What set takes, for its help and for a name it does not know: names wrapped as a terminal shows them.
std::string settable_elements() {
  std::string s = "Elements (in any case):";
  std::size_t line = s.size();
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
  line = 90;
  for (const std::string& row : comm_address_rows()) add(row);
  return s;
}

int cmd_set(Context& c, const CommandArgs& a) {
  std::vector<std::pair<std::string, std::string>> assignments;
  for (const std::string& text : a.assignments) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
      c.err << "Expected ELEMENT=VALUE, got '" << text << "'\n";
      return kUsage;
    }
    assignments.emplace_back(text.substr(0, eq), text.substr(eq + 1));
  }
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  if (const auto refusal = set_communication(*folder, assignments, kWait)) {
    c.refuse(*refusal);
    if (refusal->index == ui::kCommUnknownElement) {
      std::vector<std::string> elements = comm_address_rows();
      for (int i = 0; i < kCommCount; ++i) elements.emplace_back(comm_element(static_cast<Comm>(i)));
      const std::string typed = std::get<std::string>(refusal->args.at(0));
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
  std::string names;
  for (const auto& [element, value] : assignments) names += (names.empty() ? "" : ", ") + element;
  c.say(ui::kCliSaved, {path_utf8(AppPaths::par_gen_file(*folder)), names});
  return 0;
}

}  // namespace cf
