#pragma once
// The members of a closed set with the names the command line (or a file) gives them: one
// table a set, read by whatever parses, offers or prints a name.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

template <class Value>
struct Named {
  const char* name;
  Value value;
};

// The member of that name (exactly); none when the table has no such name.
template <class Value, std::size_t N>
std::optional<Value> named_value(const Named<Value> (&table)[N], std::string_view name) {
  for (const Named<Value>& n : table)
    if (name == n.name) return n.value;
  return std::nullopt;
}

// The name of a member; empty when the table does not list it.
template <class Value, std::size_t N>
const char* name_of(const Named<Value> (&table)[N], Value value) {
  for (const Named<Value>& n : table)
    if (n.value == value) return n.name;
  return "";
}

// The names, in table order.
template <class Value, std::size_t N>
std::vector<std::string> names_of(const Named<Value> (&table)[N]) {
  std::vector<std::string> out;
  for (const Named<Value>& n : table) out.emplace_back(n.name);
  return out;
}

}  // namespace cf
