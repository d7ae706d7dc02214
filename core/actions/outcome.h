#pragma once
// What every user action shares: how it ended, and the questions it puts to the user
// through the front end that called it (a message box in the GUI, a flag on the CLI).
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "core/app/configuration_lock.h"
#include "core/base/message.h"

namespace cf {

// How long an action waits for another writer of the configuration: the editors less,
// since the GUI thread must not stall for long.
inline constexpr std::chrono::milliseconds kEditorLockWait = ConfigurationLock::kEditorWait;
inline constexpr std::chrono::milliseconds kCommandLockWait = ConfigurationLock::kCommandWait;

enum class Answer { Yes, No, Cancel };

struct Prompts {
  // A warning to show now, before the action goes on.
  std::function<void(const Message&)> tell = [](const Message&) {};
  // A question; without a front end to ask, nothing is replaced.
  std::function<Answer(const Message&)> ask = [](const Message&) { return Answer::No; };
};

// Done, refused with the reason, or stopped by the user's answer (nothing to report).
struct Outcome {
  enum class Kind { Done, Refused, Declined };
  Kind kind = Kind::Done;
  std::optional<Message> reason;

  static Outcome done() { return {}; }
  static Outcome refused(Message m) { return {Kind::Refused, std::move(m)}; }
  static Outcome declined() { return {Kind::Declined, std::nullopt}; }
  explicit operator bool() const { return kind == Kind::Done; }
};

}  // namespace cf
