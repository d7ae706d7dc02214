// The register map handed to the PLC programmer.
#include "core/export/register_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include <pugixml.hpp>

#include "core/modbus/item_codec.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

// RFC 4180 records of `text` (after the byte-order mark); a line break outside quotes
// ends a record, alone or as CR LF, as it does in every spreadsheet.
std::vector<std::vector<std::string>> read_csv(std::string text, char separator) {
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  text.erase(0, 3);
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = rows.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      rows.back().emplace_back();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.emplace_back(1);
    } else {
      field += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

struct RegisterMapFixture : ::testing::Test {
  Workspace w;
  std::unique_ptr<ChannelSet> set;
  // Read through w, so it must stay declared after it: members are initialised in the order of
  // declaration.
  UnitSymbols units = read_unit_symbols(w.paths.iolink_stadef() / kUnitDefinitionsFile);

  void SetUp() override {
    fs::copy_file(fs::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml",
                  w.paths.iodd_catalog() / "Demo-Devices-PS200-20261212-IODD1.1.xml");
    const auto names = corpus_names();
    for (const std::string n :
         {"Balluff-BCM0002-20200327-IODD1.1.xml", "Allen-Bradley-42AF-R1MAB1-xx-20170223-IODD1.1.xml"})
      fs::copy_file(fs::path(CF_TEST_IODD_DIR) / n, w.paths.iodd_catalog() / n);
    set = w.open();
    ASSERT_FALSE(set->bind_io_link(0, "Demo-Devices-PS200-20261212-IODD1.1.xml"));
    ASSERT_FALSE(set->bind_io_link(1, "Balluff-BCM0002-20200327-IODD1.1.xml"));
    ASSERT_FALSE(set->bind_io_link(2, "Allen-Bradley-42AF-R1MAB1-xx-20170223-IODD1.1.xml"));
    ASSERT_TRUE(set->set_mode(3, PortMode::DigitalIn));

    // Items placed by hand where the registers are easy to work out.
    ProcessDataItem& pressure = set->channel(0).process_data_in->at(0);
    pressure.position = "10";
    pressure.bit = "0";
    pressure.BitLength = "16";
    pressure.unitCode = "1001";
    pressure.gradient = "0.1";
    set->channel(3).pin4_position = "3";
    set->channel(3).pin4_bit = "5";
    EventItem& event = set->channel(1).events.at(0);
    event.Enable = true;
    event.Position = "20";
    event.Bit = "3";
    for (VariableItem& v : set->channel(2).variables)
      if (!v.has_item_rows && v.bit_length == "8") {
        v.Enable = true;
        v.read_position = "513";
        v.read_bit = "0";
        break;
      }
  }
  RegisterMap map(ByteOrder order, bool input_registers = true) {
    return build_register_map(*set, build_data_map(*set), units, order, input_registers);
  }
  const RegisterRow& row(const RegisterMap& m, int channel, MapItemKind kind, std::int64_t byte) {
    for (const RegisterRow& r : m.rows)
      if (r.channel == channel && r.kind == kind && r.byte == byte) return r;
    ADD_FAILURE() << "no " << names_of(kind).shown << " of channel " << channel << " at byte " << byte;
    static const RegisterRow none;
    return none;
  }
};

}  // namespace

TEST_F(RegisterMapFixture, RegistersAndBitsOfEachKindOfItem) {
  const RegisterMap m = map(ByteOrder::HighFirst);
  const RegisterRow& pressure = row(m, 1, MapItemKind::ProcessData, 10);
  EXPECT_EQ(pressure.area, DataArea::Input);
  EXPECT_EQ(pressure.register_number, 5);
  EXPECT_TRUE(pressure.high_byte);
  EXPECT_EQ(pressure.bit_length, 16);
  EXPECT_FALSE(pressure.bit_number);
  EXPECT_EQ(pressure.unit, "°C");
  EXPECT_EQ(pressure.gradient, "0.1");
  EXPECT_EQ(pressure.vendor, "Demo Devices");
  EXPECT_EQ(pressure.file, "Demo-Devices-PS200-20261212-IODD1.1.xml");

  const RegisterRow& pin = row(m, 4, MapItemKind::Pin4, 3);
  EXPECT_EQ(pin.register_number, 1);
  EXPECT_FALSE(pin.high_byte);  // an odd byte is the low byte
  EXPECT_EQ(pin.bit_number, 29);

  const RegisterRow& event = row(m, 2, MapItemKind::Event, 20);
  EXPECT_EQ(event.register_number, 10);
  EXPECT_EQ(event.bit_number, 163);
  EXPECT_EQ(event.bit, 3);

  const RegisterRow& variable = row(m, 3, MapItemKind::VariableRead, 513);
  EXPECT_EQ(variable.register_number, 256);
  EXPECT_FALSE(variable.high_byte);
  EXPECT_EQ(variable.bit_length, 8);
  EXPECT_FALSE(variable.access.empty());

  // The other byte order swaps only the byte in the register.
  const RegisterMap low = map(ByteOrder::LowFirst);
  EXPECT_EQ(row(low, 3, MapItemKind::VariableRead, 513).register_number, 256);
  EXPECT_TRUE(row(low, 3, MapItemKind::VariableRead, 513).high_byte);
  EXPECT_FALSE(row(low, 1, MapItemKind::ProcessData, 10).high_byte);
}

// The cell of a named column in the first row matching `pick`.
std::string cell(const std::vector<std::vector<std::string>>& rows, const std::string& column,
                 const std::function<bool(const std::vector<std::string>&)>& pick) {
  // The header text must match exactly, so a reworded column title makes every test that asks for
  // it fail.
  const auto at = std::find(rows[0].begin(), rows[0].end(), column);
  // The markers for a missing column or row differ from an empty cell, so an expectation of ""
  // cannot pass because nothing was found.
  if (at == rows[0].end()) return "(no column " + column + ")";
  // Starts behind the header row. The matching row must be as long as the header, or the index
  // runs past its end.
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (pick(rows[r])) return rows[r][static_cast<std::size_t>(at - rows[0].begin())];
  return "(no row)";
}

// With ';' (chosen where the comma is the decimal mark) gradient and offset have decimal
// commas; everything else reads back the same.
TEST_F(RegisterMapFixture, CsvReadsBackWithEitherSeparator) {
  const RegisterMap m = map(ByteOrder::HighFirst);
  std::vector<std::vector<std::string>> first;
  for (char separator : {',', ';'}) {
    SCOPED_TRACE(separator);
    auto rows = read_csv(register_map_csv(m, separator), separator);
    ASSERT_EQ(rows.size(), m.rows.size() + 1);
    EXPECT_EQ(rows[0][0], "Channel");
    EXPECT_EQ(rows[0].back(), "Overlap");  // one header row: nothing glued to its last cell
    for (const auto& r : rows) EXPECT_EQ(r.size(), rows[0].size());
    if (first.empty()) {
      first = rows;
      continue;
    }
    int commas = 0;
    for (const char* column : {"Gradient", "Offset"}) {
      const auto k = static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), column) - rows[0].begin());
      ASSERT_LT(k, rows[0].size()) << column;
      for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][k].find('.'), std::string::npos) << rows[i][k];
        commas += rows[i][k].find(',') != std::string::npos;
        std::replace(rows[i][k].begin(), rows[i][k].end(), ',', '.');
      }
    }
    EXPECT_GT(commas, 0) << "no decimal gradient or offset in the fixture";
    EXPECT_EQ(rows, first);
  }
  // A name with the separator, quotes or a line break survives.
  for (const char* name : {"Door \"A\"; left,\nupper", "Door\nupper"}) {
    set->channel(3).pin4_mnemonic = name;
    const RegisterMap named = map(ByteOrder::HighFirst);
    for (char separator : {',', ';'}) {
      const auto rows = read_csv(register_map_csv(named, separator), separator);
      EXPECT_EQ(rows.size(), named.rows.size() + 1);
      EXPECT_EQ(cell(rows, "Name", [](const auto& r) { return r.size() > 2 && r[2] == "Pin 4"; }), name);
    }
  }
}

// What the derived columns assume is in their names and values: numbering from 0, the
// byte order, and the Modbus table the read mode reads an item through.
TEST_F(RegisterMapFixture, CsvColumnsSayWhatTheyAssume) {
  // The pickers go by position: column 0 is the channel, 1 the area, 2 the kind and 3 the byte.
  const auto pin4 = [](const std::vector<std::string>& r) { return r[0] == "4" && r[2] == "Pin 4"; };
  const auto pressure = [](const std::vector<std::string>& r) {
    return r[0] == "1" && r[2] == "Process data" && r[3] == "10";
  };
  const auto high = read_csv(register_map_csv(map(ByteOrder::HighFirst), ','), ',');
  EXPECT_EQ(cell(high, "Register (0-based)", pin4), "1");
  EXPECT_EQ(cell(high, "Byte in register (even byte = high)", pin4), "low");
  EXPECT_EQ(cell(high, "Coil / discrete input (0-based)", pin4), "29");
  EXPECT_EQ(cell(high, "Bit in register (0-15)", pin4), "5");  // bit 5 of the low byte
  // The value fills the register, so no bit position is given.
  EXPECT_EQ(cell(high, "Bit in register (0-15)", pressure), "");
  EXPECT_EQ(cell(high, "Bit table", pin4), "discrete inputs");
  EXPECT_EQ(cell(high, "Register table", pressure), "input registers");
  EXPECT_EQ(cell(high, "Coil / discrete input (0-based)", pressure), "");
  EXPECT_EQ(cell(high, "Bit table", pressure), "");

  // Both assumptions are turned round at once: the low byte comes first, and inputs are read as
  // holding registers.
  const auto low = read_csv(register_map_csv(map(ByteOrder::LowFirst, false), ','), ',');
  EXPECT_EQ(cell(low, "Byte in register (even byte = low)", pin4), "high");
  EXPECT_EQ(cell(low, "Bit table", pin4), "coils");
  // Bit 5 moves up by the eight bits of the low byte: 8 + 5 = 13.
  EXPECT_EQ(cell(low, "Bit in register (0-15)", pin4), "13");  // the same bit in the high byte
  EXPECT_EQ(cell(low, "Register table", pressure), "holding registers");
  const auto output = [](const std::vector<std::string>& r) { return r[1] == "output"; };
  // Looked up in `high`, where inputs are in the input registers, so the answer cannot come from
  // the read mode.
  EXPECT_EQ(cell(high, "Register table", output), "holding registers");  // written data, whatever the mode
}

// Texts a spreadsheet would run as formulas are defused; numbers stay numbers.
TEST_F(RegisterMapFixture, CsvNeverHandsASpreadsheetAFormula) {
  const struct {
    std::string name, cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rReturn", "\xE2\x90\x8DReturn"},  // shown, not run
      {"-100", "-100"},
      {"1e-3", "1e-3"},
      {"Door", "Door"},
      {"\x1b]0;x\x07", "\xE2\x90\x9B]0;x\xE2\x90\x87"},  // no terminal command either
  };
  set->channel(0).process_data_in->at(0).offset = "-40";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set->channel(3).pin4_mnemonic = c.name;
    const auto rows = read_csv(register_map_csv(map(ByteOrder::HighFirst), ';'), ';');
    EXPECT_EQ(cell(rows, "Name", [](const auto& r) { return r[2] == "Pin 4"; }), c.cell);
    // A negative offset stays a number.
    EXPECT_EQ(cell(rows, "Offset", [](const auto& r) { return r[0] == "1" && r[3] == "10"; }), "-40");
  }
}

TEST_F(RegisterMapFixture, HtmlHasOneWellFormedTablePerArea) {
  set->channel(3).pin4_mnemonic = "<b>&";
  const RegisterMap m = map(ByteOrder::HighFirst);
  pugi::xml_document doc;
  const std::string page = register_map_html(m);
  ASSERT_TRUE(doc.load_string(page.c_str())) << page.substr(0, 200);
  const auto tables = doc.select_nodes("//table");
  ASSERT_EQ(tables.size(), 2u);
  std::size_t rows = 0;
  for (const auto& t : tables) rows += t.node().select_nodes("tbody/tr[not(@class='channel')]").size();
  EXPECT_EQ(rows, m.rows.size());
  EXPECT_NE(page.find("@media print"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;&amp;"), std::string::npos);
}

TEST(RegisterMapUnits, OurUnitSymbolsAgreeWithTheStandard) {
  const UnitSymbols ours = read_unit_symbols(fs::path(CF_DATA_DIR) / "IOLink_StaDef" / kUnitDefinitionsFile);
  const UnitSymbols real =
      read_unit_symbols(fs::path(CF_TEST_IODD_DIR) / "standard" / "IODD-StandardUnitDefinitions1.1.xml");
  // Guards the comparison below: two files that could not be read might both give empty lists and
  // count as equal.
  ASSERT_GT(real.size(), 600u);
  EXPECT_EQ(ours, real);
  EXPECT_EQ(ours.at(1001), "°C");
}

// A value of two bytes at an odd byte lies in two registers: flagged in its column and
// on the page, whatever the byte order; one byte never is.
TEST_F(RegisterMapFixture, AValueAtAnOddByteIsSplitAcrossTwoRegisters) {
  set->channel(0).process_data_in->at(0).position = "11";
  for (const ByteOrder order : {ByteOrder::HighFirst, ByteOrder::LowFirst}) {
    const RegisterMap m = map(order);
    const RegisterRow& pressure = row(m, 1, MapItemKind::ProcessData, 11);
    EXPECT_TRUE(pressure.splits);
    EXPECT_EQ(pressure.register_number, 5);
    EXPECT_FALSE(row(m, 3, MapItemKind::VariableRead, 513).splits);  // one byte at an odd byte
    EXPECT_FALSE(row(m, 4, MapItemKind::Pin4, 3).splits);
    const auto rows = read_csv(register_map_csv(m, ','), ',');
    EXPECT_EQ(cell(rows, "Split across registers", [](const auto& r) { return r[0] == "1" && r[3] == "11"; }), "yes");
    EXPECT_EQ(cell(rows, "Split across registers", [](const auto& r) { return r[2] == "Pin 4"; }), "");
    const std::string page = register_map_html(m);
    EXPECT_NE(page.find("<td class=\"split\">yes</td>"), std::string::npos);
  }
  set->channel(0).process_data_in->at(0).position = "12";
  EXPECT_FALSE(row(map(ByteOrder::HighFirst), 1, MapItemKind::ProcessData, 12).splits);
}

// Where an item's bits sit in registers, for each byte order: a value of several bytes
// first byte most significant, right-aligned in its bytes.
TEST(RegisterBitsOf, EachKindOfItemInEachByteOrder) {
  const auto H = ByteOrder::HighFirst, L = ByteOrder::LowFirst;
  // Each wanted entry is a register, its first and last bit there, and the bit of the value found
  // at that first bit. With 14 bits and the low byte first, byte 0 holds value bits 8 to 13 in
  // register bits 0 to 5, and byte 1 holds value bits 0 to 7 in register bits 8 to 15. With the
  // high byte first the same two bytes join into one run, 0 to 13.
  const struct {
    const char* what;
    std::int64_t byte;
    int bit;
    // `bytes` is 0 for an item of a single bit, whose place comes from `byte` and `bit` alone.
    std::int64_t bytes, bit_length;
    ByteOrder order;
    std::vector<RegisterBits> want;
  } cases[] = {
      {"one bit in a low byte", 3, 5, 0, 1, H, {{1, 5, 5, 0}}},
      {"the same bit in a high byte", 3, 5, 0, 1, L, {{1, 13, 13, 0}}},
      {"14 bits from an even byte", 0, 0, 2, 14, H, {{0, 0, 13, 0}}},
      {"14 bits, low byte first", 0, 0, 2, 14, L, {{0, 0, 5, 8}, {0, 8, 15, 0}}},
      {"16 bits from an odd byte", 11, 0, 2, 16, H, {{5, 0, 7, 8}, {6, 8, 15, 0}}},
      {"32 bits", 0, 0, 4, 32, H, {{0, 0, 15, 16}, {1, 0, 15, 0}}},
      {"4 bits inside a byte", 2, 2, 1, 4, H, {{1, 10, 13, 0}}},
      {"one byte at an odd byte", 513, 0, 1, 8, L, {{256, 8, 15, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(register_bits(c.byte, c.bit, c.bytes, c.bit_length, c.order), c.want);
  }
}

// A 14-bit pressure: its one register and bits, not "bit 8" of it.
TEST_F(RegisterMapFixture, AValueUnderSixteenBitsNamesItsBitsInItsRegister) {
  set->channel(0).process_data_in->at(0).BitLength = "14";
  const auto pressure = [](const std::vector<std::string>& r) { return r[0] == "1" && r[3] == "10"; };
  const auto high = read_csv(register_map_csv(map(ByteOrder::HighFirst), ','), ',');
  EXPECT_EQ(cell(high, "Bit in register (0-15)", pressure), "0");
  EXPECT_EQ(cell(high, "Bits in registers", pressure), "5: 0-13");
  EXPECT_EQ(cell(high, "Split across registers", pressure), "");
  const auto low = read_csv(register_map_csv(map(ByteOrder::LowFirst), ','), ',');
  EXPECT_EQ(cell(low, "Bits in registers", pressure), "5: 0-5; 5: 8-15");
  set->channel(0).process_data_in->at(0).position = "11";
  const auto split = read_csv(register_map_csv(map(ByteOrder::HighFirst), ','), ',');
  EXPECT_EQ(cell(split, "Bits in registers", [](const auto& r) { return r[0] == "1" && r[3] == "11"; }),
            "5: 0-5; 6: 8-15");
  const std::string json = register_map_json(map(ByteOrder::HighFirst));
  EXPECT_NE(json.find("\"registers\": [{\"register\": 5, \"first_bit\": 0, \"last_bit\": 5, \"first_value_bit\": 8}, "
                      "{\"register\": 6, \"first_bit\": 8, \"last_bit\": 15, \"first_value_bit\": 0}]"),
            std::string::npos);
}

// The page: what the PLC programmer needs beside the table in its heading, and each
// channel's device named once, in the channel's heading.
TEST_F(RegisterMapFixture, HtmlNamesTheGatewayAndEachDeviceOnce) {
  RegisterMap m = map(ByteOrder::LowFirst, false);
  // The heading is set on the finished map, so this map is not const. The angle brackets show that
  // heading texts are escaped as well.
  m.heading = {"Line <1>", "10.0.0.7", "1502", "1.016", "2026-12-13 10:00"};
  const std::string page = register_map_html(m);
  // The read mode and byte order expected here follow from the arguments given to map() above; the
  // read mode is matched by the start of its text only.
  for (const char* expected : {"<dt>Configuration</dt><dd>Line &lt;1&gt;</dd>", "<dd>10.0.0.7</dd>",
                               "<dt>Modbus TCP port</dt><dd>1502</dd>", "<dd>2026-12-13 10:00</dd>",
                               "<dt>Read mode</dt><dd>read mode off", "<dt>Byte order</dt><dd>even byte = low byte"})
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  EXPECT_EQ(page.find("<th>Vendor</th>"), std::string::npos);
  const std::string file = "Balluff-BCM0002-20200327-IODD1.1.xml";
  std::size_t named = 0;
  // Counts every place the file name occurs on the page, so a repeat in a table row would raise
  // the number.
  for (std::size_t at = page.find(file); at != std::string::npos; at = page.find(file, at + 1)) ++named;
  std::set<DataArea> areas;
  std::size_t rows = 0;
  for (const RegisterRow& r : m.rows)
    if (r.channel == 2) {
      areas.insert(r.area);
      ++rows;
    }
  // Needed for the next check to mean anything: with one row per area, once per table and once per
  // row would be the same count.
  EXPECT_GT(rows, areas.size());
  EXPECT_EQ(named, areas.size());  // once per table the channel is in, not once per row
}

// A record item's value range beside far-off single values (error codes): the virtual
// gateway's ramp stays inside the range, as the device would measure, and the single
// values stay allowed where a value is checked.
TEST(RegisterMapRanges, ARecordItemsRampStaysInsideItsValueRange) {
  Workspace w;
  const std::string name = "autosen-AH002-20201216-IODD1.1.xml";
  fs::copy_file(fs::path(CF_TEST_IODD_DIR) / name, w.paths.iodd_catalog() / name);
  auto set = w.open();
  ASSERT_FALSE(set->bind_io_link(0, name));
  const RegisterMap m = build_register_map(*set, build_data_map(*set), {}, ByteOrder::HighFirst, true);
  const RegisterRow* temperature = nullptr;
  for (const RegisterRow& r : m.rows)
    if (r.kind == MapItemKind::ProcessData && r.area == DataArea::Input && r.subindex == "2") temperature = &r;
  ASSERT_TRUE(temperature);
  ASSERT_TRUE(temperature->value_range);
  EXPECT_EQ(temperature->value_range->low, -400);
  EXPECT_EQ(temperature->value_range->high, 850);
  ASSERT_TRUE(temperature->range);
  EXPECT_EQ(temperature->range->low, -32762);  // its single values stay allowed
  for (int step = 0; step <= 100; ++step) {
    const auto raw = ramp_raw(*temperature, step / 100.0);
    ASSERT_TRUE(raw);
    const double value = *raw_number(*temperature, *raw);
    EXPECT_GE(value, -400) << step;
    EXPECT_LE(value, 850) << step;
  }
}
