#pragma once
// What the gateway can hold in a stored number of a channel. Each field's range sits in
// its row of the field tables (item_fields.h); these are the ranges several fields share.
// The configuration check lets nothing else pass and the image writer refuses to write
// anything else, so a value outside its range is a message, never a wrapped byte.
#include <cstdint>

namespace cf {

struct ValueRange {
  std::int64_t low = 0, high = 0;
  constexpr bool holds(std::int64_t v) const { return v >= low && v <= high; }
  constexpr bool operator==(const ValueRange&) const = default;
};

// Highest byte position of the gateway's input and output data areas.
inline constexpr std::int64_t kLastDataByte = 1438;

inline constexpr ValueRange kDataByte{0, kLastDataByte};  // a byte of the input or output data area
inline constexpr ValueRange kStartBit{0, 7};              // a bit within a byte
inline constexpr ValueRange kByte{0, 255};
inline constexpr ValueRange kWord{0, 65535};
inline constexpr ValueRange kSignedWord{-32768, 32767};
inline constexpr ValueRange kLongWord{0, 4294967295LL};
// A variable's written value: a whole number in 32 bits, signed or not.
inline constexpr ValueRange kVariableValue{-2147483648LL, 4294967295LL};

// A variable of `bits` bits at byte `position`: its first and last byte in the data area.
inline bool variable_fits(std::int64_t position, std::int64_t bits) {
  const std::int64_t bytes = bits > 8 ? (bits + 7) / 8 : 1;
  return kDataByte.holds(position) && kDataByte.holds(position + bytes - 1);
}

// A gradient is stored as a 32-bit float: 0, or a magnitude a normal float holds.
inline bool gradient_fits(double g) {
  const double magnitude = g < 0 ? -g : g;
  return magnitude == 0 || (magnitude >= 1.17549435e-38 && magnitude <= 3.40282347e38);
}

}  // namespace cf
