/*
 * Checks the strict reading of whole numbers, the test for names that can serve as a single
 * folder, and the trimming of text.
 */
#include "core/app/text_util.h"

#include <gtest/gtest.h>

using namespace cf;

TEST(TextUtil, DecimalIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // The whole text has to be a decimal number, so blanks, prefixes and fractions are refused. The
  // last two long values are the lowest 64-bit number and one past the highest, which gives
  // nothing rather than wrapping around.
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
  // Only "." and ".." are special, so three dots pass. A blank at the end passes here too.
  for (const char* ok : {"Plant", "Line 2 ", "a.b", "..."}) EXPECT_TRUE(is_plain_name(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/abs"}) EXPECT_FALSE(is_plain_name(bad)) << bad;
}

TEST(TextUtil, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(trim("\t  STR1 = x \r"), "STR1 = x");
  EXPECT_EQ(trim(" \x01 "), "");
}
