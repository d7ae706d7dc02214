#pragma once
// The register table for the PLC programmer: every item the configuration places in
// the gateway's data areas, with the Modbus register and bit it lands on.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/named.h"
#include "core/channels/channel_set.h"
#include "core/channels/data_map.h"
#include "core/channels/device_items.h"
#include "core/iodd/units.h"

namespace cf {

// Which byte of a 16-bit register comes first in the data area. The gateway's documents
// do not say; the Modbus convention is the even byte as the high byte.
enum class ByteOrder { HighFirst, LowFirst };
inline constexpr Named<ByteOrder> kByteOrderNames[] = {{"high-first", ByteOrder::HighFirst},
                                                       {"low-first", ByteOrder::LowFirst}};

// A run of an item's bits inside one register: register bits first_bit..last_bit (0 the
// least significant) hold the value's bits first_value_bit.. in the same direction.
struct RegisterBits {
  std::int64_t register_number = 0;
  int first_bit = 0, last_bit = 0;
  std::int64_t first_value_bit = 0;
  bool operator==(const RegisterBits&) const = default;
};

// Where an item's bits sit in the registers: the one rule the map and everything that
// reads or serves registers follow. The item takes `bytes` whole bytes from (byte, bit)
// (0 for a single bit); a value of several bytes fills them first byte most significant,
// as IO-Link carries it, right-aligned in them. Sorted by register, then bit.
std::vector<RegisterBits> register_bits(std::int64_t byte, int bit, std::int64_t bytes, std::int64_t bit_length,
                                        ByteOrder order);

// Unit codes of the IO-Link standard and their symbols.
using UnitSymbols = std::map<std::int64_t, std::string>;
UnitSymbols read_unit_symbols(const std::filesystem::path& unit_definitions);

struct RegisterRow {
  int channel = 0;  // port, from 1
  DataArea area = DataArea::Input;
  MapItemKind kind = MapItemKind::ProcessData;
  std::int64_t byte = 0;
  int bit = 0;
  std::int64_t bit_length = 1;
  std::int64_t register_number = 0;        // byte / 2
  bool high_byte = true;                   // the item starts in the register's high byte
  std::optional<int> register_bit;         // its lowest bit in the register (0-15), for items in one register
  std::vector<RegisterBits> registers;     // every register the item spans, and its bits there
  std::optional<std::int64_t> bit_number;  // byte * 8 + bit, for one-bit items
  bool splits = false;                     // a value of two bytes or more that starts at an odd byte
  std::string data_type, id, subindex, name, gradient, offset, unit, access;
  std::string description_offset;  // the description's offset, when the stored one was rounded from it
  std::string vendor, device, file;
  bool overlaps = false;
  std::size_t list_row = 0;       // from 1 in its list (process data of its side, events, variables)
  std::optional<RawRange> range;  // the raw values the description allows (process data); none: the type's
  // Its value ranges alone, without the single values beside them (codes such as "overrun"
  // far outside): where a simulated value moves. None: `range`, or the type's.
  std::optional<RawRange> value_range;
};

// What the PLC programmer needs to know beside the table.
struct RegisterMapHeading {
  std::string configuration, ip_address, modbus_port, program_version, date;
};

struct RegisterMap {
  ByteOrder order = ByteOrder::HighFirst;
  bool input_registers = true;  // read data as input registers / status, write data as holding registers / coils
  RegisterMapHeading heading;
  std::vector<RegisterRow> rows;  // by area, then channel, then position
};

// The map of what the editor holds now (names filled as it shows them).
// `primary_texts`: device names in the descriptions' primary language (as stored)
// instead of the user's.
RegisterMap build_register_map(const ChannelSet& set, const DataMap& map, const UnitSymbols& units, ByteOrder order,
                               bool input_registers, bool primary_texts = false);

// RFC 4180, UTF-8 with a byte-order mark, one header row; `separator` ',' or ';'.
std::string register_map_csv(const RegisterMap& map, char separator);
// A self-contained page: the heading, one table per area, a heading per channel naming
// its device, overlaps and split values marked.
std::string register_map_html(const RegisterMap& map);
// The heading, the devices per channel and the rows with typed values (docs/json).
std::string register_map_json(const RegisterMap& map);

}  // namespace cf
