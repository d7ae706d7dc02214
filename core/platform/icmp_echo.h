#pragma once
// The system's ICMP echo: one request, and what came of it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace cf {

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

}  // namespace cf
