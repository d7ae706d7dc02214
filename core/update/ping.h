#pragma once
// Asking the gateway whether it is there: the ICMP echo cycles of the update dialog,
// and the rules for the IPv4 address the user types or the settings remember.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/message.h"

namespace cf {

using IpParts = std::array<std::string, 4>;

// "a.b.c.d" split at its first three dots (the rest is the fourth part), untrimmed;
// nothing when it has fewer than three dots.
std::optional<IpParts> split_ip(std::string_view text);

// The remembered device address split into its four trimmed parts, when each part is a
// decimal 0-255; nothing otherwise (the dialog then keeps what its boxes show).
std::optional<IpParts> remembered_ip_parts(const std::string& text);

// The address the four parts name, as "a.b.c.d" of their numbers; nothing unless each
// part (trimmed) is a decimal 0-255. No name is ever looked up.
std::optional<std::string> ip_host(const IpParts& parts);

// "A.B.C.D" as the four boxes of the update dialog; anything that is not four parts is
// one part, refused later like a bad part.
IpParts address_parts(std::string_view text);

// The parts joined with "." exactly as typed (the job file and the remembered setting).
std::string joined_ip(const IpParts& parts);

// One echo request and what came of it.
enum class EchoError {
  None,          // a reply arrived, or the time-out passed (bytes_received 0)
  BadAddress,    // not a numeric IPv4 address
  NotPermitted,  // the system allows no ICMP socket to this program
  Unreachable,   // this PC has no route to the address
  Failed,        // the socket or the send failed otherwise
};

struct EchoOutcome {
  EchoError error = EchoError::None;
  std::size_t bytes_received = 0;  // 0: no answer before the time-out
  std::string reason;              // the system's words when error is not None
};

// Sends one echo request carrying `payload` with sequence number `sequence` and waits
// up to `timeout` for its reply.
using EchoService = std::function<EchoOutcome(const std::string& host, const std::string& payload,
                                              std::uint16_t sequence, std::chrono::milliseconds timeout)>;

// The system's ICMP echo (an unprivileged datagram socket where the system allows one,
// a raw socket otherwise).
EchoOutcome icmp_echo(const std::string& host, const std::string& payload, std::uint16_t sequence,
                      std::chrono::milliseconds timeout);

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
PingResult Send_Ping(const std::string& host, const EchoService& echo, const PingClock& clock);

// What the user is told when the ping was not answered; nothing when it was.
// The same, the gateway that did not answer named with what to look at.
std::optional<Message> ping_message(const PingResult& r, const std::string& host);
std::optional<Message> ping_message(const PingResult& r);

}  // namespace cf
