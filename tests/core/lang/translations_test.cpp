// The shipped translations: complete, readable by the normal reader, and keeping the
// placeholders of the English texts.
#include <gtest/gtest.h>

#include <fstream>

#include "core/lang/lng_file.h"
#include "core/lang/ui_texts.h"
#include "tests/support/temp_dir.h"

using namespace cf;
namespace fs = std::filesystem;

namespace {

const fs::path kLanguages = fs::path(CF_DATA_DIR) / "LANGUAGE";

// The printf-like placeholders of a text, in order.
std::vector<std::string> placeholders(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t j = i + 1;
    while (j < text.size() && (text[j] == '.' || (text[j] >= '0' && text[j] <= '9'))) ++j;
    if (j < text.size()) found.push_back(text.substr(i, j - i + 1));
    i = j;
  }
  return found;
}

// Which entries a file sets, seen through the normal reader.
std::vector<bool> entries_set_by(const fs::path& file) {
  UiTexts a, b;
  for (int i = 0; i < UiTexts::kCount; ++i) {
    a.apply_language_text("STR" + std::to_string(i) +
                          " = \xC2\xB6"
                          "a\xC2\xB6");
    b.apply_language_text("STR" + std::to_string(i) +
                          " = \xC2\xB6"
                          "b\xC2\xB6");
  }
  EXPECT_TRUE(a.load_language_file(file).ok());
  EXPECT_TRUE(b.load_language_file(file).ok());
  std::vector<bool> set(UiTexts::kCount);
  for (int i = 0; i < UiTexts::kCount; ++i) set[static_cast<std::size_t>(i)] = a[i] == b[i];
  return set;
}

}  // namespace

TEST(Translations, EveryShownTextIsTranslatedWithItsPlaceholders) {
  for (const char* language : {"Italiano", "Deutsch"}) {
    SCOPED_TRACE(language);
    const fs::path file = kLanguages / (std::string(language) + ".lng");
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::vector<bool> set = entries_set_by(file);

    std::string selected = language;
    UiTexts texts;
    texts.select_language(kLanguages, selected);
    EXPECT_EQ(selected, language);  // no fallback to English
    int differing = 0;
    for (int i = 0; i < UiTexts::kCount; ++i) {
      const std::string& english = builtin_text(i);
      if (english == " ") continue;
      SCOPED_TRACE("STR" + std::to_string(i) + " = " + english);
      EXPECT_TRUE(set[static_cast<std::size_t>(i)]);
      EXPECT_EQ(placeholders(texts[i]), placeholders(english));
      // Texts that are joined with others keep their blanks at the ends.
      if (english.front() == ' ') EXPECT_EQ(texts[i].front(), ' ');
      if (english.back() == ' ') EXPECT_EQ(texts[i].back(), ' ');
      if (texts[i] != english) ++differing;
    }
    // Mostly translated, not copied (Modbus, IO-Link, OK and the like stay as they are).
    EXPECT_GT(differing, 250);
  }
}

TEST(Translations, LanguageFilesAreListedSortedWithoutFolders) {
  test::TempDir dir;
  for (const char* name : {"italiano.lng", "Deutsch.lng", "English.lng", "notes.txt", "x.lng.bak"})
    test::write_text(dir / name, "STR0 = x\n");
  fs::create_directories(dir / "Folder.lng");
  EXPECT_EQ(language_files(dir.path()), (std::vector<std::string>{"Deutsch.lng", "English.lng", "italiano.lng"}));
  EXPECT_TRUE(language_files(dir / "missing").empty());
}
