#pragma once
// Which bits of the gateway's input and output data areas the configured items take,
// read as the gateway reads the channel file, and where two of them collide.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/message.h"
#include "core/channels/channel_set.h"

namespace cf {

enum class DataArea { Input, Output };
enum class MapItemKind { ProcessData, Pin2, Pin4, Event, VariableRead, VariableWrite };

// Each kind's names, in the order of the enum: as the register map and the live view show
// it, and as `map --json` writes it.
struct MapItemKindNames {
  MapItemKind kind;
  const char* shown;
  const char* json;
};
inline constexpr MapItemKindNames kMapItemKinds[] = {
    {MapItemKind::ProcessData, "Process data", "process data"},
    {MapItemKind::Pin2, "Pin 2", "pin 2"},
    {MapItemKind::Pin4, "Pin 4", "pin 4"},
    {MapItemKind::Event, "Event", "event"},
    {MapItemKind::VariableRead, "Variable (read)", "variable read"},
    {MapItemKind::VariableWrite, "Variable (write)", "variable write"},
};
constexpr const MapItemKindNames& names_of(MapItemKind k) { return kMapItemKinds[static_cast<int>(k)]; }

struct MapItem {
  DataArea area = DataArea::Input;
  int channel = 0;  // from 0
  MapItemKind kind = MapItemKind::ProcessData;
  std::size_t row = 0;  // position in its list (process data, events, variables)
  std::string id;       // process data / variable Id or index, "Pin 2" / "Pin 4", event code
  std::string subindex;
  std::string name;          // in the user's language where the description has it
  std::string primary_name;  // as stored: the description's primary language
  std::int64_t byte = 0;     // first byte
  int bit = 0;               // start bit
  std::int64_t bytes = 1;    // whole bytes taken; 0 for an item of one bit
  bool active = true;        // disabled events and variables are shown, never collide

  // True when the item takes bit `b` of byte `at`.
  bool covers(std::int64_t at, int b) const;
};

struct MapOverlap {
  DataArea area = DataArea::Input;
  std::int64_t byte = 0;  // the first bit the two share
  int bit = 0;
  std::size_t first = 0, second = 0;  // indexes into DataMap::items
};

struct DataMap {
  std::vector<MapItem> items;
  std::vector<MapOverlap> overlaps;  // one per colliding pair of active items

  // The items on one bit, in item order.
  std::vector<std::size_t> items_at(DataArea area, std::int64_t byte, int bit) const;
};

// The map of every channel that is not disabled. Positions that are not numbers, or lie
// outside 0 to 1438, are left out (the check reports them).
DataMap build_data_map(const ChannelSet& set);

// "Channel #01 process data in PI_Standard/2 \"Pressure\"" and the like, in the user's
// language when rendered.
Message describe(const MapItem& item);
// One line for each pair of items sharing bits: "input 0.0: <item> and <item>".
MessageList overlap_lines(const DataMap& map);

}  // namespace cf
