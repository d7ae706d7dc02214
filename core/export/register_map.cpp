/*
 * Turns the gateway's data map into a table of Modbus registers, coils and discrete inputs, and
 * prints that table as CSV, HTML or JSON. build_register_map does the joining: for each active map
 * item, describe_item adds what the device description knows and register_bits works out which
 * register bits the value fills. The three writers read only the finished RegisterMap, whose
 * heading build_register_map leaves for its caller to fill in. CSV and HTML share one list of
 * columns and one list of cells, matched by position, while JSON has its own keys.
 */
#include "core/export/register_map.h"
#include "core/base/json.h"

#include <algorithm>
#include <map>
#include <pugixml.hpp>

#include "core/base/file_util.h"
#include "core/base/text_util.h"
#include "core/channels/channel_view.h"
#include "core/iodd/units.h"

namespace cf {

namespace fs = std::filesystem;

// Where a code occurs twice in the table, the later symbol replaces the earlier one.
UnitSymbols read_unit_symbols(const fs::path& unit_definitions) {
  UnitSymbols units;
  const UnitTable table(unit_definitions);
  for (const Unit& u : table.units()) units[u.code] = u.symbol;
  return units;
}

namespace {

std::string area_text(DataArea a) { return a == DataArea::Input ? "input" : "output"; }

// What the item is, from the editor's lists.
void describe_item(const ChannelSet& set, const MapItem& m, const UnitSymbols& units, const PortRow& port,
                   RegisterRow& r) {
  // m.row is an index into the list that the item's kind selects, and it is used without a check.
  // The set therefore has to be the one the map was built from, with its lists unchanged since.
  const Channel& ch = set.channel(m.channel);
  switch (m.kind) {
    case MapItemKind::ProcessData: {
      const ProcessDataItem& p = (*ch.pd_list(m.area == DataArea::Input))[m.row];
      r.data_type = p.VarType;
      r.gradient = p.gradient;
      r.offset = p.offset;
      r.description_offset = p.description_offset;
      // A known unit code gives its symbol, and an unknown one stays visible as, say, "unit 9999".
      // A text that is no number, or a negative one, leaves the unit as it was.
      if (const auto code = parse_int64(trim(p.unitCode)); code && *code >= 0) {
        const auto it = units.find(*code);
        r.unit = it != units.end() ? it->second : "unit " + std::to_string(*code);
      }
      // r.bit_length already holds the item's whole bytes. A positive length from the description
      // replaces it: a 2-byte item with BitLength "14" goes from 16 to 14.
      if (const auto bits = parse_int64(trim(p.BitLength)); bits && *bits > 0) r.bit_length = *bits;
      r.access = m.area == DataArea::Input ? "ro" : "wo";
      const IoddProcessData* entry = set.selected_process_data(m.channel);
      // There may be no selected process data entry, or the entry may have no part for this
      // direction. The row then goes out without ranges.
      const ProcessDataSide* side =
          entry ? (m.area == DataArea::Input ? entry->ProcessDataIn : entry->ProcessDataOut).get() : nullptr;
      if (side && set.iodd(m.channel)) {
        const DescriptionRanges ranges = process_data_ranges(*set.iodd(m.channel), *side, p.SubIndex);
        r.range = ranges.allowed;
        r.value_range = ranges.values;
      }
      break;
    }
    case MapItemKind::VariableRead:
    case MapItemKind::VariableWrite: {
      const VariableItem& v = ch.variables[m.row];
      r.data_type = v.VarType;
      r.access = v.Access;
      if (const auto bits = parse_int64(trim(v.bit_length)); bits && *bits > 0) r.bit_length = *bits;
      break;
    }
    case MapItemKind::Event:
      r.data_type = "event bit";
      r.access = "ro";
      break;
    case MapItemKind::Pin2:
    case MapItemKind::Pin4:
      r.data_type = "digital";
      r.access = m.area == DataArea::Input ? "ro" : "wo";
      break;
  }
  // Zero bytes marks an item of a single bit. This stands after the switch so that it overrides a
  // length taken from the description.
  if (m.bytes == 0) r.bit_length = 1;
  r.vendor = port.vendor;
  r.device = port.device;
  r.file = port.file;
}

// A plain decimal number, as a spreadsheet reads it: "-100", "0.1", "1e-3".
bool is_number(const std::string& s) {
  // One position walks through the text and has to arrive exactly at its end. Each group of digits
  // needs at least one digit, so ".5", "5.", "1e" and "1,5" are refused, as are blanks and the
  // empty text; "+5" is accepted.
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return at > from;
  };
  if (at < s.size() && (s[at] == '-' || s[at] == '+')) ++at;
  if (!digits()) return false;
  // The comma operator steps over the point before digits runs, so it is the digits after the
  // point that are tested.
  if (at < s.size() && s[at] == '.' && (++at, !digits())) return false;
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    ++at;
    if (at < s.size() && (s[at] == '-' || s[at] == '+')) ++at;
    if (!digits()) return false;
  }
  return at == s.size();
}

// A text a spreadsheet would take for a formula gets a leading apostrophe, so a name
// from a description can never run anything; numbers stay numbers.
std::string spreadsheet_safe(const std::string& s) {
  // "-100" starts with one of the listed characters but is a number and stays as it is; "-x" and
  // "=A1" get the apostrophe.
  if (s.empty() || std::string_view("=+-@\t\r").find(s.front()) == std::string_view::npos || is_number(s)) return s;
  return "'" + s;
}

std::string csv_field(const std::string& raw, char separator) {
  // The apostrophe comes first, so that the quotes enclose it too. A field is quoted only when it
  // holds a quote, a line break or the separator, and a quote inside it is doubled: a"b becomes
  // "a""b".
  const std::string s = spreadsheet_safe(raw);
  if (s.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

// Works through the text in a single pass, so the ampersands of the entities it writes are not
// escaped again.
std::string html(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string order_text(ByteOrder o) {
  return o == ByteOrder::HighFirst ? "even byte = high byte of the register (Modbus convention)"
                                   : "even byte = low byte of the register";
}

std::string mode_text(bool input_registers) {
  return input_registers ? "read data: input registers / discrete inputs; write data: holding registers / coils"
                         : "read mode off: all data through holding registers / coils";
}

// The columns, with what the derived ones assume in their names: a CSV is a header row
// and data rows, nothing a spreadsheet or a PLC tool would have to skip.
std::vector<std::string> columns(ByteOrder order) {
  // raw_cells fills its cells by position in this order, so a column added or moved here has to be
  // added or moved there as well. Some headings are also looked up by their text: by
  // device_column, for the decimal comma in register_map_csv and for the split marking in
  // register_map_html. A heading renamed only here loses that treatment without an error.
  return {"Channel",
          "Area",
          "Kind",
          "Byte",
          "Start bit",
          "Bit length",
          "Register (0-based)",
          "Register table",
          order == ByteOrder::HighFirst ? "Byte in register (even byte = high)" : "Byte in register (even byte = low)",
          "Bit in register (0-15)",
          "Bits in registers",
          "Coil / discrete input (0-based)",
          "Bit table",
          "Data type",
          "Id / code",
          "SubIndex",
          "Name",
          "Gradient",
          "Offset",
          "Offset in description",
          "Unit",
          "Access",
          "Vendor",
          "Device",
          "File",
          "Split across registers",
          "Overlap"};
}

// The page names the device once per channel, in the channel's heading.
bool device_column(const std::string& name) { return name == "Vendor" || name == "Device" || name == "File"; }

// Read data goes through input registers and discrete inputs in the read mode, through
// holding registers and coils otherwise; write data always through the latter.
bool read_table(const RegisterMap& map, const RegisterRow& r) {
  return map.input_registers && r.area == DataArea::Input;
}

std::vector<std::string> raw_cells(const RegisterMap& map, const RegisterRow& r);

// "5: 0-13" or, for a value over two registers, "5: 0-7; 6: 8-15".
std::string registers_text(const std::vector<RegisterBits>& runs) {
  std::string out;
  for (const RegisterBits& b : runs) {
    if (!out.empty()) out += "; ";
    out += std::to_string(b.register_number) + ": " + std::to_string(b.first_bit);
    // A run of a single bit is written without a dash, as "5: 3".
    if (b.last_bit != b.first_bit) out += "-" + std::to_string(b.last_bit);
  }
  return out;
}

// A control character in a description's text would reach the terminal or the
// spreadsheet as a command: shown as its picture (ESC as U+241B) instead; a line break a
// user typed into a mnemonic stays.
std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) append_shown(out, c);
  return out;
}

// Replaces control characters for a whole row in one place, which is why the CSV and HTML writers
// call this and not raw_cells.
std::vector<std::string> cells(const RegisterMap& map, const RegisterRow& r) {
  std::vector<std::string> out = raw_cells(map, r);
  for (std::string& cell : out) cell = printable(cell);
  return out;
}

std::vector<std::string> raw_cells(const RegisterMap& map, const RegisterRow& r) {
  const bool input = read_table(map, r);
  // A cell that does not apply stays empty, because a 0 would read as a real address or bit. The
  // coil number exists only for one-bit items, and the bit in the register only for values shorter
  // than 16 bits that lie within one register.
  return {std::to_string(r.channel),
          area_text(r.area),
          names_of(r.kind).shown,
          std::to_string(r.byte),
          std::to_string(r.bit),
          std::to_string(r.bit_length),
          std::to_string(r.register_number),
          input ? "input registers" : "holding registers",
          r.high_byte ? "high" : "low",
          r.register_bit ? std::to_string(*r.register_bit) : std::string(),
          registers_text(r.registers),
          r.bit_number ? std::to_string(*r.bit_number) : std::string(),
          r.bit_number ? (input ? "discrete inputs" : "coils") : "",
          r.data_type,
          r.id,
          r.subindex,
          r.name,
          r.gradient,
          r.offset,
          r.description_offset,
          r.unit,
          r.access,
          r.vendor,
          r.device,
          r.file,
          r.splits ? "yes" : "",
          r.overlaps ? "yes" : ""};
}

}  // namespace

// Maps each bit of a value to its register bit and joins neighbours into runs. In an item of
// several bytes the first byte is the most significant, so value bit 0 lies in the last one. With
// HighFirst, 2 bytes at byte 5 and 16 bits, value bits 0-7 are in byte 6, the high half of
// register 3, and bits 8-15 in byte 5, the low half of register 2. registers_text shows that as
// "2: 0-7; 3: 8-15".
std::vector<RegisterBits> register_bits(std::int64_t byte, int bit, std::int64_t bytes, std::int64_t bit_length,
                                        ByteOrder order) {
  const std::int64_t start = byte * 8 + bit;
  const std::int64_t width = bytes == 0 ? 1 : bytes * 8;
  // The lower bound of 1 means that at least one run comes back, which build_register_map needs
  // for its calls of front() and back(). The upper bound keeps a length from the description
  // within the item's own width.
  const std::int64_t length = std::clamp<std::int64_t>(bit_length, 1, width);
  std::vector<RegisterBits> runs;
  for (std::int64_t k = 0; k < length; ++k) {
    // Value bit k: its byte counted from the last one of the item, its bit within it.
    const std::int64_t at = bytes <= 1 ? start + k : start + (bytes - 1 - k / 8) * 8 + k % 8;
    const std::int64_t in_byte = at / 8;
    // The comparison of two truth values covers both byte orders: an even byte is the high half
    // under HighFirst and the low half otherwise, and an odd byte the reverse.
    const bool high = (in_byte % 2 == 0) == (order == ByteOrder::HighFirst);
    const int register_bit = (high ? 8 : 0) + static_cast<int>(at % 8);
    const std::int64_t register_number = in_byte / 2;
    // A run grows only when the register bit and the value bit both move on by one. A 14-bit value
    // in 2 bytes at byte 4 becomes one run under HighFirst: register 2, bits 0-13. In the other
    // order its value bits 0-7 land in register bits 8-15 and its value bits 8-13 in register bits
    // 0-5, so two runs remain.
    if (!runs.empty() && runs.back().register_number == register_number && runs.back().last_bit + 1 == register_bit &&
        runs.back().first_value_bit + (runs.back().last_bit - runs.back().first_bit) + 1 == k)
      runs.back().last_bit = register_bit;
    else
      runs.push_back({register_number, register_bit, register_bit, k});
  }
  // The runs were made from the least significant value bit up, which for several bytes means from
  // the last register back to the first. After the sort, first_value_bit still tells which part of
  // the value a run holds.
  std::sort(runs.begin(), runs.end(), [](const RegisterBits& a, const RegisterBits& b) {
    return a.register_number != b.register_number ? a.register_number < b.register_number : a.first_bit < b.first_bit;
  });
  return runs;
}

RegisterMap build_register_map(const ChannelSet& set, const DataMap& map, const UnitSymbols& units, ByteOrder order,
                               bool input_registers, bool primary_texts) {
  RegisterMap out;
  out.order = order;
  out.input_registers = input_registers;
  std::vector<PortRow> ports;  // the device of each port, named once
  // The position in this list is the channel number counted from 0; the loop below indexes it with
  // m.channel, so the map may only name channels below set.port_count.
  for (int c = 0; c < set.port_count; ++c) ports.push_back(port_row(set, c, true, primary_texts));
  std::vector<bool> overlapping(map.items.size());
  // Overlaps name their two items by index into map.items. The marks are therefore looked up with
  // the same index i, not with the position in out.rows, which falls behind once an inactive item
  // is skipped.
  for (const MapOverlap& o : map.overlaps) overlapping[o.first] = overlapping[o.second] = true;
  for (std::size_t i = 0; i < map.items.size(); ++i) {
    const MapItem& m = map.items[i];
    if (!m.active) continue;  // not in the image
    RegisterRow r;
    r.channel = m.channel + 1;
    r.area = m.area;
    r.kind = m.kind;
    r.byte = m.byte;
    r.bit = m.bit;
    r.bit_length = m.bytes == 0 ? 1 : m.bytes * 8;
    r.register_number = m.byte / 2;
    r.high_byte = (m.byte % 2 == 0) == (order == ByteOrder::HighFirst);
    // Coils and discrete inputs count single bits, so only a one-bit item gets such a number: byte
    // 3, bit 2 is 3 * 8 + 2 = 26.
    if (m.bytes == 0) r.bit_number = m.byte * 8 + m.bit;
    r.id = m.id;
    r.subindex = m.subindex;
    r.name = primary_texts ? m.primary_name : m.name;
    r.overlaps = overlapping[i];
    r.list_row = m.row + 1;
    // Has to run before register_bits, because it may change r.bit_length, the length the runs are
    // worked out from.
    describe_item(set, m, units, ports[static_cast<std::size_t>(m.channel)], r);
    r.registers = register_bits(m.byte, m.bit, m.bytes, r.bit_length, order);
    // The runs are sorted, so front() holds the lowest register bit the value occupies.
    if (r.bit_length < 16 && r.registers.front().register_number == r.registers.back().register_number)
      r.register_bit = r.registers.front().first_bit;
    // A PLC reads such a value from the low byte of one register and the high byte of the
    // next (or the other way round): it cannot take it as one register.
    r.splits = m.bytes >= 2 && m.byte % 2 != 0;
    out.rows.push_back(std::move(r));
  }
  // Items with the same start, as overlapping ones can have, keep their order from the data map
  // because the sort is stable. register_map_html needs the rows of a channel to stand together
  // within an area, or it would repeat the channel's heading.
  std::stable_sort(out.rows.begin(), out.rows.end(), [](const RegisterRow& a, const RegisterRow& b) {
    if (a.area != b.area) return a.area == DataArea::Input;
    if (a.channel != b.channel) return a.channel < b.channel;
    return a.byte * 8 + a.bit < b.byte * 8 + b.bit;
  });
  return out;
}

std::string register_map_csv(const RegisterMap& map, char separator) {
  // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
  std::string out = "\xEF\xBB\xBF";
  // ';' is chosen where the comma is the decimal mark: gradient and offset get it too.
  const std::vector<std::string> names = columns(map.order);
  const auto gradient = std::find(names.begin(), names.end(), "Gradient") - names.begin();
  const auto offset = std::find(names.begin(), names.end(), "Offset") - names.begin();
  const auto description_offset = std::find(names.begin(), names.end(), "Offset in description") - names.begin();
  // Works on a copy of the cells and touches only the three columns looked up above, so points in
  // names stay: with ';' a gradient of "0.1" is written "0,1". A heading that was not found gives
  // a position past the last cell, which the size test skips.
  const auto decimal_comma = [&](std::vector<std::string> fields) {
    if (separator != ';') return fields;
    for (const auto i : {gradient, offset, description_offset})
      if (i < static_cast<std::ptrdiff_t>(fields.size()))
        std::replace(fields[static_cast<std::size_t>(i)].begin(), fields[static_cast<std::size_t>(i)].end(), '.', ',');
    return fields;
  };
  const auto line = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out += separator;
      out += csv_field(fields[i], separator);
    }
    // The line ending is spelled out, so the text has to reach the file without newline
    // translation; on Windows that would double the carriage return.
    out += "\r\n";
  };
  line(names);
  for (const RegisterRow& r : map.rows) line(decimal_comma(cells(map, r)));
  return out;
}

std::string register_map_html(const RegisterMap& map) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
      "<title>CF52816 register map - " +
      html(printable(map.heading.configuration)) +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; font-size: 10pt; }\n"
      "dl.heading { display: grid; grid-template-columns: max-content auto; gap: 2px 12px; }\n"
      "dl.heading dt { font-weight: bold; } dl.heading dd { margin: 0; }\n"
      "table { border-collapse: collapse; margin-bottom: 2em; }\n"
      "th, td { border: 1px solid #999; padding: 2px 4px; text-align: left; }\n"
      "th { background: #eee; }\n tr.channel th { background: #dde6f0; }\n"
      "tr.overlap td { background: #fdd; }\n td.split { background: #fe9; font-weight: bold; }\n"
      " .derived { color: #1a4f8b; }\n"
      "@media print { @page { size: landscape; margin: 10mm; } body { font-size: 7pt; }"
      " table { page-break-inside: auto; } tr { page-break-inside: avoid; } thead { display: table-header-group; } }\n"
      "</style>\n</head>\n<body>\n<h1>CF52816 register map</h1>\n<dl class=\"heading\">\n";
  const RegisterMapHeading& h = map.heading;
  for (const auto& [term, value] :
       std::initializer_list<std::pair<const char*, std::string>>{{"Configuration", h.configuration},
                                                                  {"Gateway IP address", h.ip_address},
                                                                  {"Modbus TCP port", h.modbus_port},
                                                                  {"Read mode", mode_text(map.input_registers)},
                                                                  {"Byte order", order_text(map.order)},
                                                                  {"Program version", h.program_version},
                                                                  {"Date", h.date}})
    out += std::string("<dt>") + term + "</dt><dd>" + html(printable(value)) + "</dd>\n";
  out += "</dl>\n";
  out +=
      "<p class=\"derived\">Registers, coils and discrete inputs are numbered from 0, as addressed in a Modbus "
      "request: register = byte / 2, coil or discrete input = byte * 8 + start bit, for items of one bit. Bits in "
      "registers names every register an item spans and its bits there (0 the least significant); a value of "
      "several bytes fills them first byte most significant. A value "
      "marked in the column Split across registers starts at an odd byte: it lies in two registers.</p>\n";
  const std::vector<std::string> all = columns(map.order);
  // Holds positions in the full column list. cells returns a cell for each column, the device ones
  // included, so row[i] below has to be indexed with these and not with a running count.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (!device_column(all[i])) shown.push_back(i);
  const auto split_column =
      static_cast<std::size_t>(std::find(all.begin(), all.end(), "Split across registers") - all.begin());
  for (const DataArea area : {DataArea::Input, DataArea::Output}) {
    out += std::string("<h2>") + (area == DataArea::Input ? "Input data area" : "Output data area") + "</h2>\n";
    out += "<table>\n<thead><tr>";
    for (const std::size_t i : shown) out += "<th>" + html(all[i]) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    // Channels in the rows count from 1, so 0 makes the first row of an area open a channel
    // heading. It starts again for the second area, whose table repeats the headings.
    int channel = 0;
    for (const RegisterRow& r : map.rows) {
      if (r.area != area) continue;
      const std::vector<std::string> row = cells(map, r);
      if (r.channel != channel) {
        channel = r.channel;
        std::string device;
        if (!r.device.empty() || !r.file.empty())
          device = " - " + html(printable(r.vendor)) + " " + html(printable(r.device)) + " (" +
                   html(printable(r.file)) + ")";
        out += "<tr class=\"channel\"><th colspan=\"" + std::to_string(shown.size()) + "\">Channel " +
               std::to_string(channel) + device + "</th></tr>\n";
      }
      out += r.overlaps ? "<tr class=\"overlap\">" : "<tr>";
      for (const std::size_t i : shown)
        out += (i == split_column && r.splits ? "<td class=\"split\">" : "<td>") + html(row[i]) + "</td>";
      out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

namespace {

// A number as JSON takes it, decimals too, as it stands; a text that is none stays a text.
Json number_as_written(const std::string& text) {
  // is_number refuses an empty text, so front() is not reached for one. It does accept a leading
  // plus, which JSON does not allow, so "+5" goes out as a text.
  if (is_number(text) && text.front() != '+') return Json::raw(text);
  return Json(printable(text));
}

template <typename T>
Json optional_number(const std::optional<T>& v) {
  // An empty optional becomes a default Json value, so the key is still present in the row.
  return v ? Json(*v) : Json();
}

Json text_of(const std::string& text) { return Json(printable(text)); }

}  // namespace

std::string register_map_json(const RegisterMap& map) {
  const RegisterMapHeading& h = map.heading;
  Json out = Json::object(Json::Layout::Lines);
  out.add("heading", Json::object()
                         .add("configuration", text_of(h.configuration))
                         .add("ip_address", text_of(h.ip_address))
                         .add("modbus_port", number_as_written(h.modbus_port))
                         .add("read_mode_input_registers", map.input_registers)
                         .add("byte_order", map.order == ByteOrder::HighFirst ? "high-first" : "low-first")
                         .add("program_version", text_of(h.program_version))
                         .add("date", text_of(h.date)));
  // emplace keeps the first row it meets for a channel, and std::map gives the channels in
  // ascending order. The pointers refer into map.rows, which does not change while they are in
  // use. A channel without rows does not appear in the list.
  std::map<int, const RegisterRow*> devices;  // one row per channel names its device
  for (const RegisterRow& r : map.rows) devices.emplace(r.channel, &r);
  Json channels = Json::array(Json::Layout::Lines);
  for (const auto& [channel, r] : devices)
    channels.push(Json::object()
                      .add("channel", channel)
                      .add("vendor", text_of(r->vendor))
                      .add("device", text_of(r->device))
                      .add("file", text_of(r->file)));
  out.add("channels", std::move(channels));
  // The rows leave out vendor, device and file; a reader finds them under "channels" by the
  // channel number. Texts pass through text_of one by one, because this writer takes the fields
  // directly and not from cells.
  out.add("rows", json_array_of(map.rows, [&](const RegisterRow& r) {
            const bool input = read_table(map, r);
            return Json::object()
                .add("channel", r.channel)
                .add("area", area_text(r.area))
                .add("kind", text_of(names_of(r.kind).shown))
                .add("byte", r.byte)
                .add("start_bit", r.bit)
                .add("bit_length", r.bit_length)
                .add("register", r.register_number)
                .add("register_table", input ? "input registers" : "holding registers")
                .add("byte_in_register", r.high_byte ? "high" : "low")
                .add("bit_in_register", optional_number(r.register_bit))
                .add("registers", json_array_of(
                                      r.registers,
                                      [](const RegisterBits& b) {
                                        // With first_value_bit a reader can put a split value
                                        // together again: register bit b of a run is value bit
                                        // first_value_bit + b - first_bit. For a run of bits 0-7
                                        // that starts at value bit 8, register bit 3 is value bit
                                        // 11.
                                        return Json::object()
                                            .add("register", b.register_number)
                                            .add("first_bit", b.first_bit)
                                            .add("last_bit", b.last_bit)
                                            .add("first_value_bit", b.first_value_bit);
                                      },
                                      Json::Layout::Line))
                .add("coil_or_discrete_input", optional_number(r.bit_number))
                .add("bit_table", r.bit_number ? Json(input ? "discrete inputs" : "coils") : Json())
                .add("data_type", text_of(r.data_type))
                .add("id", text_of(r.id))
                .add("subindex", text_of(r.subindex))
                .add("name", text_of(r.name))
                .add("gradient", number_as_written(r.gradient))
                .add("offset", number_as_written(r.offset))
                .add("description_offset",
                     r.description_offset.empty() ? Json() : number_as_written(r.description_offset))
                .add("unit", text_of(r.unit))
                .add("access", text_of(r.access))
                .add("splits", r.splits)
                .add("overlaps", r.overlaps);
          }));
  return out.text() + "\n";
}

}  // namespace cf
