#pragma once
// What the process data tab shows of a channel and what its cell edits change.
#include <optional>
#include <string>
#include <vector>

#include "core/channels/channel_set.h"

namespace cf {

// The condition selector: nothing with fewer than two process data entries (the panel
// is hidden); otherwise one text per entry, in order.
std::vector<std::string> condition_entries(const Iodd& d);

// The rows of one side of the selected entry: Id, SubIndex, Name, Type, Length, then
// the item's gradient, offset, position and start bit as stored. Empty when the entry
// has no such side.
struct ProcessDataRow {
  std::string id, subindex, name, type, length;
  std::string gradient, offset, position, bit;
  std::string unit;  // the unit code as stored ("-1": none)
};
std::vector<ProcessDataRow> process_data_rows(const ChannelSet& set, int c, bool in);
// Whether the selected entry of channel c has that side (its sub-tab is shown).
bool has_process_data_side(const ChannelSet& set, int c, bool in);

// Columns 5 to 9 are edited: gradient, offset, position, start bit, unit code. Stored on
// the item found by (Id, SubIndex); false when there is none.
enum class PdColumn { Gradient = 5, Offset = 6, Position = 7, StartBit = 8, Unit = 9 };
bool edit_process_data(ChannelSet& set, int c, bool in, const std::string& id, const std::string& subindex,
                       PdColumn column, const std::string& value);

}  // namespace cf
