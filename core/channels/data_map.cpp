/*
 * Places the configured items on the bits of the input and output areas and finds the pairs that
 * share a bit. Builder first gathers the items channel by channel, then find_overlaps runs once
 * over the finished list; overlaps hold item indexes, so the list must not be reordered
 * afterwards. A byte and a bit become one linear bit number, and the overlap search and
 * MapItem::covers measure an item alike, with 0 bytes standing for a single bit. describe and
 * overlap_lines turn the result into messages.
 */
#include "core/channels/data_map.h"

#include <cstdio>
#include <set>
#include <utility>

#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

namespace {

// Bits in one area. Positions run from 0 to 1438, which makes 1439 * 8 = 11512.
constexpr std::int64_t kBits = (kMaxDataPosition + 1) * 8;

// Byte 2, bit 3 becomes 2 * 8 + 3 = 19.
std::int64_t linear(std::int64_t byte, int bit) { return byte * 8 + bit; }

// Whole bytes an item of `bits` takes; 0 for a single bit (packed booleans, pins, events).
std::int64_t bytes_for(const std::string& bits) {
  // "1" gives 0, "12" gives 2. Text that is no number, zero and negative lengths count as one
  // byte, so such an item still shows up in the map.
  const auto n = parse_int64(trim(bits));
  if (n && *n == 1) return 0;
  return n && *n > 1 ? (*n + 7) / 8 : 1;
}

std::string unnamed_variable(const VariableItem& v) {
  return "Index " + v.Index + (v.SubIndex.empty() ? std::string() : " SubIndex " + v.SubIndex);
}

// Holds the set by reference and must not outlive it. A second find_overlaps on the same builder
// would append every pair again.
struct Builder {
  const ChannelSet& set;
  DataMap map;

  // Adds the item when its place is a position of the area; false otherwise.
  void add(MapItem item, const std::string& position, const std::string& bit) {
    const auto p = parse_int64(trim(position));
    const auto b = parse_int64(trim(bit));
    if (!p || *p < 0 || *p > kMaxDataPosition) return;
    item.byte = *p;
    // A bad position drops the item, but a bad bit only falls back to 0: position "12" with bit
    // "9" lands on 12.0.
    item.bit = b && *b >= 0 && *b <= 7 ? static_cast<int>(*b) : 0;
    map.items.push_back(std::move(item));
  }

  void process_data(int c, const Channel& ch, bool in) {
    const auto& list = ch.pd_list(in);
    if (!list) return;
    for (std::size_t k = 0; k < list->size(); ++k) {
      const ProcessDataItem& p = (*list)[k];
      MapItem m;
      m.area = in ? DataArea::Input : DataArea::Output;
      m.channel = c;
      m.row = k;
      m.id = p.variableId;
      m.subindex = p.SubIndex;
      m.name = shown_name(p);
      m.primary_name = p.Name;
      m.bytes = bytes_for(p.BitLength);
      add(std::move(m), p.position, p.bit);
    }
  }

  void pin(int c, DataArea area, bool pin2, const std::string& position, const std::string& bit) {
    MapItem m;
    m.area = area;
    m.channel = c;
    m.kind = pin2 ? MapItemKind::Pin2 : MapItemKind::Pin4;
    m.id = pin2 ? "Pin 2" : "Pin 4";
    m.name = pin2 ? set.channel(c).pin2_mnemonic : set.channel(c).pin4_mnemonic;
    m.primary_name = m.name;
    m.bytes = 0;
    add(std::move(m), position, bit);
  }

  void events(int c, const Channel& ch) {
    for (std::size_t k = 0; k < ch.events.size(); ++k) {
      const EventItem& e = ch.events[k];
      // The area is not set here, so events keep MapItem's default, the input area.
      MapItem m;
      m.channel = c;
      m.kind = MapItemKind::Event;
      m.row = k;
      m.id = std::to_string(e.code);
      m.name = shown_name(e);
      m.primary_name = e.Name;
      m.bytes = 0;
      m.active = e.Enable;
      add(std::move(m), e.Position, e.Bit);
    }
  }

  void variables(int c, const Channel& ch) {
    for (std::size_t k = 0; k < ch.variables.size(); ++k) {
      const VariableItem& v = ch.variables[k];
      // One variable can give two items, its read value in the input area and its written value in
      // the output area, each with its own position and bit. A blank position means that direction
      // is not mapped.
      for (bool read : {true, false}) {
        const std::string& position = read ? v.read_position : v.Position;
        if (trim(position).empty()) continue;
        MapItem m;
        m.area = read ? DataArea::Input : DataArea::Output;
        m.channel = c;
        m.kind = read ? MapItemKind::VariableRead : MapItemKind::VariableWrite;
        m.row = k;
        m.id = v.Index;
        m.subindex = v.SubIndex;
        m.name = shown_name(v);
        m.primary_name = v.Name;
        // A standard variable carries no name of its own here: its index and subindex say which.
        if (m.name.empty()) m.name = m.primary_name = unnamed_variable(v);
        m.bytes = bytes_for(v.bit_length);
        m.active = v.Enable;
        add(std::move(m), position, read ? v.read_bit : v.Bit);
      }
    }
  }

  void channel(int c) {
    const Channel& ch = set.channel(c);
    const bool io_link = ch.mode == PortMode::IoLink;
    const bool digital = is_digital(ch.mode);
    if (!io_link && !digital) return;  // a disabled port takes nothing
    // The order of these calls is the item order that items_at and the overlap pairs follow:
    // process data, pins, events, variables.
    if (io_link) {
      process_data(c, ch, true);
      process_data(c, ch, false);
    }
    // Pin 2 is read on a class A port that reads it, whatever the mode.
    if (ch.class_a && ch.read_pin2) pin(c, DataArea::Input, true, ch.pin2_position, ch.pin2_bit);
    if (digital)
      pin(c, ch.mode == PortMode::DigitalIn ? DataArea::Input : DataArea::Output, false, ch.pin4_position, ch.pin4_bit);
    if (io_link) {
      events(c, ch);
      variables(c, ch);
    }
  }

  void find_overlaps() {
    // One slot for each bit of both areas, input from 0 and output from kBits, so items of
    // different areas never meet. Output 1.2, for example, is slot kBits + 10.
    std::vector<std::vector<std::size_t>> taken(static_cast<std::size_t>(2 * kBits));
    for (std::size_t i = 0; i < map.items.size(); ++i) {
      const MapItem& m = map.items[i];
      if (!m.active) continue;
      const std::int64_t from = linear(m.byte, m.bit);
      const std::int64_t count = m.bytes == 0 ? 1 : m.bytes * 8;
      const std::int64_t base = m.area == DataArea::Input ? 0 : kBits;
      // An item that runs past the end counts up to the last bit of its area. Without the b <
      // kBits test an input item would spill into the output slots, and an output item past the
      // vector.
      for (std::int64_t b = from; b < from + count && b < kBits; ++b)
        taken[static_cast<std::size_t>(base + b)].push_back(i);
    }
    std::set<std::pair<std::size_t, std::size_t>> seen;
    for (std::size_t at = 0; at < taken.size(); ++at) {
      const auto& on = taken[at];
      for (std::size_t x = 0; x < on.size(); ++x)
        for (std::size_t y = x + 1; y < on.size(); ++y) {
          // Slots are filled in index order, so on[x] is always below on[y] and a pair has one
          // spelling. Two items sharing all of byte 5 meet on eight bits but are reported once, at
          // 5.0, because the scan goes upwards.
          if (!seen.insert({on[x], on[y]}).second) continue;
          const std::int64_t bit = static_cast<std::int64_t>(at) % kBits;
          map.overlaps.push_back({at < static_cast<std::size_t>(kBits) ? DataArea::Input : DataArea::Output, bit / 8,
                                  static_cast<int>(bit % 8), on[x], on[y]});
        }
    }
  }
};

}  // namespace

// The end is exclusive: two bytes from 4.0 take bits 32 to 47, so 6.0 (bit 48) is free. Neither
// area nor `active` is looked at; items_at tests the area itself and returns disabled items too.
bool MapItem::covers(std::int64_t at, int b) const {
  const std::int64_t from = linear(byte, bit);
  const std::int64_t count = bytes == 0 ? 1 : bytes * 8;
  const std::int64_t x = linear(at, b);
  return x >= from && x < from + count;
}

std::vector<std::size_t> DataMap::items_at(DataArea area, std::int64_t byte, int bit) const {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].area == area && items[i].covers(byte, bit)) found.push_back(i);
  return found;
}

DataMap build_data_map(const ChannelSet& set) {
  Builder b{set, {}};
  for (int c = 0; c < set.port_count; ++c) b.channel(c);
  b.find_overlaps();
  // A member is not moved implicitly on return; without std::move the whole map would be copied.
  return std::move(b.map);
}

Message describe(const MapItem& item) {
  int index = ui::kMapItemPin;
  switch (item.kind) {
    case MapItemKind::ProcessData:
      index = item.area == DataArea::Input ? ui::kMapItemProcessDataIn : ui::kMapItemProcessDataOut;
      break;
    case MapItemKind::Pin2:
    case MapItemKind::Pin4:
      break;
    case MapItemKind::Event:
      index = ui::kMapItemEvent;
      break;
    case MapItemKind::VariableRead:
      index = ui::kMapItemVariableRead;
      break;
    case MapItemKind::VariableWrite:
      index = ui::kMapItemVariableWrite;
      break;
  }
  // Ids and names are the description's own, never translated.
  std::string s = item.id;
  // An unnamed variable 40 with subindex 2 reads 40/2: its made-up name "Index 40 SubIndex 2" is
  // left off below.
  if (!item.subindex.empty()) s += "/" + item.subindex;
  // A name made of the index says nothing the id does not.
  if (!item.name.empty() && !item.name.starts_with("Index " + item.id)) s += " \"" + item.name + "\"";
  Message m = warning_message(index, {std::int64_t{item.channel + 1}, std::move(s)});
  if (!item.active) return warning_message(ui::kMapItemDisabled, {MessageList{{std::move(m)}, ""}});
  return m;
}

MessageList overlap_lines(const DataMap& map) {
  MessageList lines;
  // first and second index this map's own items, so the overlaps must come from the same build.
  for (const MapOverlap& o : map.overlaps)
    lines.items.push_back(warning_message(o.area == DataArea::Input ? ui::kOverlapLineInput : ui::kOverlapLineOutput,
                                          {o.byte, std::int64_t{o.bit}, MessageList{{describe(map.items[o.first])}, ""},
                                           MessageList{{describe(map.items[o.second])}, ""}}));
  return lines;
}

}  // namespace cf
