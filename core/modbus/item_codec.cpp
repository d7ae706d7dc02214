/*
 * Converts between registers and the values of the items mapped onto them. Reading goes from
 * read_raw, which gathers an item's bits into one integer, through raw_number, which interprets
 * them by data type, to scaled, which applies gradient and offset. Writing runs backwards, from
 * raw_for to write_raw. ramp_raw makes raw values for a sweep within raw_limits, and the area
 * functions translate between bytes and registers. Nothing is stored between calls, and impossible
 * conversions are reported by an empty optional or false.
 */
#include "core/modbus/item_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/base/text_util.h"

namespace cf {

namespace {

// Shifting a 64-bit value by 64 is undefined, hence the separate case. mask(12) is 0xFFF.
std::uint64_t mask(std::int64_t bits) { return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1; }

// Checks every piece before a register is touched, so write_raw changes either all of an item or
// nothing. An item without registers doesn't fit.
bool fits(const RegisterRow& item, std::size_t count) {
  for (const RegisterBits& b : item.registers)
    if (b.register_number < 0 || static_cast<std::size_t>(b.register_number) >= count) return false;
  return !item.registers.empty();
}

enum class Kind { Unsigned, Signed, Boolean, Float, None };

Kind kind_of(const RegisterRow& item) {
  const std::string& t = item.data_type;
  if (t == "IntegerT") return Kind::Signed;
  if (t == "UIntegerT" || t == "event bit" || t == "digital") return Kind::Unsigned;
  if (t == "BooleanT") return Kind::Boolean;
  if (t == "Float32T") return item.bit_length == 32 ? Kind::Float : Kind::None;
  return Kind::None;
}

// Gradient and offset as stored; either decimal mark, as the gateway takes them.
double gradient_of(const RegisterRow& item) {
  // A missing, unreadable or zero gradient counts as 1, which also keeps the division in raw_for
  // defined.
  const auto g = parse_decimal(item.gradient);
  return g && *g != 0 ? *g : 1.0;
}
double offset_of(const RegisterRow& item) { return parse_decimal(item.offset).value_or(0.0); }

}  // namespace

// Each piece is moved down to bit 0, masked and placed at its first_value_bit. With 0x0001 placed
// at bit 16 and 0x86A0 at bit 0, the result is 0x186A0, or 100000.
std::optional<std::uint64_t> read_raw(const RegisterRow& item, std::span<const std::uint16_t> registers) {
  if (!fits(item, registers.size())) return std::nullopt;
  std::uint64_t raw = 0;
  for (const RegisterBits& b : item.registers) {
    if (b.first_value_bit >= 64) continue;  // a text or record: only its last 64 bits are kept
    const int width = b.last_bit - b.first_bit + 1;
    const std::uint64_t part = (registers[static_cast<std::size_t>(b.register_number)] >> b.first_bit) & mask(width);
    raw |= part << b.first_value_bit;
  }
  return raw;
}

// Bits outside the item's pieces are kept, so registers shared with other items must hold their
// current contents beforehand. Writing 2 to bits 4 to 7 of 0xABCD gives 0xAB2D. Pieces from value
// bit 64 up are set to zero.
bool write_raw(const RegisterRow& item, std::uint64_t raw, std::span<std::uint16_t> registers) {
  if (!fits(item, registers.size())) return false;
  for (const RegisterBits& b : item.registers) {
    const int width = b.last_bit - b.first_bit + 1;
    const auto field = static_cast<std::uint16_t>(mask(width) << b.first_bit);
    const std::uint64_t bits = b.first_value_bit >= 64 ? 0 : raw >> b.first_value_bit;
    const auto part = static_cast<std::uint16_t>((bits & mask(width)) << b.first_bit);
    std::uint16_t& r = registers[static_cast<std::size_t>(b.register_number)];
    r = static_cast<std::uint16_t>((r & ~field) | part);
  }
  return true;
}

std::optional<double> raw_number(const RegisterRow& item, std::uint64_t raw) {
  const std::int64_t bits = std::clamp<std::int64_t>(item.bit_length, 1, 64);
  raw &= mask(bits);
  switch (kind_of(item)) {
    case Kind::Unsigned:
      return static_cast<double>(raw);
    case Kind::Boolean:
      return raw != 0 ? 1.0 : 0.0;
    case Kind::Signed: {
      // The top bit of the item's own width is the sign, and a negative value gets all higher bits
      // set: 0xFE in 8 bits becomes -2.
      const bool negative = (raw >> (bits - 1)) & 1;
      return negative ? static_cast<double>(static_cast<std::int64_t>(raw | ~mask(bits))) : static_cast<double>(raw);
    }
    case Kind::Float:
      return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    case Kind::None:
      break;
  }
  return std::nullopt;
}

double scaled(const RegisterRow& item, double number) {
  if (kind_of(item) == Kind::Boolean) return number;  // a switch: no scaling
  return number * gradient_of(item) + offset_of(item);
}

std::optional<double> engineering_value(const RegisterRow& item, std::uint64_t raw) {
  const auto number = raw_number(item, raw);
  if (!number) return number;
  return scaled(item, *number);
}

// The inverse of engineering_value. A value the item can't carry is refused, not cut to the
// nearest limit. With gradient 0.5, no offset and 8 signed bits, -1.5 becomes -3 and is returned
// as 0xFD.
std::optional<std::uint64_t> raw_for(const RegisterRow& item, double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const std::int64_t bits = item.bit_length;
  const Kind kind = kind_of(item);
  if (kind == Kind::Boolean) {
    if (value != 0 && value != 1) return std::nullopt;
    return static_cast<std::uint64_t>(value);
  }
  if (kind == Kind::None) return std::nullopt;
  const double number = (value - offset_of(item)) / gradient_of(item);
  if (kind == Kind::Float) {
    const auto f = static_cast<float>(number);
    // A finite double such as 1e39 can still exceed the range of a float.
    if (!std::isfinite(f)) return std::nullopt;
    return std::bit_cast<std::uint32_t>(f);
  }
  const double whole = std::round(number);
  if (bits > 53) return std::nullopt;  // beyond what a double holds exactly
  if (kind == Kind::Unsigned) {
    // The range is tested before the cast because converting a double that the integer type can't
    // hold is undefined.
    if (whole < 0 || whole > static_cast<double>(mask(bits))) return std::nullopt;
    return static_cast<std::uint64_t>(whole);
  }
  const double low = -std::ldexp(1.0, static_cast<int>(bits - 1));
  const double high = std::ldexp(1.0, static_cast<int>(bits - 1)) - 1;
  if (whole < low || whole > high) return std::nullopt;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) & mask(bits);
}

// An odd last byte is paired with zero. The bytes 12 34 56 (hex) become 0x1234 and 0x5600 with
// HighFirst, otherwise 0x3412 and 0x0056.
std::vector<std::uint16_t> area_registers(std::span<const std::uint8_t> area, ByteOrder order) {
  std::vector<std::uint16_t> registers((area.size() + 1) / 2);
  for (std::size_t r = 0; r < registers.size(); ++r) {
    const std::uint8_t even = area[2 * r];
    const std::uint8_t odd = 2 * r + 1 < area.size() ? area[2 * r + 1] : 0;
    registers[r] = order == ByteOrder::HighFirst ? static_cast<std::uint16_t>(even << 8 | odd)
                                                 : static_cast<std::uint16_t>(odd << 8 | even);
  }
  return registers;
}

// Bytes beyond the end of the area are dropped, so the padding of an odd area isn't written back.
// Bytes with no register keep their value.
void put_area_registers(std::span<const std::uint16_t> registers, ByteOrder order, std::span<std::uint8_t> area) {
  for (std::size_t r = 0; r < registers.size(); ++r) {
    const auto high = static_cast<std::uint8_t>(registers[r] >> 8), low = static_cast<std::uint8_t>(registers[r]);
    if (2 * r < area.size()) area[2 * r] = order == ByteOrder::HighFirst ? high : low;
    if (2 * r + 1 < area.size()) area[2 * r + 1] = order == ByteOrder::HighFirst ? low : high;
  }
}

std::optional<RawRange> raw_limits(const RegisterRow& item) {
  const Kind kind = kind_of(item);
  // Up to 53 bits the limits are exact as doubles.
  const std::int64_t bits = std::min<std::int64_t>(item.bit_length, 53);
  RawRange type;
  switch (kind) {
    case Kind::None:
      return std::nullopt;
    case Kind::Boolean:
      return RawRange{0, 1};
    case Kind::Float:
      type = {0, 100};
      break;
    case Kind::Unsigned:
      type = {0, static_cast<double>(mask(bits))};
      break;
    case Kind::Signed:
      type = {-std::ldexp(1.0, static_cast<int>(bits - 1)), std::ldexp(1.0, static_cast<int>(bits - 1)) - 1};
      break;
  }
  // A reversed range is ignored in favour of the type's limits. For 8 signed bits, a range of 0 to
  // 500 becomes 0 to 127.
  if (item.range && item.range->low <= item.range->high) {
    if (kind == Kind::Float) return item.range;
    // A description's range wider than its type is cut to what the bits carry.
    return RawRange{std::clamp(item.range->low, type.low, type.high),
                    std::clamp(item.range->high, type.low, type.high)};
  }
  return type;
}

std::optional<std::uint64_t> ramp_raw(const RegisterRow& item, double fraction) {
  // Inside the description's value ranges where it gives them: its single values (error
  // codes, "overrun") may lie far outside what the device measures.
  RegisterRow moving = item;
  if (item.value_range) moving.range = item.value_range;
  const auto limits = raw_limits(moving);
  if (!limits) return std::nullopt;
  const double f = std::clamp(fraction, 0.0, 1.0);
  const Kind kind = kind_of(item);
  // Whole numbers: each value for an equal share of the ramp, the highest included.
  const double number = limits->low + (limits->high - limits->low + (kind == Kind::Float ? 0 : 1)) * f;
  if (kind == Kind::Float) return std::bit_cast<std::uint32_t>(static_cast<float>(number));
  // At fraction 1 the number lies one past the top, so it is clamped. For limits 0 to 3, fraction
  // 0.5 gives 2, and 1 gives 4, cut to 3.
  const double whole = std::clamp(std::floor(number), limits->low, limits->high);
  // Negative numbers go through a signed integer, as a direct cast to unsigned would be undefined,
  // and the mask drops the sign bits above the item's width.
  if (kind == Kind::Signed) return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) & mask(item.bit_length);
  return static_cast<std::uint64_t>(whole);
}

}  // namespace cf
