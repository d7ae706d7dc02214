#pragma once
// The items a device description gives a port: its variables, and the items of one
// side of a process data variant placed from a byte, each with its name and type texts
// in the description's primary language.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/channels/channel_model.h"
#include "core/iodd/iodd_model.h"

namespace cf {

// Whole bytes taken by a number of bits.
std::int64_t bytes_of(std::int64_t bits);
// Byte length of a bit length text; a text that is not a number counts as `fallback` bits.
std::int64_t bytes_of_text(std::string_view bits, std::int64_t fallback);
// A position kept far from overflow in the sums of placement.
int clamp_int(std::int64_t v);

// Standard variable references first, then the device's own variables.
std::vector<VariableItem> all_variable_items(const Iodd& d);

// The items of one ProcessDataIn/Out placed from byte P; `end` receives the first byte
// after them.
ProcDataList process_data_items(const ProcessDataSide& pd, bool in, const Iodd& d, std::int64_t P, std::int64_t& end);

// The same placed from 0: what the process data grids list.
ProcDataList describe_process_data(const Iodd& d, const ProcessDataSide& pd, bool in);

// The simple type of an item of `type`: the type itself, its array's element, or the
// record item `subindex` (references resolved in the scope); none when there is none.
const IoddSimpleType* simple_type_at(const Iodd& d, const IoddDataType* type, std::int32_t subindex, bool standard);

// The lowest and highest raw value the description allows an item of a process data
// side (its value ranges and single values together); nothing when it names none.
struct RawRange {
  double low = 0, high = 0;
};
// The raw values the description allows an item (its value ranges and single values),
// and its value ranges alone (where a measured value lies: single values beside them are
// often codes far outside, such as "overrun"). None where it gives none.
struct DescriptionRanges {
  std::optional<RawRange> allowed, values;
};
DescriptionRanges process_data_ranges(const Iodd& d, const ProcessDataSide& pd, std::string_view subindex);

}  // namespace cf
