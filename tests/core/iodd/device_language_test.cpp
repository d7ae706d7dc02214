// Device texts in the user's language: the description's own Language block and its
// language file, looked up before the primary texts, which stay what is stored.
#include "core/iodd/device_language.h"

#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>

#include "core/iodd/catalog.h"
#include "core/iodd/iodd_model.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

// The language device texts are shown in, for one test.
struct ShownLanguage {
  explicit ShownLanguage(const std::string& code) { set_shown_device_language(code); }
  ~ShownLanguage() { set_shown_device_language(""); }
};

// A description with texts T_Name and T_In in English, German T_Name in its own block.
std::string description() {
  std::string t = iodd_text(process_data("<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8),
                            "<Text id=\"T_In\" value=\"Level\"/>");
  t.insert(t.find("</ExternalTextCollection>"),
           "<Language xml:lang=\"de\"><Text id=\"T_Name\" value=\"Testgerät\"/></Language>"
           "<Language xml:lang=\"fr\"><Text id=\"T_Name\" value=\"Appareil\"/></Language>");
  return t;
}

std::string language_file(const std::string& root, const std::string& texts) {
  if (root == "ExternalTextDocument")
    return "<ExternalTextDocument xmlns=\"http://www.io-link.com/IODD/2010/10\"><Language xml:lang=\"de\">" + texts +
           "</Language></ExternalTextDocument>";
  return "<IODevice xmlns=\"http://www.io-link.com/IODD/2010/10\"><ExternalTextCollection><Language xml:lang=\"de\">" +
         texts + "</Language></ExternalTextCollection></IODevice>";
}

}  // namespace

TEST(DeviceLanguage, LanguageFileNames) {
  const struct {
    const char* name;
    const char* code;  // empty: not a language file
    const char* description;
  } cases[] = {
      {"Vendor-Dev-20200101-IODD1.1-de.xml", "de", "Vendor-Dev-20200101-IODD1.1.xml"},
      {"Vendor-Dev-IODD1.1-IT.XML", "it", "Vendor-Dev-IODD1.1.XML"},
      {"Vendor-Dev-IODD1.1-spa.xml", "spa", "Vendor-Dev-IODD1.1.xml"},
      {"Vendor-Dev-IODD1.1.xml", "", ""},
      {"Vendor-Dev-IODD1.1-d.xml", "", ""},
      {"Vendor-Dev-IODD1.1-de1.xml", "", ""},
      {"Vendor-Dev-IODD1.1-de.png", "", ""},
      {"-de.xml", "", ""},
  };
  for (const auto& c : cases) {
    const auto found = language_file_name(c.name);
    EXPECT_EQ(found.has_value(), *c.code != '\0') << c.name;
    if (found) {
      EXPECT_EQ(found->code, c.code) << c.name;
      EXPECT_EQ(found->description, c.description) << c.name;
    }
  }
  EXPECT_TRUE(same_language("de", "DE-at"));
  EXPECT_FALSE(same_language("de", "en"));
  EXPECT_FALSE(same_language("", ""));
}

// The user's language first (its own block, then its language file), then the primary
// language; what is stored reads the primary texts whatever is shown.
TEST(DeviceLanguage, ShownTextsComeFromTheBlockThenTheLanguageFileThenThePrimary) {
  for (const char* root : {"ExternalTextDocument", "IODevice"}) {
    SCOPED_TRACE(root);
    TempDir dir;
    const fs::path file = dir / "Demo-Dev-IODD1.1.xml";
    write_text(file, description());
    write_text(
        dir / "Demo-Dev-IODD1.1-DE.xml",
        language_file(root, "<Text id=\"T_Name\" value=\"from the file\"/><Text id=\"T_In\" value=\"Füllstand\"/>"));
    const auto decoded = [&](const std::string& code) {
      ShownLanguage shown(code);
      auto d = std::make_unique<Iodd>();
      EXPECT_TRUE(d->read_description(file, false)) << code;
      return d;
    };
    const auto de = decoded("de");
    EXPECT_EQ(de->shown_description_text(false, "T_Name"), "Testgerät");  // the block wins
    EXPECT_EQ(de->shown_description_text(false, "T_In"), "Füllstand");    // the file fills in
    EXPECT_EQ(de->description_text(false, "T_Name"), "Test device");
    EXPECT_EQ(de->description_text(false, "T_In"), "Level");
    EXPECT_EQ(decoded("fr")->shown_description_text(false, "T_In"), "Level");  // none in French: the primary
    EXPECT_EQ(decoded("fr")->shown_description_text(false, "T_Name"), "Appareil");
    EXPECT_EQ(decoded("")->shown_description_text(false, "T_Name"), "Test device");
    EXPECT_EQ(decoded("en")->shown_description_text(false, "T_Name"), "Test device");
  }
}

// A language file that is broken, or a block whose text lacks its value, never costs
// the description: the primary texts show.
TEST(DeviceLanguage, ABrokenLanguageFileOrBlockLeavesThePrimaryTexts) {
  ShownLanguage shown("de");
  TempDir dir;
  const fs::path file = dir / "Dev.xml";
  std::string text = description();
  const std::string value = " value=\"Testgerät\"";
  text.replace(text.find(value), value.size(), "");
  write_text(file, text);
  for (const char* broken : {"<IODevice><ExternalTextCollection>", "", "not xml at all"}) {
    write_text(dir / "Dev-de.xml", broken);
    Iodd d;
    ASSERT_TRUE(d.read_description(file, false)) << broken;
    EXPECT_EQ(d.shown_description_text(false, "T_Name"), "Test device") << broken;
  }
}

// The catalog lists the German names where the description has them, never a language
// file as a row of its own, and reads its files again when the language changes, also
// those whose translations are all inside them.
TEST(DeviceLanguage, TheCatalogShowsTheUsersLanguageAndNoLanguageFileRow) {
  Workspace w;
  w.catalog("Dev.xml", description());
  w.catalog("Dev-de.xml", language_file("IODevice", "<Text id=\"T_In\" value=\"Füllstand\"/>"));
  w.catalog("Lonely-de.xml", language_file("IODevice", ""));  // no Lonely.xml: a file like any other
  w.catalog("Solo.xml", description());                       // no language file beside it
  const auto devices = [&] {
    std::vector<std::string> out;
    for (const CatalogEntry& e : list_catalog(w.paths)) out.push_back(e.file + ": " + e.device);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> english = {"Dev.xml: Test device", "Lonely-de.xml: ", "Solo.xml: Test device"};
  EXPECT_EQ(devices(), english);
  {
    ShownLanguage shown("de");
    const std::vector<std::string> german = {"Dev.xml: Testgerät", "Lonely-de.xml: ", "Solo.xml: Testgerät"};
    EXPECT_EQ(devices(), german);
    EXPECT_EQ(devices(), german);  // from the index
    // The name comes from the language file once the block no longer has it.
    std::string text = description();
    text.replace(text.find("Testgerät"), 10, "");
    w.catalog("Dev.xml", text);
    w.catalog("Dev-de.xml", language_file("IODevice", "<Text id=\"T_Name\" value=\"Gerät aus der Datei\"/>"));
    EXPECT_EQ(devices(),
              (std::vector<std::string>{"Dev.xml: Gerät aus der Datei", "Lonely-de.xml: ", "Solo.xml: Testgerät"}));
  }
  EXPECT_EQ(devices(), english);
}

// Only the language file changed: the description is read again for its German name,
// though its own stamp is as the index saw it.
TEST(DeviceLanguage, AChangedLanguageFileAloneIsReadAgain) {
  Workspace w;
  std::string text = description();
  text.replace(text.find("Testgerät"), 10, "");
  w.catalog("Dev.xml", text);
  std::filesystem::last_write_time(w.paths.iodd_catalog() / "Dev.xml",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  w.catalog("Dev-de.xml", language_file("IODevice", "<Text id=\"T_Name\" value=\"Alter Name\"/>"));
  ShownLanguage shown("de");
  ASSERT_EQ(list_catalog(w.paths).at(0).device, "Alter Name");
  w.catalog("Dev-de.xml", language_file("IODevice", "<Text id=\"T_Name\" value=\"Ein neuer Name\"/>"));
  EXPECT_EQ(list_catalog(w.paths).at(0).device, "Ein neuer Name");
}

// A real description with a German block: its variable and process data names.
TEST(DeviceLanguage, ARealDescriptionShowsItsGermanNames) {
  ShownLanguage shown("de");
  Iodd d;
  d.standard_definitions = fs::path(CF_DATA_DIR) / "IOLink_StaDef";
  ASSERT_TRUE(d.read_description(fs::path(CF_TEST_IODD_DIR) / "Turck-TTMx-LIUPN-20140728-IODD1.1.xml", false));
  EXPECT_EQ(d.shown_description_text(false, "T_unit"), "Einheit");
  EXPECT_EQ(d.shown_description_text(false, "T_PD_ProcessDataIn"), "Prozesswert");
  EXPECT_EQ(d.description_text(false, "T_unit"), "Unit");
}
