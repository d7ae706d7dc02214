#pragma once
// The unit codes of the IO-Link standard (IODD-StandardUnitDefinitions1.1.xml): a code,
// its symbol and its name. A unit is typed by its code or its symbol; the command line's
// `pd … unit=` and the editor's Unit column take it the same way.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/message.h"

namespace cf {

inline constexpr const char* kUnitDefinitionsFile = "IODD-StandardUnitDefinitions1.1.xml";

struct Unit {
  std::int64_t code = 0;
  std::string symbol;
  std::string name;  // in the definitions' primary language
};

class UnitTable {
 public:
  UnitTable() = default;
  explicit UnitTable(const std::filesystem::path& unit_definitions);
  const Unit* find(std::int64_t code) const;
  // Every unit with that symbol (g and pH name more than one).
  std::vector<const Unit*> with_symbol(const std::string& symbol) const;
  bool empty() const { return units_.empty(); }
  const std::vector<Unit>& units() const { return units_; }

  // The code to store for what was typed: a code of the table, a symbol that names one
  // unit, or "none" / "-1" / nothing for no unit ("-1"). Otherwise the refusal: a symbol
  // of several units lists their codes, anything else the close matches.
  std::optional<Message> code_for(const std::string& typed, std::string& code) const;

 private:
  std::vector<Unit> units_;
};

}  // namespace cf
