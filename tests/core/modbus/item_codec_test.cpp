// An item's value in registers: its raw bits where the register map puts them, and the
// engineering value by type, gradient and offset.
#include "core/modbus/item_codec.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/support/register_row.h"

using namespace cf;

using cf::test::register_row;

// The rows give start byte, start bit, byte count, bit count, type, byte order, gradient and
// offset. In the first case 0x3FFF is -1 in 14 signed bits, and -1 * 0.5 + 10 = 9.5. An item at
// byte 11 starts in the low half of register 5 and ends in the high half of register 6, so 0x0012
// and 0x3400 give 0x1234. Bit 3 of byte 3 is 0x0008 in register 1, or 0x0800 with the low byte
// first. With the comma read as a decimal point, 0xFE is -2 and -2 * 0.25 = -0.5.
TEST(ItemCodec, ReadsEachKindOfItemInEachByteOrder) {
  const auto H = ByteOrder::HighFirst, L = ByteOrder::LowFirst;
  const struct {
    const char* what;
    RegisterRow row;
    std::vector<std::uint16_t> registers;
    std::uint64_t raw;
    double value;
  } cases[] = {
      {"14-bit signed, scaled", register_row(0, 0, 2, 14, "IntegerT", H, "0.5", "10"), {0x3FFF}, 0x3FFF, 9.5},
      {"14-bit, low byte first", register_row(0, 0, 2, 14, "UIntegerT", L), {0x2301}, 0x0123, 291},
      {"16 bits from an odd byte",
       register_row(11, 0, 2, 16, "UIntegerT", H),
       {0, 0, 0, 0, 0, 0x0012, 0x3400},
       0x1234,
       4660},
      {"a float over two registers", register_row(0, 0, 4, 32, "Float32T", H), {0x4148, 0x0000}, 0x41480000, 12.5},
      {"one bit in a low byte", register_row(3, 3, 0, 1, "BooleanT", H), {0, 0x0008}, 1, 1},
      {"the same bit, low byte first", register_row(3, 3, 0, 1, "BooleanT", L), {0, 0x0800}, 1, 1},
      {"a negative 8-bit with a comma gradient", register_row(1, 0, 1, 8, "IntegerT", H, "0,25"), {0x00FE}, 0xFE, -0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto raw = read_raw(c.row, c.registers);
    ASSERT_TRUE(raw);
    EXPECT_EQ(*raw, c.raw);
    // A missing value becomes -9999, which no case expects, so it fails the comparison with a
    // readable number.
    EXPECT_DOUBLE_EQ(engineering_value(c.row, *raw).value_or(-9999), c.value);
    // Written back into zeroed registers, the same bits come out.
    std::vector<std::uint16_t> written(c.registers.size());
    // Comparing whole registers works because the cases set no bits outside their item.
    ASSERT_TRUE(write_raw(c.row, c.raw, written));
    EXPECT_EQ(written, c.registers);
    EXPECT_EQ(raw_for(c.row, c.value), c.raw);
  }
}

TEST(ItemCodec, WritingAnItemLeavesTheBitsAroundIt) {
  // Fourteen bits leave the top two of register 0 to others: writing 0 over 0xFFFF must give
  // 0xC000, and register 1 stays as it was.
  const RegisterRow r = register_row(0, 0, 2, 14, "UIntegerT", ByteOrder::HighFirst);
  std::vector<std::uint16_t> registers = {0xFFFF, 0xABCD};
  ASSERT_TRUE(write_raw(r, 0, registers));
  EXPECT_EQ(registers, (std::vector<std::uint16_t>{0xC000, 0xABCD}));
  // One register holds bytes 0 and 1 only, and the item starts at byte 2. Both directions must
  // refuse it rather than reach past the vector.
  std::vector<std::uint16_t> short_of_it = {0};
  EXPECT_FALSE(write_raw(register_row(2, 0, 2, 16, "UIntegerT", ByteOrder::HighFirst), 1, short_of_it));
  EXPECT_FALSE(read_raw(register_row(2, 0, 2, 16, "UIntegerT", ByteOrder::HighFirst), short_of_it));
}

// Most cases lie just past a limit: 14 signed bits end at 8191, and 25.6 / 0.1 = 256 is one more
// than 8 bits hold. The range is thus checked on the unscaled number, not on the typed one.
TEST(ItemCodec, AValueOutsideItsTypeHasNoRawBits) {
  const auto H = ByteOrder::HighFirst;
  const struct {
    const char* what;
    RegisterRow row;
    double value;
  } cases[] = {
      {"256 in 8 unsigned bits", register_row(0, 0, 1, 8, "UIntegerT", H), 256},
      {"-1 unsigned", register_row(0, 0, 1, 8, "UIntegerT", H), -1},
      {"-129 in 8 signed bits", register_row(0, 0, 1, 8, "IntegerT", H), -129},
      {"8192 in 14 signed bits", register_row(0, 0, 2, 14, "IntegerT", H), 8192},
      {"above the range after scaling", register_row(0, 0, 1, 8, "UIntegerT", H, "0.1"), 25.6},
      {"2 for a switch", register_row(0, 0, 0, 1, "BooleanT", H), 2},
      {"a text", register_row(0, 0, 4, 32, "StringT", H), 1},
      {"infinity", register_row(0, 0, 4, 32, "Float32T", H), std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(raw_for(c.row, c.value));
  }
  // Gradient and offset applied backwards, to the nearest step.
  EXPECT_EQ(raw_for(register_row(0, 0, 1, 8, "UIntegerT", H, "0.1", "-5"), 7.5), 125u);
  // A negative number comes back as two's complement cut to the item's width, here 16 bits,
  // without sign bits above them.
  EXPECT_EQ(raw_for(register_row(0, 0, 2, 16, "IntegerT", H), -2), 0xFFFEu);
  EXPECT_FALSE(engineering_value(register_row(0, 0, 4, 32, "StringT", H), 1));
}

// A text or record longer than 64 bits: its last 64 bits are its raw value, the others are
// neither read nor kept; a type that claims more than 64 bits still decodes.
TEST(ItemCodec, AnItemLongerThan64BitsKeepsItsLast64) {
  const auto H = ByteOrder::HighFirst;
  // 32 bytes are 16 registers, so the last 64 bits lie in registers 12 to 15.
  const RegisterRow text = register_row(0, 0, 32, 256, "StringT", H);
  std::vector<std::uint16_t> registers(16, 0xABCD);
  EXPECT_EQ(read_raw(text, registers), 0xABCDABCDABCDABCDu);
  ASSERT_TRUE(write_raw(text, 0x1234, registers));
  EXPECT_EQ(registers[15], 0x1234);
  // Register 12 takes the top 16 bits of the 64-bit value, which are zero for 0x1234.
  EXPECT_EQ(registers[12], 0);
  // Register 0 lies outside the last 64 bits and held 0xABCD: a write clears the rest of the item
  // too.
  EXPECT_EQ(registers[0], 0);
  // The sign handling must cope with a width above 64, as shifting a 64-bit value by 64 or more is
  // undefined in C++.
  EXPECT_EQ(engineering_value(register_row(0, 0, 13, 100, "IntegerT", H), 5), 5.0);
}
