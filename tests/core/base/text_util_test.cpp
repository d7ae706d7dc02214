#include "core/base/text_util.h"

#include <gtest/gtest.h>

using namespace cf;

TEST(TextUtil, DecimalIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"-1", -1},
      {"+7", 7},
      {"4294967295", 4294967295LL},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"$1F", std::nullopt},
      {"1.5", std::nullopt},
      {"ff", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_int64(c.text), c.value) << c.text;
  EXPECT_EQ(parse_int32("2147483648"), std::nullopt);
  EXPECT_EQ(parse_int32("-2147483648"), INT32_MIN);
}

TEST(TextUtil, PlainNames) {
  for (const char* ok : {"Plant", "Line 2 ", "a.b", "..."}) EXPECT_TRUE(is_plain_name(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/abs"}) EXPECT_FALSE(is_plain_name(bad)) << bad;
}

TEST(TextUtil, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(trim("\t  STR1 = x \r"), "STR1 = x");
  EXPECT_EQ(trim(" \x01 "), "");
}

// Well-formed UTF-8 passes unchanged; each byte of a broken sequence becomes U+FFFD.
TEST(TextUtil, Utf8IsCheckedAndRepaired) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, repaired;
  } cases[] = {
      {"Temperatur °C", "Temperatur °C"},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},  // three and four bytes
      {"a\xFF\xFE"
       "b",
       "a" + r + r + "b"},
      {"\xC0\xAF", r + r},                  // overlong '/'
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"end\xE2\x82", "end" + r + r},       // cut short
      {"\x80x", r + "x"},                   // a lone continuation byte
      // Well-formed, but no characters of XML 1.0: a file holding them is not XML.
      {"a\xEF\xBF\xBE", "a" + r},
      {"\xEF\xBF\xBFz", r + "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(cf::is_xml_text(c.in), c.in == c.repaired);
    EXPECT_EQ(cf::repaired_utf8(c.in), c.repaired);
  }
  EXPECT_TRUE(cf::is_valid_utf8("\xEF\xBF\xBF"));
  EXPECT_TRUE(cf::is_xml_text("\xEF\xBF\xBD"));
}

// Names Windows refuses or changes, checked on every system.
TEST(TextUtil, WindowsNames) {
  for (const char* fine : {"Plant 1", "Demo-Devices-PS200-20261212-IODD1.1.xml", "console.xml", "COM10", "LPT00.txt",
                           "Conveyor", "Ölpumpe", ".hidden", "CONIN", "COM¹0"})
    EXPECT_TRUE(cf::is_windows_name(fine)) << fine;
  for (const char* refused : {"CON", "con.xml", "Nul", "aux.tar.gz", "COM1", "lpt9.png", "PRN .txt", "name.", "name ",
                              "a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "a\\b", "a/b", "",
                              // Devices too, and bytes a UTF-16 name cannot hold.
                              "COM¹", "lpt³.txt", "CONIN$", "conout$.log", "a\xff", "b\xEF\xBF\xBF", "COM0", "LPT0.txt",
                              "clock$", "CLOCK$.xml"})
    EXPECT_FALSE(cf::is_windows_name(refused)) << refused;
}

// JSON carries the text itself: what a terminal would obey or turn around is escaped as
// JSON escapes it (a parser gives the same characters back), everything else stays.
TEST(TextUtil, JsonStringsEscapeWhatATerminalWouldObey) {
  const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"Line 1", "\"Line 1\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\n", "\"tab\\u0009here\\u000a\""},
      {"x\xE2\x80\xAEy", "\"x\\u202ey\""},  // right-to-left override
      {"\xC2\x9B"
       "2J",
       "\"\\u009b2J\""},  // an eight-bit CSI
      {"del\x7F", "\"del\\u007f\""},
      {"\xE2\x81\xA6isolate\xD8\x9C", "\"\\u2066isolate\\u061c\""},
      {"Öl \xE2\x80\x94 日本", "\"Öl \xE2\x80\x94 日本\""},  // other text as it is
      {"broken\xFF", "\"broken\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(cf::json_string(c.text), c.json) << c.text;
}
