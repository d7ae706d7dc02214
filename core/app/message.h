#pragma once
// Problems travel as values: the UI text index, its format arguments and how to show it.
// The GUI renders a Message in a message box, the CLI on stderr, both through UiTexts.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cf {

enum class Severity { Error, Warning, Question };

using MessageArg = std::variant<std::int64_t, std::string>;

struct Message {
  int index = 0;
  std::vector<MessageArg> args;
  Severity severity = Severity::Error;

  bool operator==(const Message&) const = default;
};

inline Message error_message(int index, std::vector<MessageArg> args = {}) {
  return Message{index, std::move(args), Severity::Error};
}
inline Message warning_message(int index, std::vector<MessageArg> args = {}) {
  return Message{index, std::move(args), Severity::Warning};
}

}  // namespace cf
