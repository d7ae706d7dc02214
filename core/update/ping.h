#pragma once
// Asking the gateway whether it is there: the ICMP echo cycles of the update dialog.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/ip_address.h"
#include "core/base/message.h"
#include "core/platform/icmp_echo.h"

namespace cf {

// Time as the ping sees it; tests drive it by hand.
struct PingClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};
PingClock system_clock_for_ping();

struct PingResult {
  bool answered = false;  // the last reply had data
  int ping_res = 0;       // 0 no reply reported, 1 a reply with data, 2 a reply without
  EchoError error = EchoError::None;
  std::string reason;
};

inline constexpr std::chrono::milliseconds kEchoTimeout{400};
inline constexpr std::chrono::milliseconds kPingLimit{5000};
inline constexpr int kAnswersWanted = 2;
extern const char* const kPingPayload;  // 89 characters

// Echo cycles to `host` until two answers or 5000 ms; an error of the service ends them
// at once.
PingResult send_ping(const std::string& host, const EchoService& echo, const PingClock& clock);

// What the user is told when the ping was not answered; nothing when it was.
// The same, the gateway that did not answer named with what to look at.
std::optional<Message> ping_message(const PingResult& r, const std::string& host);
std::optional<Message> ping_message(const PingResult& r);

}  // namespace cf
