#pragma once
// An item's value in the gateway's registers: its raw bits where the register map puts
// them, and the engineering value the PLC programmer reads (type, gradient, offset).
// The virtual gateway, the live view and the write command all go through here.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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

// The raw bits that give `value` (gradient and offset applied backwards, rounded to the
// nearest step); nothing when the type has no such value (outside its range, or no number).
std::optional<std::uint64_t> raw_for(const RegisterRow& item, double value);

}  // namespace cf
