/*
 * Reads the unit definitions into a list once, then answers lookups by scanning it in file order.
 * Typed input is tried as "no unit", as a code and as an exact symbol, in that order; when none
 * fits, the refusal is built from the same list. Pointers handed out point into that list, so they
 * hold only as long as the table stays in place.
 */
#include "core/iodd/units.h"

#include <algorithm>
#include <map>
#include <pugixml.hpp>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

UnitTable::UnitTable(const std::filesystem::path& unit_definitions) {
  pugi::xml_document doc;
  // A file that does not load leaves the table empty; code_for then accepts only the inputs for no
  // unit.
  if (!load_xml_file(unit_definitions, doc)) return;
  const pugi::xml_node root = first_element(doc);
  // Collected before the units, which name their text by id. A repeated id keeps its last text,
  // and an id without a text gives an empty name.
  std::map<std::string, std::string> texts;
  for (pugi::xml_node t : root.child("ExternalTextCollection").child("PrimaryLanguage").children("Text"))
    texts[t.attribute("id").value()] = t.attribute("value").value();
  for (pugi::xml_node u : root.child("UnitCollection").children("Unit"))
    if (const auto code = parse_int64(u.attribute("code").value()))
      units_.push_back({*code, u.attribute("abbr").value(), texts[u.attribute("textId").value()]});
}

const Unit* UnitTable::find(std::int64_t code) const {
  for (const Unit& u : units_)
    if (u.code == code) return &u;
  return nullptr;
}

std::vector<const Unit*> UnitTable::with_symbol(const std::string& symbol) const {
  std::vector<const Unit*> found;
  for (const Unit& u : units_)
    if (u.symbol == symbol) found.push_back(&u);
  return found;
}

namespace {

std::string listed(const std::vector<const Unit*>& units) {
  std::string out;
  for (const Unit* u : units)
    out += (out.empty() ? "" : ", ") + std::to_string(u->code) + " " + u->symbol +
           (u->name.empty() || u->name == u->symbol ? "" : " (" + u->name + ")");
  return out.empty() ? "-" : out;
}

}  // namespace

std::optional<Message> UnitTable::code_for(const std::string& typed, std::string& code) const {
  const std::string text = trim(typed);
  // Tested before the number, since "-1" would otherwise be looked up as a code. On a refusal
  // `code` keeps its value.
  if (text.empty() || text == "-1" || equals_ignore_case(text, "none")) {
    code = "-1";
    return std::nullopt;
  }
  // A number is taken as a code only, never tried as a symbol.
  if (const auto number = parse_int64(text)) {
    if (!find(*number)) return error_message(ui::kUnitUnknownCode, {text});
    code = std::to_string(*number);
    return std::nullopt;
  }
  const std::vector<const Unit*> same = with_symbol(text);
  if (same.size() == 1) {
    code = std::to_string(same.front()->code);
    return std::nullopt;
  }
  if (same.size() > 1) return error_message(ui::kUnitSymbolAmbiguous, {text, listed(same)});
  // Close: the symbol but for case, or a name or symbol that holds what was typed.
  const std::string wanted = lower(text);
  // A single typed character is not searched for inside symbols, where it would match too many.
  std::vector<const Unit*> close;
  for (const Unit& u : units_)
    if (lower(u.symbol) == wanted || lower(u.name).find(wanted) != std::string::npos ||
        (wanted.size() > 1 && lower(u.symbol).find(wanted) != std::string::npos))
      close.push_back(&u);
  if (close.size() > 8) close.resize(8);
  return error_message(ui::kUnitUnknown, {text, listed(close)});
}

}  // namespace cf
