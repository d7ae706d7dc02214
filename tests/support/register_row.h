#pragma once
// A register map row built by hand: an item of `bytes` whole bytes (0 for one bit) from
// (byte, bit), its bits placed by the register map's own rule.
#include "core/export/register_map.h"

namespace cf::test {

inline RegisterRow register_row(std::int64_t byte, int bit, std::int64_t bytes, std::int64_t bits, const char* type,
                                ByteOrder order, const char* gradient = "1", const char* offset = "0") {
  RegisterRow r;
  r.byte = byte;
  r.bit = bit;
  r.bit_length = bits;
  r.data_type = type;
  r.gradient = gradient;
  r.offset = offset;
  if (bytes == 0) r.bit_number = byte * 8 + bit;
  r.registers = register_bits(byte, bit, bytes, bits, order);
  return r;
}

}  // namespace cf::test
