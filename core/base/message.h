#pragma once
// Problems travel as values: the UI text index, its format arguments and how to show it.
// The GUI renders a Message in a message box, the CLI on stderr, both through UiTexts.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cf {

enum class Severity { Error, Warning, Question };

struct Message;

// Messages shown inside another (the lines of a list), each after `before`.
struct MessageList {
  std::vector<Message> items;
  std::string before = "\n";
  bool operator==(const MessageList& other) const;
};

using MessageArg = std::variant<std::int64_t, std::string, MessageList>;

struct Message {
  int index = 0;
  std::vector<MessageArg> args;
  Severity severity = Severity::Error;

  bool operator==(const Message&) const = default;
};

inline bool MessageList::operator==(const MessageList& other) const {
  return items == other.items && before == other.before;
}

inline Message error_message(int index, std::vector<MessageArg> args = {}) {
  return Message{index, std::move(args), Severity::Error};
}
inline Message warning_message(int index, std::vector<MessageArg> args = {}) {
  return Message{index, std::move(args), Severity::Warning};
}
inline Message question_message(int index, std::vector<MessageArg> args = {}) {
  return Message{index, std::move(args), Severity::Question};
}

// True when one of the messages is an error (the rest are warnings to show first).
inline bool has_error(const std::vector<Message>& messages) {
  for (const Message& m : messages)
    if (m.severity == Severity::Error) return true;
  return false;
}

}  // namespace cf
