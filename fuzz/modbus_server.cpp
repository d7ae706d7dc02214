// Arbitrary bytes to one client session of the virtual gateway, cut into arbitrary reads
// and taken by the socket in arbitrary amounts: every whole, well-framed request before the
// first bad header is answered exactly once and in order (its transaction, its function,
// or its exception), and nothing is answered after a bad header.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/modbus/modbus_session.h"

namespace {

std::uint16_t word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The requests a gateway must answer: whole frames before the first bad header, and the
// point where answering stops.
struct Expected {
  std::vector<std::vector<std::uint8_t>> requests;
};

Expected frames_of(std::span<const std::uint8_t> stream) {
  Expected e;
  std::size_t at = 0;
  while (stream.size() - at >= cf::kModbusHeader) {
    const std::uint8_t* h = stream.data() + at;
    const std::size_t length = word(h + 4);
    if (word(h + 2) != 0 || length < 2 || length > 254) break;
    if (stream.size() - at < 6 + length) break;
    e.requests.emplace_back(h, h + 6 + length);
    at += 6 + length;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose how the stream is cut and how much the socket takes.
  const unsigned cut = data[0] % 31 + 1, take = data[1] % 97 + 1;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  cf::ModbusAreas areas;
  areas.input.assign(1439, 0x5A);
  areas.output.assign(1439, 0);
  areas.order = (data[0] & 0x80) ? cf::ByteOrder::LowFirst : cf::ByteOrder::HighFirst;
  areas.input_registers = !(data[1] & 0x80);
  cf::ModbusSession session;
  std::vector<std::uint8_t> answered;
  std::vector<std::size_t> written;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min<std::size_t>(cut, stream.size() - at);
    if (session.wants_input()) {
      session.receive(stream.subspan(at, n), areas, &written);
      at += n;
    }
    // The socket takes some of what waits.
    const auto unsent = session.unsent();
    const std::size_t sent = std::min<std::size_t>(take, unsent.size());
    answered.insert(answered.end(), unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(sent));
    session.sent(sent);
    if (!session.wants_input() && session.broken()) break;
  }
  while (!session.unsent().empty()) {
    const auto unsent = session.unsent();
    answered.insert(answered.end(), unsent.begin(), unsent.end());
    session.sent(unsent.size());
  }
  if (areas.output.size() != 1439 || areas.input.size() != 1439) std::abort();
  // One answer per request, in order, nothing more.
  const Expected expected = frames_of(stream);
  std::size_t at = 0;
  for (const auto& request : expected.requests) {
    if (answered.size() - at < cf::kModbusHeader + 2) std::abort();
    const std::uint8_t* a = answered.data() + at;
    const std::size_t length = word(a + 4);
    if (word(a) != word(request.data()) || word(a + 2) != 0 || a[6] != request[6]) std::abort();
    if ((a[7] & 0x7F) != (request[7] & 0x7F)) std::abort();
    if (length < 2 || answered.size() - at < 6 + length) std::abort();
    at += 6 + length;
  }
  if (at != answered.size()) std::abort();
  return 0;
}
