#pragma once
// One client of the virtual gateway without its socket: what it sends is cut into frames
// by their MBAP header and answered in order, as the gateway answers functions 1 to 6, 15
// and 16; the answers wait here until the socket takes them. Nothing sleeps, flushes or
// writes to a socket on a client's behalf, so a client can neither lose the requests of
// another nor stall it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/export/register_map.h"

namespace cf {

struct ModbusAreas {
  std::vector<std::uint8_t> input, output;  // the data areas, byte 0 first
  ByteOrder order = ByteOrder::HighFirst;
  bool input_registers = true;  // the gateway's read mode
};

// What one Modbus TCP frame may hold: a 7-byte MBAP header and at most 253 bytes of PDU,
// so an MBAP length field (unit id and PDU) of at most 254.
inline constexpr std::size_t kModbusHeader = 7;
inline constexpr std::size_t kModbusMaxFrame = 260;

// The answer to one whole, well-framed request (its MBAP header first): the response or
// the exception the gateway gives. Writes change `areas.output`; the bytes they change
// are added to `written` (each once, in order).
std::vector<std::uint8_t> modbus_answer(ModbusAreas& areas, std::span<const std::uint8_t> request,
                                        std::vector<std::size_t>* written);

class ModbusSession {
 public:
  // Past this much unsent output the client is not read until it has taken some.
  static constexpr std::size_t kOutputLimit = 64 * 1024;

  // Takes what arrived and answers every whole frame in it. A header that is no Modbus TCP
  // (another protocol id, a length under 2 or over 254) breaks the session: nothing after
  // it is answered, and the connection closes once what was answered before is sent.
  void receive(std::span<const std::uint8_t> bytes, ModbusAreas& areas, std::vector<std::size_t>* written);

  bool broken() const { return broken_; }
  bool wants_input() const { return !broken_ && unsent().size() < kOutputLimit; }
  // The answers not yet taken by the socket, and that `count` of them were.
  std::span<const std::uint8_t> unsent() const { return {output_.data() + sent_, output_.size() - sent_}; }
  void sent(std::size_t count);

 private:
  std::vector<std::uint8_t> pending_;  // a frame begun
  std::vector<std::uint8_t> output_;
  std::size_t sent_ = 0;
  bool broken_ = false;
};

}  // namespace cf
