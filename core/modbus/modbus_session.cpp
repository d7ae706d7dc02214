/*
 * Answers Modbus TCP requests against two in-memory byte areas, with no socket involved. Received
 * bytes gather in a buffer, are cut into frames by the length in their header, and each whole
 * frame goes through modbus_answer, whose reply joins the output queue in request order. Coils and
 * registers are two views of the same area bytes; only the register view depends on the area's
 * byte order. Writes change the output area in place and report the bytes whose value really
 * changed. The queue drains as the caller tells how much was sent.
 */
#include "core/modbus/modbus_session.h"

#include <algorithm>

namespace cf {

namespace {

// Exception codes, and the largest counts one request may carry.
constexpr std::uint8_t kIllegalFunction = 1, kIllegalAddress = 2, kIllegalValue = 3;
// These keep a PDU within 253 bytes: 2000 bits or 125 registers are 250 data bytes after 2 leading
// ones, 1968 bits or 123 registers are 246 after 6.
constexpr std::size_t kMaxReadBits = 2000, kMaxReadRegisters = 125, kMaxWriteBits = 1968, kMaxWriteRegisters = 123;

// Modbus puts the high byte first on the wire, whatever the areas' order: 0x01 0x2C is 300.
std::uint16_t word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void put_word(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v);
}

// The MBAP header of the request with the length of `pdu`, then the PDU.
std::vector<std::uint8_t> framed(std::span<const std::uint8_t> request, std::span<const std::uint8_t> pdu) {
  std::vector<std::uint8_t> out(kModbusHeader + pdu.size());
  std::copy_n(request.begin(), 4, out.begin());  // transaction and protocol
  // The length field counts the unit byte as well as the PDU, so a 5-byte PDU gives 6 and a frame
  // of 12 bytes.
  put_word(out, 4, static_cast<std::uint16_t>(pdu.size() + 1));
  out[6] = request[6];  // the unit, as asked
  std::copy(pdu.begin(), pdu.end(), out.begin() + kModbusHeader);
  return out;
}

// Codes 128 to 255 are those of exception responses: asked for, the code byte stays as sent.
std::vector<std::uint8_t> exception(std::span<const std::uint8_t> request, std::uint8_t code) {
  // The high bit marks an exception: a refused function 3 answers 0x83.
  const std::uint8_t pdu[] = {static_cast<std::uint8_t>(request[7] | 0x80), code};
  return framed(request, pdu);
}

// Register r lies in bytes 2r and 2r + 1, and byte 2r must exist. Bytes 0x12 0x34 read as 0x1234
// with HighFirst, as 0x3412 otherwise.
std::uint16_t register_of(const std::vector<std::uint8_t>& area, std::size_t r, ByteOrder order) {
  const std::uint8_t even = area[2 * r];
  const std::uint8_t odd = 2 * r + 1 < area.size() ? area[2 * r + 1] : 0;  // past the last byte: 0
  return order == ByteOrder::HighFirst ? static_cast<std::uint16_t>(even << 8 | odd)
                                       : static_cast<std::uint16_t>(odd << 8 | even);
}

// The inverse of register_of. In an area of odd length the last register has only its even byte,
// and the other half of the value is dropped.
void put_register(std::vector<std::uint8_t>& area, std::size_t r, std::uint16_t v, ByteOrder order) {
  const auto high = static_cast<std::uint8_t>(v >> 8), low = static_cast<std::uint8_t>(v);
  area[2 * r] = order == ByteOrder::HighFirst ? high : low;
  if (2 * r + 1 < area.size()) area[2 * r + 1] = order == ByteOrder::HighFirst ? low : high;
}

// Bits count from the lowest of each byte: bit 10 is mask 0x04 of byte 1.
void put_bit(std::vector<std::uint8_t>& area, std::size_t bit, bool on) {
  const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
  area[bit / 8] = static_cast<std::uint8_t>(on ? area[bit / 8] | mask : area[bit / 8] & ~mask);
}

// The bytes [first, last) of the output area that a write changed, each once, in order.
void note_written(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& area, std::size_t first,
                  std::vector<std::size_t>* written) {
  if (!written) return;
  // `before` is a copy of the area from byte `first`, taken ahead of the write. Writing a value
  // already there therefore reports nothing.
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != area[first + i] && std::find(written->begin(), written->end(), first + i) == written->end())
      written->push_back(first + i);
}

}  // namespace

// Needs at least 8 bytes, since the function code at index 7 is read unchecked; receive ensures
// this by refusing lengths under 2. Checks run in a fixed order: function, PDU length, count or
// value, then address. The output area is touched only after all of them pass, so a refused
// request changes nothing.
std::vector<std::uint8_t> modbus_answer(ModbusAreas& areas, std::span<const std::uint8_t> request,
                                        std::vector<std::size_t>* written) {
  const std::uint8_t f = request[7];
  const std::uint8_t* pdu = request.data() + kModbusHeader;
  const std::size_t pdu_size = request.size() - kModbusHeader;
  if (!((f >= 1 && f <= 6) || f == 15 || f == 16)) return exception(request, kIllegalFunction);
  // A PDU whose length disagrees with what it says of itself.
  if (pdu_size < 5) return exception(request, kIllegalValue);
  const std::size_t first = word(pdu + 1), count = word(pdu + 3);
  if (f == 15 || f == 16) {
    const std::size_t bytes = pdu_size >= 6 ? pdu[5] : 0;
    // Coils are packed eight to a byte, rounded up: 10 coils need 2 bytes, 10 registers 20.
    const std::size_t needed = f == 16 ? count * 2 : (count + 7) / 8;
    if (pdu_size < 6 || bytes != needed || pdu_size != 6 + bytes) return exception(request, kIllegalValue);
  } else if (pdu_size != 5) {
    return exception(request, kIllegalValue);
  }
  // Read mode off: one address, two directions; a read of holding registers or coils
  // gives the input area, every write goes to the output area.
  const bool from_input = f == 2 || f == 4 || (!areas.input_registers && (f == 1 || f == 3));
  const std::vector<std::uint8_t>& source = from_input ? areas.input : areas.output;
  std::vector<std::uint8_t>& output = areas.output;
  // An odd last byte still makes a register: 5 bytes give 3 registers and 40 bits.
  const std::size_t bits = source.size() * 8, registers = (source.size() + 1) / 2;
  switch (f) {
    case 1:
    case 2: {
      if (count < 1 || count > kMaxReadBits) return exception(request, kIllegalValue);
      if (first + count > bits) return exception(request, kIllegalAddress);
      // The vector starts zeroed, so the unused high bits of the last byte stay 0 when count is no
      // multiple of 8.
      std::vector<std::uint8_t> answer(2 + (count + 7) / 8);
      answer[0] = f;
      answer[1] = static_cast<std::uint8_t>((count + 7) / 8);
      for (std::size_t k = 0; k < count; ++k)
        if ((source[(first + k) / 8] >> ((first + k) % 8)) & 1)
          answer[2 + k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
      return framed(request, answer);
    }
    case 3:
    case 4: {
      if (count < 1 || count > kMaxReadRegisters) return exception(request, kIllegalValue);
      if (first + count > registers) return exception(request, kIllegalAddress);
      std::vector<std::uint8_t> answer(2 + 2 * count);
      answer[0] = f;
      answer[1] = static_cast<std::uint8_t>(2 * count);
      // register_of applies the area's byte order; put_word then sends the value high byte first.
      for (std::size_t k = 0; k < count; ++k) put_word(answer, 2 + 2 * k, register_of(source, first + k, areas.order));
      return framed(request, answer);
    }
    case 5: {
      // `count` is the coil's value here: on or off, nothing else.
      if (count != 0xFF00 && count != 0x0000) return exception(request, kIllegalValue);
      if (first >= output.size() * 8) return exception(request, kIllegalAddress);
      const std::vector<std::uint8_t> before(1, output[first / 8]);
      put_bit(output, first, count == 0xFF00);
      note_written(before, output, first / 8, written);
      // A write is confirmed by the first five PDU bytes of its request: function, address, and
      // value or count.
      return framed(request, {pdu, 5});
    }
    case 6: {
      if (first >= (output.size() + 1) / 2) return exception(request, kIllegalAddress);
      // The end is clamped for an odd area: register 2 of 5 bytes covers byte 4 alone.
      const std::size_t at = 2 * first, end = std::min(at + 2, output.size());
      const std::vector<std::uint8_t> before(output.begin() + static_cast<std::ptrdiff_t>(at),
                                             output.begin() + static_cast<std::ptrdiff_t>(end));
      put_register(output, first, static_cast<std::uint16_t>(count), areas.order);
      note_written(before, output, at, written);
      return framed(request, {pdu, 5});
    }
    case 15: {
      if (count < 1 || count > kMaxWriteBits) return exception(request, kIllegalValue);
      if (first + count > output.size() * 8) return exception(request, kIllegalAddress);
      // Every byte the coils touch is copied, partial ones too: 4 coils from 6 on span bytes 0 and
      // 1.
      const std::size_t at = first / 8, end = (first + count + 7) / 8;
      const std::vector<std::uint8_t> before(output.begin() + static_cast<std::ptrdiff_t>(at),
                                             output.begin() + static_cast<std::ptrdiff_t>(end));
      for (std::size_t k = 0; k < count; ++k) put_bit(output, first + k, (pdu[6 + k / 8] >> (k % 8)) & 1);
      note_written(before, output, at, written);
      return framed(request, {pdu, 5});
    }
    default: {  // 16
      if (count < 1 || count > kMaxWriteRegisters) return exception(request, kIllegalValue);
      if (first + count > (output.size() + 1) / 2) return exception(request, kIllegalAddress);
      const std::size_t at = 2 * first, end = std::min(2 * (first + count), output.size());
      const std::vector<std::uint8_t> before(output.begin() + static_cast<std::ptrdiff_t>(at),
                                             output.begin() + static_cast<std::ptrdiff_t>(end));
      // The address check above lets the last register be a half one, which put_register handles.
      for (std::size_t k = 0; k < count; ++k) put_register(output, first + k, word(pdu + 6 + 2 * k), areas.order);
      note_written(before, output, at, written);
      return framed(request, {pdu, 5});
    }
  }
}

void ModbusSession::receive(std::span<const std::uint8_t> bytes, ModbusAreas& areas,
                            std::vector<std::size_t>* written) {
  if (broken_) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::size_t at = 0;
  // A read may end inside a frame or hold several, so whole frames are taken until too little is
  // left.
  while (pending_.size() - at >= kModbusHeader) {
    const std::uint8_t* header = pending_.data() + at;
    const std::size_t length = word(header + 4);
    if (word(header + 2) != 0 || length < 2 || length > kModbusMaxFrame - 6) {
      broken_ = true;
      break;
    }
    // The length field counts what follows it, and 6 bytes come up to its end: length 6 means a
    // 12-byte frame.
    const std::size_t frame = 6 + length;
    if (pending_.size() - at < frame) break;
    // The request is a view into pending_, so pending_ must not change until the loop is done;
    // `at` only marks what was used.
    const std::vector<std::uint8_t> answer = modbus_answer(areas, {header, frame}, written);
    output_.insert(output_.end(), answer.begin(), answer.end());
    at += frame;
  }
  // An unfinished frame stays for the next call: of 20 bytes holding one 12-byte frame, 8 remain.
  // A broken session keeps nothing.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(broken_ ? pending_.size() : at));
}

void ModbusSession::sent(std::size_t count) {
  // Clamping keeps sent_ within output_, which unsent() relies on for its subtraction.
  sent_ += std::min(count, output_.size() - sent_);
  // What the socket took is dropped once it is most of the buffer.
  if (sent_ == output_.size()) {
    output_.clear();
    sent_ = 0;
  } else if (sent_ > kOutputLimit) {
    // Erasing moves the unsent rest to the front, so it waits until more than kOutputLimit bytes
    // are done with. Spans taken from unsent() earlier no longer hold.
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(sent_));
    sent_ = 0;
  }
}

}  // namespace cf
