/*
 * Checks the numbered table of interface texts from its built-in English to the finished message.
 * Lines of the form "STR<index> = text" are laid over that table, and the tests look up single
 * indexes to see which lines took effect and which entries kept their English. Further tests
 * follow a language file through decoding, selection by name and export, where a fallback must
 * also correct the caller's language name. The last ones fill placeholders with arguments,
 * including formats with extreme widths.
 */
#include "core/lang/ui_texts.h"

#include <gtest/gtest.h>

#include <set>

#include "core/base/text_util.h"
#include "core/lang/lng_file.h"
#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::TempDir;
using cf::test::write_text;

namespace {
// The UTF-8 bytes of the pilcrow sign. Placed at an end of a text it protects the blanks there,
// which the line reader would otherwise trim.
const std::string kPilcrow = "\xC2\xB6";

// Starts from a fresh table on each call, so an entry the given lines do not set still shows its
// built-in English.
UiTexts with_lines(const std::string& utf8) {
  UiTexts t;
  t.apply_language_text(utf8);
  return t;
}
}  // namespace

TEST(UiTexts, TableHasFourThousandEntriesAndBlankFillers) {
  UiTexts t;
  ASSERT_EQ(t.size(), 4000);
  EXPECT_EQ(t[0], "Begin");
  EXPECT_EQ(t[9], "None Configuration Opened ");
  EXPECT_EQ(t[11], "Opened Configuration of the Converter : ");
  EXPECT_EQ(t[8], "Step 8");
  EXPECT_EQ(t[306], " / ");
  EXPECT_EQ(t[1292],
            "Error in Channel #%.2d!! ProcessData Out Index %s and SubIndex %s Start Bit must be a valid value [0..7]");
  EXPECT_EQ(t[1437], "Error!!! Check the Ip Address");
  EXPECT_EQ(t[65], " ");
  EXPECT_EQ(t[3999], " ");
  // One past the last index: get() answers with the blank filler instead of reading outside the
  // table.
  EXPECT_EQ(t.get(4000), " ");
}

TEST(UiTexts, LanguageLineRules) {
  struct Case {
    std::string line;
    int index;
    std::string expected;
  };
  // A rejected line is recognised by the built-in text still standing at the index. "STR17 =" sets
  // nothing, while two pilcrows with nothing between them set an empty text. "STR4000 = x" lies
  // just past the table, so the last entry is checked for being untouched. The prefix is
  // case-sensitive, and "/#/" starts a comment even after a text.
  const Case cases[] = {
      {"STR0 = Anfang", 0, "Anfang"},
      {"STR9 = None Configuration Opened " + kPilcrow, 9, "None Configuration Opened "},
      {"STR11 = Opened Configuration of the Converter : ", 11, "Opened Configuration of the Converter :"},
      {"STR306 = " + kPilcrow + " / " + kPilcrow, 306, " / "},
      {"STR18 = Fehler /#/ no folder", 18, "Fehler"},
      {"STR12=Info", 1, "Info"},  // the character before "=" never belongs to the index
      {"   STR13 = Optionen   ", 13, "Optionen"},
      {"STR14 = " + kPilcrow + kPilcrow, 14, ""},
      {"STR15 = /#/ only a comment", 15, "New Configuration"},
      {"str16 = lower case", 16, "Open Configuration"},
      {"STR-1 = x", 0, "Begin"},
      {"STRx0 = x", 0, "Begin"},
      {"STR4000 = x", 3999, " "},
      {"STR17 =", 17, "Update Device UDP"},
      {"STR20 Set", 20, "Set Communication"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_lines(c.line)[c.index], c.expected) << c.line;
}

TEST(UiTexts, LaterLineWinsAndOtherEntriesStayEnglish) {
  // Mixes the three line endings. The lone "\r" matters most: if it did not end the comment line,
  // the STR1 entry would be swallowed by the comment.
  const UiTexts t = with_lines("STR0 = One\r\nSTR0 = Two\n/#/ comment\rSTR1 = Schritt 1");
  EXPECT_EQ(t[0], "Two");
  EXPECT_EQ(t[1], "Schritt 1");
  EXPECT_EQ(t[2], "Step 2");
}

TEST(UiTexts, ByteOrderMarkSelectsTheEncoding) {
  // "Größe" in each encoding.
  const std::string utf8 =
      "Gr\xC3\xB6\xC3\x9F"
      "e";
  EXPECT_EQ(decode_text_bytes("\xEF\xBB\xBF"
                              "Gr\xC3\xB6\xC3\x9F"
                              "e"),
            utf8);
  // The length of 12 is given because the text contains zero bytes, at which a plain literal would
  // end: two bytes of mark and five characters of two bytes each.
  EXPECT_EQ(decode_text_bytes(std::string("\xFF\xFEG\0r\0\xF6\0\xDF\0e\0", 12)), utf8);
  EXPECT_EQ(decode_text_bytes(std::string("\xFE\xFF\0G\0r\0\xF6\0\xDF\0e", 12)), utf8);
  EXPECT_EQ(decode_text_bytes("Gr\xF6\xDF"
                              "e"),
            utf8);                                       // Windows-1252 without a mark
  EXPECT_EQ(decode_text_bytes("\x80"), "\xE2\x82\xAC");  // the euro sign of code page 1252
  // "=" is the byte 0x3D, so the little-endian units are D83D and DE00. Together they give 0x10000
  // + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four bytes in UTF-8.
  EXPECT_EQ(decode_text_bytes(std::string("\xFF\xFE=\xD8\x00\xDE", 6)), "\xF0\x9F\x98\x80");  // surrogate pair
}

TEST(UiTexts, SelectLanguageFallsBackToEnglish) {
  TempDir dir;
  write_text(dir / "Deutsch.lng", "STR0 = Anfang\n");
  write_text(dir / "English.lng", "STR0 = Start here\n");
  UiTexts t;
  std::string language = "Deutsch";
  t.select_language(dir.path(), language);
  EXPECT_EQ(language, "Deutsch");
  EXPECT_EQ(t[0], "Anfang");

  // The names are copies because select_language writes the name actually used back into its
  // argument. Names with path parts fall back just like an unknown one, and "Start here" shows
  // that English.lng was loaded over the earlier German text.
  for (std::string missing : {std::string("Klingon"), std::string("../Deutsch"), std::string("..")}) {
    t.select_language(dir.path(), missing);
    EXPECT_EQ(missing, "English");
    EXPECT_EQ(t[0], "Start here");
  }

  TempDir empty;
  language = "Deutsch";
  // With no English.lng either, the built-in table must return. "Begin" instead of "Start here"
  // shows that selecting a language discards what an earlier one set.
  t.select_language(empty.path(), language);
  EXPECT_EQ(language, "English");
  EXPECT_EQ(t[0], "Begin");
}

// The language device texts are shown in: known for the languages we ship, named by a
// language file of the user's own on a line the text reader skips, else none.
TEST(UiTexts, DeviceLanguageFromTheNameOrTheFilesOwnLine) {
  TempDir dir;
  write_text(dir / "Deutsch.lng", "STR0 = Anfang\n");
  write_text(dir / "Italiano.lng", "STR0 = Inizio\n");
  write_text(dir.path() / utf8_path("Espa\xC3\xB1ol.lng"), "IODD_LANGUAGE = es\r\nSTR0 = Comienzo\r\n");
  write_text(dir / "Klingon.lng", "STR0 = x\n");
  // Neither line may count: the first value is no language code, and the second key only begins
  // like the right one.
  write_text(dir / "Odd.lng", "IODD_LANGUAGE = not a code; rm\nIODD_LANGUAGEX = xx\n");
  // An existing file without a usable code gives an empty code, as for "Klingon". "Missing" has no
  // file at all, so the selection falls back to English and reports "en".
  const struct {
    const char* language;
    const char* code;
  } cases[] = {{"Deutsch", "de"}, {"Italiano", "it"}, {"English", "en"}, {"Espa\xC3\xB1ol", "es"},
               {"Klingon", ""},   {"Odd", ""},        {"Missing", "en"}};
  for (const auto& c : cases) {
    UiTexts t;
    std::string language = c.language;
    t.select_language(dir.path(), language);
    EXPECT_EQ(t.device_language(), c.code) << c.language;
  }
  UiTexts t;
  std::string language = "Espa\xC3\xB1ol";
  t.select_language(dir.path(), language);
  EXPECT_EQ(t[0], "Comienzo");  // the code line is no text
}

TEST(UiTexts, ExportReadsBackIntoTheBuiltInTable) {
  const std::string lng = export_language_file();
  UiTexts t;
  // Each entry is overwritten first, so a text that matches afterwards can only have come from the
  // exported file.
  for (int i = 0; i < UiTexts::kCount; ++i) t.apply_language_text("STR" + std::to_string(i) + " = x");
  t.apply_language_text(decode_text_bytes(lng));
  const UiTexts builtin;
  for (int i = 0; i < UiTexts::kCount; ++i)
    if (builtin[i] != " ") {
      EXPECT_EQ(t[i], builtin[i]) << i;
    }
  EXPECT_NE(lng.find("STR306 = " + kPilcrow + " / " + kPilcrow), std::string::npos);
}

TEST(UiTexts, AddedEntriesUseUnusedIndices) {
  for (const AddedText& a : added_texts()) {
    EXPECT_EQ(builtin_text(a.index), a.text);
    EXPECT_GE(a.index, 0);
  }
}

// The text table: every line a distinct index inside the table, every named entry with
// an English text (a blank one would show as nothing).
TEST(UiTexts, TextTableIndexesAreUniqueAndNamedEntriesHaveEnglish) {
  struct Line {
    const char* name;
    int index;
    std::string english;
  };
  // The included table is expanded with macros that turn each line into one initialiser, so the
  // list follows the table without a second copy. Unnamed lines get an empty name, which exempts
  // them from the check for a blank text below.
  const std::vector<Line> lines = {
#define CF_TEXT(name, index, english) {#name, index, english},
#define CF_ADDED(name, index, english) {#name, index, english},
#define CF_TEXT_UNNAMED(index, english) {"", index, english},
#define CF_ADDED_UNNAMED(index, english) {"", index, english},
#include "core/base/text_table.inc"
#undef CF_TEXT
#undef CF_ADDED
#undef CF_TEXT_UNNAMED
#undef CF_ADDED_UNNAMED
  };
  std::set<int> seen;
  for (const Line& l : lines) {
    // insert() reports false in second when the index is already present, which catches two lines
    // sharing an index.
    EXPECT_TRUE(seen.insert(l.index).second) << l.index;
    EXPECT_TRUE(l.index >= 0 && l.index < UiTexts::kCount) << l.index;
    if (*l.name) EXPECT_NE(trim(l.english), "") << l.name;
    EXPECT_EQ(builtin_text(l.index), l.english) << l.index;
  }
}

TEST(UiTexts, FormatFillsChannelMessages) {
  UiTexts t;
  EXPECT_EQ(t.render(error_message(1705, {std::int64_t{2}, std::int64_t{8}})),
            "Error in Channel #02!! ProcessData In Position must start at index #08!");
  // The empty third argument still uses up its placeholder, which leaves two blanks after
  // "SubIndex".
  EXPECT_EQ(
      t.render(error_message(1286, {std::int64_t{11}, std::string("V_PdIn"), std::string(""), std::int64_t{1438}})),
      "Error in Channel #11!! ProcessData In Index V_PdIn and SubIndex  Position must be a valid value [0..1438]");
  // There is one argument for three placeholders: 7 is padded to width 4, the unfilled "%s" and
  // "%d" stay as written, and "%%" becomes a single percent sign.
  EXPECT_EQ(format_text("[0..%4d] %s %d%%", {std::int64_t{7}}), "[0..   7] %s %d%");
}

// A language file sets the formats: a huge width or zero padding is cut to 64, and a
// long text is never cut by a width.
TEST(UiTexts, FormatBoundsWidthsAndKeepsLongTexts) {
  const std::string path(600, 'p');
  // The width of twenty nines does not fit a 64-bit integer, so reading the digits must be bounded
  // as well as the padding. A width only pads, hence the 600 characters pass "%-10s" whole,
  // whereas a precision does shorten a text: "%.3s" leaves "abc". For a number the precision sets
  // the least count of digits, so 7 becomes "07".
  const struct {
    std::string format;
    MessageArg arg;
    std::string expected;
  } cases[] = {
      {"%2147483646d", std::int64_t{5}, std::string(63, ' ') + "5"},
      {"%.2147483646d", std::int64_t{5}, std::string(63, '0') + "5"},
      {"%99999999999999999999s|", std::string("x"), std::string(63, ' ') + "x|"},
      {"%-10s|", path, path + "|"},
      {"%.3s", std::string("abcdef"), "abc"},
      {"%.2d", std::int64_t{7}, "07"},
      {"%-4d|", std::int64_t{7}, "7   |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(format_text(c.format, {c.arg}), c.expected);
  }
}
