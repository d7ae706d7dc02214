#pragma once
// What the commands share: JSON written by hand in the shape of docs/json/, the FIELD=VALUE
// pairs of the mapping commands, and the options most commands take.
#include <CLI/CLI.hpp>
#include <array>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/context.h"
#include "cli/suggest.h"
#include "core/actions/channel_edit.h"
#include "core/base/json.h"
#include "core/base/text_util.h"

namespace cf {

// ---- JSON: one object per run, typed values, the field names of docs/json/.

// A file's path as JSON writes it: absolute, in UTF-8.
Json json_path(const std::filesystem::path& p);
// One document of a command's --json: its text and the closing line break.
inline std::string json_document(const Json& j) { return j.text() + "\n"; }

// ---- What the mapping commands take: the channel editor's cells, one port at a time.

// The names of a field table, for help and messages.
template <typename Field, std::size_t N>
std::string field_names(const std::array<FieldName<Field>, N>& table) {
  std::string out;
  for (const FieldName<Field>& f : table) out += (out.empty() ? "" : ", ") + std::string(f.name);
  return out;
}

// FIELD=VALUE pairs, each FIELD a name of `table` (in any case); a usage message naming
// them otherwise.
template <typename Field, std::size_t N>
std::optional<FieldValues<Field>> field_values(Context& c, const CommandArgs& a,
                                               const std::array<FieldName<Field>, N>& table) {
  FieldValues<Field> out;
  for (const std::string& text : a.assignments) {
    const std::size_t eq = text.find('=');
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
      say_closest(c.err, "field", text.substr(0, eq), names);
      return std::nullopt;
    }
    // A switch is taken as yes/no, true/false, on/off or 1/0; any other field as typed.
    const std::string value = text.substr(eq + 1);
    if (field_row(found->value).edit != FieldEdit::Switch) {
      out.emplace_back(found->value, value);
      continue;
    }
    const auto on = parse_switch(value);
    if (!on) {
      c.refuse(error_message(ui::kSwitchValue, {std::string(found->name), value}));
      return std::nullopt;
    }
    out.emplace_back(found->value, *on);
  }
  return out;
}

// --json, and NAME with --json.
void json_option(CLI::App& app, CommandArgs& a);
void name_and_json(CLI::App& app, CommandArgs& a);

}  // namespace cf
