// What serve, monitor and write make of typed values and of the registers they read:
// the reads planned, the values refused before anything is sent, the items found.
#include "core/actions/live_data.h"

#include <gtest/gtest.h>

#include "core/base/text_ids.h"
#include "core/modbus/item_codec.h"
#include "tests/support/register_row.h"

using namespace cf;

namespace {

RegisterRow row(int port, DataArea area, const char* id, const char* sub, std::int64_t byte, std::int64_t bits,
                const char* type, const char* gradient = "1", const char* offset = "0") {
  const std::int64_t bytes = type == std::string("BooleanT") ? 0 : (bits + 7) / 8;
  RegisterRow r = test::register_row(byte, 0, bytes, bits, type, ByteOrder::HighFirst, gradient, offset);
  r.channel = port;
  r.area = area;
  r.kind = MapItemKind::ProcessData;
  r.id = id;
  r.subindex = sub;
  return r;
}

LiveConfiguration live() {
  LiveConfiguration l;
  l.area_bytes = 1439;
  l.map.rows = {row(1, DataArea::Input, "PI", "1", 0, 14, "IntegerT", "0.001"),
                row(1, DataArea::Input, "PI", "2", 2, 1, "BooleanT"),
                row(2, DataArea::Output, "PO", "1", 0, 8, "UIntegerT", "0.5", "-10"),
                row(2, DataArea::Output, "PO", "2", 1, 1, "BooleanT"),
                row(2, DataArea::Output, "Name", "", 4, 64, "StringT"),
                row(2, DataArea::Output, "Word", "", 13, 16, "UIntegerT"),  // registers 6 and 7, one byte each
                row(1, DataArea::Input, "Count", "", 3, 8, "UIntegerT"),
                row(1, DataArea::Input, "Big", "", 20, 32, "IntegerT", "0.001")};
  l.map.rows[7].unit = "V";
  l.map.rows[0].list_row = 1;
  l.map.rows[1].list_row = 2;
  l.map.rows[2].range = RawRange{20, 100};  // the description allows 0 to 40 % of it
  return l;
}

}  // namespace

// Each read is the flag passed in, the first register and the count. Needed registers may come
// unsorted and repeated: 5, 3, 5, 4 become one read of 3 from register 3. Registers 0 to 124 just
// fit into one read; 0 to 125 would be 126, so that is split, and neither part covers the unneeded
// registers between.
TEST(PlanReads, FewestReadsOfAtMost125RegistersThatEndOnNeededOnes) {
  struct Case {
    std::vector<std::int64_t> needed;
    std::vector<RegisterRead> reads;
  } cases[] = {
      {{}, {}},
      {{5, 3, 5, 4}, {{true, 3, 3}}},
      {{0, 124}, {{true, 0, 125}}},
      {{0, 125}, {{true, 0, 1}, {true, 125, 1}}},
      {{0, 1, 200, 700, 719}, {{true, 0, 2}, {true, 200, 1}, {true, 700, 20}}},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_reads(c.needed, true), c.reads) << c.needed.size();
}

TEST(LiveValue, ATypedValueIsRefusedOutsideItsTypeAndRangeBeforeAnythingIsSent) {
  const LiveConfiguration l = live();
  struct Case {
    std::size_t row;
    const char* typed;
    std::optional<std::uint64_t> raw;  // none: refused
  } cases[] = {
      {0, "2.5", 2500},
      {0, "-1,5", (-1500) & 0x3FFF},
      {0, "8.191", 8191},
      {0, "8.192", std::nullopt},
      {0, "-8.192", 0x2000},
      {0, "bar", std::nullopt},
      {1, "1", 1},
      {1, "2", std::nullopt},
      {2, "0", 20},
      {2, "40", 100},
      {2, "-1", std::nullopt},  // below the range
      {2, "40.5", std::nullopt},
      {4, "1", std::nullopt},  // a string holds no number
      {5, "65535", 65535},     // the largest value of its type is taken
      {5, "65536", std::nullopt},
      {6, "255", 255},
      {6, "256", std::nullopt},
  };
  for (const Case& c : cases) {
    std::uint64_t raw = 0;
    const auto problem = live_raw_for(l.map.rows[c.row], 1, c.typed, raw);
    EXPECT_EQ(!problem, c.raw.has_value()) << c.typed;
    if (!problem && c.raw) EXPECT_EQ(raw, *c.raw) << c.typed;
  }
  std::uint64_t raw = 0;
  const auto outside = live_raw_for(l.map.rows[2], 2, "99", raw);
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->args[3], MessageArg{std::string("0")});  // in engineering units
  EXPECT_EQ(outside->args[4], MessageArg{std::string("40")});
  // The bounds as they are, never rounded to the digits a shown value gets.
  const auto big = live_raw_for(l.map.rows[7], 1, "-2147484", raw);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->args[3], MessageArg{std::string("-2147483.648 V")});
  EXPECT_EQ(big->args[4], MessageArg{std::string("2147483.647 V")});
}

// An item is given as port, direction, id and subindex, or as port, direction and list number,
// followed by "=" and a value. Leaving out the value, or the "=" itself, is refused, as is an item
// that exists only in the other direction.
TEST(LiveValue, ItemsAreNamedAsTheProcessDataCommandNamesThem) {
  const LiveConfiguration l = live();
  struct Case {
    const char* text;
    std::optional<std::size_t> row;  // none: refused
  } cases[] = {
      {"1:in:PI:1=1", 0},
      {"1:in:#2=1", 1},
      {"2:out:PO:2=1", 3},
      {"1:in:PI=1", std::nullopt},
      {"1:out:PI:1=1", std::nullopt},
      {"1:in:#9=1", std::nullopt},
      {"x:in:PI:1=1", std::nullopt},
      {"1:up:PI:1=1", std::nullopt},
      {"1:in:PI:1", std::nullopt},
      {"1:in:PI:1=", std::nullopt},
  };
  for (const Case& c : cases) {
    FixedValue v;
    const auto problem = parse_fixed_value(l, c.text, v);
    EXPECT_EQ(!problem, c.row.has_value()) << c.text;
    if (!problem && c.row) EXPECT_EQ(v.row, *c.row) << c.text;
  }
  FixedValue v;
  // Two input rows of port 1 have the id PI, so without a subindex the choice is open and must be
  // reported, not settled by taking the first.
  EXPECT_EQ(parse_fixed_value(l, "1:in:PI=1", v)->index, ui::kLiveItemAmbiguous);
}

TEST(LiveWrite, ABitIsACoilAndAValueKeepsTheBitsAroundIt) {
  LiveConfiguration l = live();
  LiveWrite w;
  ASSERT_FALSE(plan_live_write(l, 2, "PO:2", "1", w));
  EXPECT_EQ(w.how.index, ui::kLiveWriteCoil);
  ASSERT_FALSE(plan_live_write(l, 2, "PO:1", "5", w));
  EXPECT_EQ(w.how.index, ui::kLiveWriteRegisters);  // register 0 also holds PO:2
  EXPECT_EQ(w.raw, 30u);
  EXPECT_EQ(plan_live_write(l, 1, "PI:1", "1", w)->index, ui::kLiveNotOutput);
  // Sixteen bits from an odd byte fill half of each of two registers: both are read first.
  ASSERT_FALSE(plan_live_write(l, 2, "Word", "1", w));
  EXPECT_EQ(w.how.index, ui::kLiveWriteRegisters);
  EXPECT_TRUE(w.read_first);
  l.map.input_registers = false;  // the output area cannot be read back
  EXPECT_EQ(plan_live_write(l, 2, "PO:1", "5", w)->index, ui::kLiveReadModeOffShared);
  EXPECT_FALSE(plan_live_write(l, 2, "PO:2", "0", w));
  l.map.rows.erase(l.map.rows.begin() + 3);  // PO:1 alone in its register: written whole
  ASSERT_FALSE(plan_live_write(l, 2, "PO:1", "5", w));
  EXPECT_EQ(w.how.index, ui::kLiveWriteRegistersOnly);
}

TEST(Ramp, EachInputItemMovesInsideItsRange) {
  const LiveConfiguration l = live();
  // Both ends of the ramp are included, where rounding could most easily step outside the range.
  for (double f : {0.0, 0.25, 0.5, 0.99, 1.0}) {
    const auto raw = ramp_raw(l.map.rows[2], f);
    ASSERT_TRUE(raw);
    EXPECT_GE(*raw, 20u);
    EXPECT_LE(*raw, 100u);
    // The raw bits of a signed item are unsigned, so -1 would look like 16383; raw_number gives
    // the signed number that the limits are meant for.
    const auto pressure = raw_number(l.map.rows[0], *ramp_raw(l.map.rows[0], f));
    EXPECT_GE(*pressure, -8192);
    EXPECT_LE(*pressure, 8191);
  }
  EXPECT_EQ(ramp_raw(l.map.rows[1], 0.2), 0u);  // a bit: off half the time, on the other
  EXPECT_EQ(ramp_raw(l.map.rows[1], 0.7), 1u);
  // A string has no number to move, so it gets no ramp value.
  EXPECT_FALSE(ramp_raw(l.map.rows[4], 0.5));
}
