#pragma once
// What the gateway can hold in each stored number of a channel: one row per field. The
// configuration check lets nothing else pass and the image writer refuses to write
// anything else, so a value outside its row is a message, never a wrapped byte.
#include <cstdint>
#include <string_view>

namespace cf {

enum class StoredField {
  DataPosition,       // a byte of the input or output data area: process data, events, pins
  StartBit,           // a bit within a byte: process data, events, pins, variables
  VariablePosition,   // where a variable is written or read: its first and last byte
  ProcessDataOffset,  // a whole number in 16 bits
  ChannelTimeOut,     // seconds
  EventTimeOut,
  VariableTime,
  VariableReadTime,
  VariableValue,  // a written value: a whole number in 32 bits, signed or not
};

struct FieldLimit {
  StoredField field;
  std::int64_t low, high;
  bool holds(std::int64_t v) const { return v >= low && v <= high; }
};

// Highest byte position of the gateway's input and output data areas.
inline constexpr std::int64_t kLastDataByte = 1438;

inline constexpr FieldLimit kFieldLimits[] = {
    {StoredField::DataPosition, 0, kLastDataByte},
    {StoredField::StartBit, 0, 7},
    {StoredField::VariablePosition, 0, kLastDataByte},
    {StoredField::ProcessDataOffset, -32768, 32767},
    {StoredField::ChannelTimeOut, 0, 65000},
    {StoredField::EventTimeOut, 0, 100000000},
    {StoredField::VariableTime, 0, 4294967295LL},
    {StoredField::VariableReadTime, 0, 65535},
    {StoredField::VariableValue, -2147483648LL, 4294967295LL},
};

constexpr const FieldLimit& limit(StoredField field) {
  for (const FieldLimit& l : kFieldLimits)
    if (l.field == field) return l;
  return kFieldLimits[0];
}

// A variable of `bits` bits at byte `position`: its first and last byte in the data area.
inline bool variable_fits(std::int64_t position, std::int64_t bits) {
  const std::int64_t bytes = bits > 8 ? (bits + 7) / 8 : 1;
  return limit(StoredField::VariablePosition).holds(position) &&
         limit(StoredField::VariablePosition).holds(position + bytes - 1);
}

// A gradient is stored as a 32-bit float: 0, or a magnitude a normal float holds.
inline bool gradient_fits(double g) {
  const double magnitude = g < 0 ? -g : g;
  return magnitude == 0 || (magnitude >= 1.17549435e-38 && magnitude <= 3.40282347e38);
}

}  // namespace cf
