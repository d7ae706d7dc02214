/*
 * Splits address text into four parts, reduces them to a plain numeric host, and repeats echo
 * requests to it until there is a verdict for the user. Stored and typed addresses pass the same
 * byte check, so both follow one rule. Send_Ping reaches the network and the time only through the
 * service and clock it is handed, and ping_message turns its result into a message, or into
 * nothing on success.
 */
#include "core/update/ping.h"

#include <thread>

#include "core/app/text_util.h"
#include "core/lang/text_ids.h"

namespace cf {

const char* const kPingPayload =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";

namespace {

// A part of an address: decimal digits only (after trimming) worth 0-255.
std::optional<int> byte_value(const std::string& part) {
  const std::string t = trim(part);
  // Three characters at most keep v within 999, so the sum cannot overflow; "001" passes as 1,
  // "0001" is refused.
  if (t.empty() || t.size() > 3) return std::nullopt;
  int v = 0;
  for (const char ch : t) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + (ch - '0');
  }
  if (v > 255) return std::nullopt;
  return v;
}

}  // namespace

std::optional<IpParts> split_ip(std::string_view text) {
  IpParts parts;
  std::size_t from = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.', from);
    if (dot == std::string_view::npos) return std::nullopt;
    parts[i] = std::string(text.substr(from, dot - from));
    from = dot + 1;
  }
  // Further dots stay in this part: "1.2.3.4.5" ends with "4.5", which byte_value refuses at the
  // dot.
  parts[3] = std::string(text.substr(from));
  return parts;
}

std::optional<IpParts> remembered_ip_parts(const std::string& text) {
  auto parts = split_ip(trim(text));
  if (!parts) return std::nullopt;
  for (std::string& p : *parts) {
    p = trim(p);
    if (!byte_value(p)) return std::nullopt;
  }
  return parts;
}

std::optional<std::string> ip_host(const IpParts& parts) {
  std::string host;
  for (const std::string& p : parts) {
    const auto v = byte_value(p);
    if (!v) return std::nullopt;
    if (!host.empty()) host += '.';
    // Writing the number rather than the text turns " 1" or "001" into "1".
    host += std::to_string(*v);
  }
  return host;
}

std::string joined_ip(const IpParts& parts) { return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3]; }

PingClock system_clock_for_ping() {
  return {[] { return std::chrono::steady_clock::now(); },
          [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

PingResult Send_Ping(const std::string& host, const EchoService& echo, const PingClock& clock) {
  using std::chrono::milliseconds;
  PingResult r;
  const auto t0 = clock.now();
  int answers = 0;
  for (;;) {
    const EchoOutcome reply = echo(host, kPingPayload, 0, kEchoTimeout);
    if (reply.error != EchoError::None) {
      // The service could not ask at all: over at once, ping_res as it was.
      r.error = reply.error;
      r.reason = reply.reason;
      r.answered = false;
      return r;
    }
    r.ping_res = reply.bytes_received > 0 ? 1 : 2;
    // The dialog waits in 10 ms slices until the reply is reported or 400 ms have
    // passed; the service reports before it returns, so one slice is all it waits.
    clock.sleep(milliseconds(10));
    // The count is not reset by a silent cycle, so the two answers need not follow each other.
    if (r.ping_res == 1) ++answers;
    if (answers == kAnswersWanted) break;
    // Tested only after a full cycle: at least one request goes out, and the last may end beyond
    // the limit.
    if (clock.now() - t0 > kPingLimit) break;
  }
  r.answered = r.ping_res == 1;
  return r;
}

// Without three dots the whole text becomes the first part; even "10" is then refused by ip_host,
// because the other three are empty.
IpParts address_parts(std::string_view text) { return split_ip(text).value_or(IpParts{std::string(text)}); }

std::optional<Message> ping_message(const PingResult& r) {
  if (r.answered) return std::nullopt;
  // Errors come before ping_res, which may still hold 2 from an earlier cycle.
  if (r.error == EchoError::NotPermitted) return error_message(ui::kIcmpNotPermitted, {r.reason});
  if (r.error == EchoError::Unreachable) return error_message(ui::kNetworkUnreachable, {r.reason});
  if (r.ping_res == 2) return warning_message(ui::kDeviceNotFound);
  return error_message(ui::kCheckIpAddress);
}

std::optional<Message> ping_message(const PingResult& r, const std::string& host) {
  auto m = ping_message(r);
  if (m && m->index == ui::kDeviceNotFound) return warning_message(ui::kDeviceNotFoundAt, {host});
  return m;
}

}  // namespace cf
