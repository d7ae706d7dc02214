#pragma once
// The members of a closed set with the names the command line (or a file) gives them: one
// table a set, read by whatever parses, offers or prints a name.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cf {

template <class Value>
struct Named {
  const char* name;
  Value value;
};

// A table is an array of Named, built-in or std::array.
template <class Table>
using NamedValue = decltype(std::begin(std::declval<const Table&>())->value);

// The member of that name (exactly); none when the table has no such name.
template <class Table>
std::optional<NamedValue<Table>> named_value(const Table& table, std::string_view name) {
  for (const auto& n : table)
    if (name == n.name) return n.value;
  return std::nullopt;
}

// The name of a member; empty when the table does not list it.
template <class Table>
const char* name_of(const Table& table, NamedValue<Table> value) {
  for (const auto& n : table)
    if (n.value == value) return n.name;
  return "";
}

// The names, in table order.
template <class Table>
std::vector<std::string> names_of(const Table& table) {
  std::vector<std::string> out;
  for (const auto& n : table) out.emplace_back(n.name);
  return out;
}

}  // namespace cf
