#pragma once
// An item's value in the gateway's registers: its raw bits where the register map puts
// them, and the engineering value the PLC programmer reads (type, gradient, offset).
// The virtual gateway, the live view and the write command all go through here.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/export/register_map.h"

namespace cf {

// The item's raw bits out of the registers of its area (indexed by register number).
// Nothing when a register it needs is outside `registers`.
std::optional<std::uint64_t> read_raw(const RegisterRow& item, std::span<const std::uint16_t> registers);

// Puts `raw` into the item's bits, leaving every other bit of the registers as it was.
// False (and nothing changed) when a register it needs is outside `registers`.
bool write_raw(const RegisterRow& item, std::uint64_t raw, std::span<std::uint16_t> registers);

// The raw bits as a number of the item's type: two's complement for IntegerT, the bits
// of a float for Float32T, 0 or 1 for BooleanT, unsigned otherwise; then times its
// gradient plus its offset. Nothing for a type that is no number (strings, records).
std::optional<double> engineering_value(const RegisterRow& item, std::uint64_t raw);

// The raw bits as a number of the item's type, before gradient and offset.
std::optional<double> raw_number(const RegisterRow& item, std::uint64_t raw);

// A raw number in engineering units (gradient and offset; none for a switch).
double scaled(const RegisterRow& item, double number);

// The raw bits that give `value` (gradient and offset applied backwards, rounded to the
// nearest step); nothing when the type has no such value (outside its range, or no number).
std::optional<std::uint64_t> raw_for(const RegisterRow& item, double value);

// A data area as the registers it is served as, in the byte order assumed, and back
// (a register past the area's last byte reads the missing byte as 0).
std::vector<std::uint16_t> area_registers(std::span<const std::uint8_t> area, ByteOrder order);
void put_area_registers(std::span<const std::uint16_t> registers, ByteOrder order, std::span<std::uint8_t> area);

// The lowest and highest raw values the item takes: the description's range where it
// gives one, else its type's (floats: 0 to 100, for a ramp that reads well).
// Nothing for a type that is no number.
std::optional<RawRange> raw_limits(const RegisterRow& item);

// The virtual gateway's value for an input item `fraction` (0 to 1) along a ramp from
// its lowest to its highest raw value (within the description's value ranges where it
// gives them); nothing for a type that is no number.
std::optional<std::uint64_t> ramp_raw(const RegisterRow& item, double fraction);

}  // namespace cf
