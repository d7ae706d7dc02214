// Reading the version service's reply against the built-in version 1.016.
#include "core/app/version_check.h"

#include <gtest/gtest.h>

using namespace cf;

// The digit before the separator and the three after it form one whole number, 1.016 giving 1016,
// so versions compare as integers. Any other shape gives -1. Only the part up to the first blank
// is skipped, so "A B 1.017" leaves "B 1.017" and fails.
TEST(VersionCheck, ConvVersion) {
  const std::pair<const char*, int> cases[] = {
      {"1.016", 1016},      {"VER. 1.020", 1020}, {"10.01", -1},      {"VER. 2.0", -1},
      {"1.017", 1017},      {"2.0", -1},          {"", -1},           {"VER.", -1},
      {"VER. 1,017", 1017}, {"VER. 1.0a7", -1},   {"VER. -.017", -1}, {"A B 1.017", -1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(version_number(text), value) << text;
}

TEST(VersionCheck, OnlyAReadableHigherVersionIsNewer) {
  // An unreadable reply counts as not newer, and so does 1.016 itself. The reply with the zero
  // byte is built with an explicit length, since the string would otherwise end at that byte.
  const std::pair<std::string, bool> cases[] = {
      {"VER. 1.017", true},
      {"  ver. 1.017\r\n", true},
      {"1.017", true},  // no blank: the whole text
      {"VER. 1.016", false},
      {"VER. 1.015", false},
      {"VER. 0.000", false},
      {"ver. 0.000", false},
      {"VER. 2.0", false},
      {"", false},
      {"<html><body>Not Found</body></html>", false},
      {"VER. 9.999" + std::string(300, ' '), false},  // longer than a version reply
      {std::string("VER. 1.0\0"
                   "17",
                   12),
       false},  // not text
  };
  for (const auto& [reply, newer] : cases) EXPECT_EQ(reply_names_newer_version(reply), newer) << reply;
}
