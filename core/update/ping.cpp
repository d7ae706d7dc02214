#include "core/update/ping.h"

#include <thread>

#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

const char* const kPingPayload =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";

PingClock system_clock_for_ping() {
  return {[] { return std::chrono::steady_clock::now(); },
          [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

PingResult send_ping(const std::string& host, const EchoService& echo, const PingClock& clock) {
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
    if (r.ping_res == 1) ++answers;
    if (answers == kAnswersWanted) break;
    if (clock.now() - t0 > kPingLimit) break;
  }
  r.answered = r.ping_res == 1;
  return r;
}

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
