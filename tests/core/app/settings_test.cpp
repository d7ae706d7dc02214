/*
 * Checks that the settings file is read leniently and written strictly. Reading reports no error:
 * what is missing or unreadable becomes a default. Writing replaces the whole file, and a saved
 * change also clears the temporary files that an interrupted save of the same file left behind.
 * Each test works on Diredurave.xml in its own temporary folder.
 */
#include "core/app/settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::read_text;
using cf::test::TempDir;
using cf::test::write_text;

TEST(Settings, MissingFileGivesDefaults) {
  TempDir dir;
  const Conf_Settings s = read_settings(dir / "Diredurave.xml");
  EXPECT_EQ(s.projectname, "");
  EXPECT_EQ(s.ipaddress, "192.168.2.205");
  EXPECT_EQ(s.language, "English");
  EXPECT_FALSE(s.enable_internet || s.enable_update || s.enable_jump_field_tables || s.double_click_auto_size);
  EXPECT_FALSE(timer_update_enabled(s));
}

TEST(Settings, EachValueTakesItsOwnDefault) {
  TempDir dir;
  // The root has another name and there is no ipaddress or projectname, yet the values present are
  // still taken. Each missing one gets its own default instead of the whole file being dropped.
  write_text(dir / "Diredurave.xml",
             "<?xml version=\"1.0\"?><!-- by hand --><Anything><lastlang><language>Italiano</language></lastlang>"
             "<lastinternet><enable_internet>1</enable_internet><enable_update>true</enable_update>"
             "<enable_jump_field_tables> 1</enable_jump_field_tables><Double_Click_Auto_Size>1"
             "</Double_Click_Auto_Size></lastinternet></Anything>");
  const Conf_Settings s = read_settings(dir / "Diredurave.xml");
  EXPECT_EQ(s.language, "Italiano");
  EXPECT_EQ(s.ipaddress, "192.168.2.205");
  EXPECT_EQ(s.projectname, "");
  EXPECT_TRUE(s.enable_internet);
  EXPECT_FALSE(s.enable_update);             // "true" is not "1"
  EXPECT_FALSE(s.enable_jump_field_tables);  // nor is " 1"
  EXPECT_TRUE(s.double_click_auto_size);
  // Internet access alone does not start the timed update. Here enable_update reads as off; the
  // write test below has both on and expects true.
  EXPECT_FALSE(timer_update_enabled(s));
}

TEST(Settings, MalformedFileReadsAsAbsent) {
  TempDir dir;
  write_text(dir / "Diredurave.xml", "<Conf_Settings><lastlang><language>Deutsch</language>");
  // The language stands complete before the point where the XML breaks off, but it must not
  // survive: the result equals the defaults in every field, with no mixture of the two.
  EXPECT_EQ(read_settings(dir / "Diredurave.xml"), Conf_Settings{});
}

TEST(Settings, WriteRebuildsTheWholeFileAndReadsBack) {
  TempDir dir;
  write_text(dir / "Diredurave.xml", "<Conf_Settings><stale>x</stale></Conf_Settings>");
  Conf_Settings s;
  // The blank at the end is deliberate. It has to come back unchanged when the file is read again.
  s.projectname = "Line 4 ";
  s.language = "Deutsch";
  s.enable_internet = s.enable_update = true;
  ASSERT_FALSE(write_settings(dir / "Diredurave.xml", s));
  const std::string text = read_text(dir / "Diredurave.xml");
  // rfind with position 0 can match only at the very start of the text, so this checks what the
  // file begins with.
  EXPECT_EQ(text.rfind("<Conf_Settings>", 0), 0u) << text;  // root first, no declaration
  EXPECT_EQ(text.find("stale"), std::string::npos);
  for (const char* leaf : {"projectname", "ipaddress", "language", "enable_internet", "enable_update",
                           "enable_jump_field_tables", "Double_Click_Auto_Size"})
    EXPECT_NE(text.find(leaf), std::string::npos) << leaf;
  EXPECT_EQ(read_settings(dir / "Diredurave.xml"), s);
  EXPECT_TRUE(timer_update_enabled(s));
  // Counts the entries of the folder: the settings file has to be the only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file left behind";
}

// A kill between a temporary and its rename leaves it beside the settings: the next
// save, under the lock every writer of the file takes, removes it whatever its age, and
// never another file's.
TEST(Settings, ASaveRemovesWhatAKilledSaveLeft) {
  TempDir dir;
  const std::filesystem::path file = dir / "Diredurave.xml";
  // The name of a temporary file contains the name of the file it was meant for. That is how the
  // leftover of this file is told from the one for Update_Addresses.xml, which has to stay.
  write_text(dir / ".Diredurave.xml.cf52816-tmp-Ab12Cd", "half");
  write_text(dir / ".Update_Addresses.xml.cf52816-tmp-Ef34Gh", "another file's");
  // There is no settings file yet, so both start from the defaults and the language is the one
  // difference to save.
  Conf_Settings before = read_settings(file), now = before;
  now.language = "Deutsch";
  ASSERT_EQ(save_changed_settings(file, before, now), std::nullopt);
  EXPECT_EQ(read_settings(file).language, "Deutsch");
  EXPECT_FALSE(std::filesystem::exists(dir / ".Diredurave.xml.cf52816-tmp-Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(dir / ".Update_Addresses.xml.cf52816-tmp-Ef34Gh"));
}
