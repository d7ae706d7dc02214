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
// the item's stored fields (gradient, offset, unit code, position, start bit). Empty when
// the entry has no such side.
struct ProcessDataRow {
  std::string id, subindex, name, type, length;
  ProcessDataItem values;  // as stored; a row without an item shows the defaults
};
std::vector<ProcessDataRow> process_data_rows(const ChannelSet& set, int c, bool in);
// Whether the selected entry of channel c has that side (its sub-tab is shown).
bool has_process_data_side(const ChannelSet& set, int c, bool in);

// The item of channel c found by (Id, SubIndex) on one side; none when there is none.
ProcessDataItem* process_data_item(ChannelSet& set, int c, bool in, const std::string& id, const std::string& subindex);

}  // namespace cf
