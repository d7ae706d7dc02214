/*
 * Runs the command line program in-process through cli(), which hands back exit code, stdout and
 * stderr, and compares these and the files left on disk with what is expected. Tests that write
 * files do so in a TempDir of their own, usually given as --program-dir, and build up state
 * command by command: new, then bind or set, then check or build, then export, show or inspect.
 * Refusal tests read a stored file first and compare it afterwards. Exit code 1 stands for a
 * refusal or a difference found, 2 for a wrong command line. Two tests start the real executable
 * instead.
 */
#include "cli/command_table.h"
#include "cli/commands.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/base/terminal_text.h"
#include "core/base/text_util.h"
#include "core/lang/lng_file.h"
#include "core/lang/ui_texts.h"
#include "tests/support/cli_run.h"
#include "tests/support/edit_cases.h"
#include "tests/support/program_folder.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"

using namespace cf;
using cf::test::cli;
using cf::test::CliRun;
using cf::test::TempDir;
namespace fs = std::filesystem;

// One folder goes through the four cases in order: a new name, the same name again, a name with a
// path in it, and the listing. The last one also shows that the two refusals left no configuration
// behind.
TEST(Cli, NewAndList) {
  TempDir dir;
  const std::string pd = dir.path().string();
  CliRun r = cli({"--program-dir", pd, "new", "Line 1"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(dir / "PROJECTS" / "Line 1" / "bin"));

  r = cli({"--program-dir", pd, "new", "Line 1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error! Name project is not valid because directory already exists\n");

  r = cli({"--program-dir", pd, "new", "../escape"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error! Name project is not valid\n");
  // Taken from PROJECTS, "../escape" would land directly in the program folder, so that is where
  // the test looks for it.
  EXPECT_FALSE(fs::exists(dir / "escape"));

  r = cli({"--program-dir", pd, "list"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Line 1\n");
}

// An empty name is the quickest way to provoke a message, here text 107. The settings file names
// Deutsch, so the text has to come from Deutsch.lng, and the exact comparison shows that nothing
// of the built-in English is mixed in.
TEST(Cli, MessagesFollowTheConfiguredLanguage) {
  TempDir dir;
  test::write_text(dir / "LANGUAGE" / "Deutsch.lng", "STR107 = Name ungueltig\n");
  test::write_text(dir / "Diredurave.xml",
                   "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>");
  const CliRun r = cli({"--program-dir", dir.path().string(), "new", ""});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Name ungueltig\n");
}

TEST(Cli, LanguagesAreListedAndOneCanBeChosenForARun) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::write_text(dir / "LANGUAGE" / "italiano.lng", "STR107 = Nome non valido\n");
  test::write_text(dir / "LANGUAGE" / "Deutsch.lng", "STR107 = Name ungueltig\n");
  // Lies beside the language file with the same stem but another extension: the listing below must
  // show Deutsch once and not count the picture as a language.
  test::write_text(dir / "LANGUAGE" / "Deutsch.bmp", "");
  CliRun r = cli({"--program-dir", pd, "lang", "list"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Deutsch\nitaliano\n");

  r = cli({"--program-dir", pd, "--language", "italiano", "new", ""});
  EXPECT_EQ(r.err, "Nome non valido\n");
  // An empty name gets text 107, written "Project" with a capital P, while "../escape" in the test
  // above gets another text with a small p. The two expectations are not interchangeable.
  r = cli({"--program-dir", pd, "new", ""});  // the stored language again
  EXPECT_EQ(r.err, "Error! Name Project is not valid\n");
  // Had --language stored its choice, this settings file would exist now and the run just before
  // would have answered in Italian.
  EXPECT_FALSE(fs::exists(dir / "Diredurave.xml"));

  // The shipped files, with the English one written by the build from the built-in texts.
  r = cli({"--program-dir", CF_DIST_DIR, "lang", "list"});
  EXPECT_EQ(r.out, "Deutsch\nEnglish\nItaliano\n");
  // Ties the shipped file to the program: a built-in text changed without writing English.lng
  // again makes the two differ.
  EXPECT_EQ(test::read_text(fs::path(CF_DIST_DIR) / "LANGUAGE" / "English.lng"), cli({"lang", "export"}).out);
}

// Follows one configuration from its channel file through build, export, inspect and diff. The
// later parts work on copies of the bank 1 image, each altered in one way, so the order of the
// steps matters: old_bank1.bin has to be copied before the port is changed and built again.
TEST(Cli, RegisterMapInspectAndDiff) {
  TempDir dir;
  const std::string pd = dir.path().string();
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 1"}).code, 0);
  // Port 1 a digital input on byte 3, bit 5.
  test::write_text(dir / "PROJECTS" / "Line 1" / "IOLink_SetAccess.xml",
                   "<IO-Link><IO-Link_Channels><Channel><IODD_File FileName=\"\" Pin4Mode=\"DIn\" Pin4Pos=\"3\" "
                   "Pin4Bit=\"5\" Pin4Mne=\"Door\"/></Channel></IO-Link_Channels></IO-Link>");
  // Saves the port before the first build, so that the later diff from 502 to 1502 shows the port
  // and what follows from it, and not the change from unsaved to saved parameters.
  ASSERT_EQ(cli({"--program-dir", pd, "set", "Line 1", "Modbus_TCP_Slave_Port=502"}).code, 0);
  ASSERT_EQ(cli({"--program-dir", pd, "build", "Line 1"}).code, 0);
  const fs::path bin = dir / "PROJECTS" / "Line 1" / "bin";

  CliRun r = cli({"--program-dir", pd, "export", "Line 1", "--separator", ";"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The first 15 bytes are the three of the byte order mark and the twelve of "Channel;Area". The
  // literal is split after the mark because C is a hex digit and would be read as part of the
  // escape \xBF.
  EXPECT_EQ(r.out.substr(0, 3 + 12),
            "\xEF\xBB\xBF"
            "Channel;Area");
  // The place follows from byte 3, bit 5: bytes 2 and 3 make up register 1, and counted in bits it
  // is 3 * 8 + 5 = 29, the number given for the coils.
  EXPECT_NE(r.out.find("\r\n1;input;Pin 4;3;5;1;1;holding registers;low;5;1: 5;29;coils;digital;Pin 4;;Door;"),
            std::string::npos)
      << r.out;
  // With -o the map goes to the file and stdout carries only the line that says so, with the path
  // as it was given.
  r = cli({"--program-dir", pd, "export", "Line 1", "--format", "html", "-o", (dir / "map.html").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Wrote the register map of Line 1 to " + (dir / "map.html").string() + "\n");
  EXPECT_NE(test::read_text(dir / "map.html").find("<table>"), std::string::npos);

  // Given a file, inspect needs no program folder, so --program-dir is left out here and in the
  // diffs below.
  r = cli({"inspect", (bin / "bank1.bin").string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("IO-Link channel tables: 1\n"), std::string::npos);
  r = cli({"inspect", "--json", (bin / "bank2.bin").string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\"channels\": [\n    {\"header\": {\n        \"mode\": \"DIn\","), std::string::npos) << r.out;

  // By the configuration's name: both images, each under its absolute path.
  r = cli({"--program-dir", pd, "inspect", "Line 1"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("== " + (bin / "bank1.bin").string() + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("== " + (bin / "bank2.bin").string() + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IO-Link channel tables: 1\n"), std::string::npos);

  fs::copy_file(bin / "bank1.bin", dir / "old_bank1.bin");
  r = cli({"diff", (bin / "bank1.bin").string(), (dir / "old_bank1.bin").string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "identical\n");
  // Images of two kinds share no fields to compare, so stdout stays empty and the reason goes to
  // stderr. A script that reads only stdout has to look at the exit code.
  r = cli({"diff", (bin / "bank1.bin").string(), (bin / "bank2.bin").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Cannot compare a bank1 image with a bank2 image"), std::string::npos) << r.err;
  ASSERT_EQ(cli({"--program-dir", pd, "set", "Line 1", "Modbus_TCP_Slave_Port=1502"}).code, 0);
  ASSERT_EQ(cli({"--program-dir", pd, "build", "Line 1"}).code, 0);
  r = cli({"diff", (dir / "old_bank1.bin").string(), (bin / "bank1.bin").string()});
  EXPECT_EQ(r.code, 1);
  // The checksum falls by 0x28, as a sum of bytes would: 502 is 01 F6, adding up to 0xF7, and 1502
  // is 05 DE, adding up to 0xE3. That is 0x14 less, and the port is held twice. Changing any other
  // value in this image changes both expected sums.
  EXPECT_EQ(r.out,
            "Modbus TCP port: 502 → 1502\nModbus TCP port (copy): 502 → 1502\nChecksum: 0x00000F89 → 0x00000F61\n");

  std::string damaged = test::read_text(bin / "bank1.bin");
  // Flips one bit and leaves the length as it was, so the image is still taken for a bank 1 and
  // only the checksum gives the damage away.
  damaged[0x7FC] ^= 1;
  test::write_text(dir / "bad_bank1.bin", damaged);
  r = cli({"inspect", (dir / "bad_bank1.bin").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("PROBLEM: checksum"), std::string::npos);
  // A file that is not there fails as well, even though its name ends like a bank 2 image.
  EXPECT_EQ(cli({"inspect", (dir / "missing_bank2.bin").string()}).code, 1);
  // A damaged image against itself: the same bytes, and why the run still fails.
  r = cli({"diff", (dir / "bad_bank1.bin").string(), (dir / "bad_bank1.bin").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "identical\n");
  EXPECT_NE(r.err.find("the same but not sound: see the problems above"), std::string::npos) << r.err;
  // The kind is the content's: the damaged bank 1 under another name is still a bank 1,
  // its checksum said; bytes no field tells of are never "identical".
  test::write_text(dir / "d.bin", damaged);
  r = cli({"inspect", (dir / "d.bin").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("PROBLEM: checksum"), std::string::npos) << r.out;
  r = cli({"diff", (bin / "bank1.bin").string(), (dir / "d.bin").string()});
  // Only the checksum line is looked for, and both streams are printed on failure, because the
  // damaged side also brings a problem message.
  EXPECT_NE(r.out.find("Checksum"), std::string::npos) << r.out << r.err;
  std::string reserved = test::read_text(bin / "bank1.bin");
  reserved[0x7F0] ^= 0x40;  // a byte of no field
  test::write_text(dir / "reserved.bin", reserved);
  r = cli({"diff", (bin / "bank1.bin").string(), (dir / "reserved.bin").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("byte 0x7F0: "), std::string::npos) << r.out;
  // Looks for the word anywhere in the output: a report that named the byte and still said
  // "identical" would fail here.
  EXPECT_EQ(r.out.find("identical"), std::string::npos) << r.out;
  // A file no image can be (larger than either bank): named, with the reason, no blank kind.
  test::write_text(dir / "huge.bin", std::string(600000, '\0'));
  r = cli({"diff", (dir / "huge.bin").string(), (bin / "bank1.bin").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Cannot compare " + (dir / "huge.bin").string() + ": it is no image that can be read"),
            std::string::npos)
      << r.err;
  // Two spaces are what "a KIND image" turns into when the kind is empty.
  EXPECT_EQ(r.err.find("a  image"), std::string::npos) << r.err;
  // A file that is something else is named for what it is, not read as a bank.
  test::write_text(dir / "IOLink_SetAccess.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<IO-Link/>\n");
  test::write_text(dir / "notes_bank2.bin", "just notes\n");
  // Only the first element spells out std::pair; the type of the list is deduced from it and the
  // second element is converted to that type.
  for (const auto& [file, what] :
       {std::pair{dir / "IOLink_SetAccess.xml", "is an XML file, not a bank1 or bank2 image"},
        {dir / "notes_bank2.bin", "is a text file"}}) {
    r = cli({"diff", file.string(), file.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(what), std::string::npos) << r.err;
    // Would appear if the text had been taken for an image and its bytes compared as header
    // fields.
    EXPECT_EQ(r.err.find("header 1"), std::string::npos) << r.err;
    EXPECT_EQ(cli({"inspect", file.string()}).code, 1);
  }
}

// The register map says what the gateway will do: the read mode the image carries,
// also before Set Communication has written ParGen.xml.
TEST(Cli, RegisterMapReadModeIsTheImages) {
  TempDir dir;
  const std::string pd = dir.path().string();
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 1"}).code, 0);
  test::write_text(dir / "PROJECTS" / "Line 1" / "IOLink_SetAccess.xml",
                   "<IO-Link><IO-Link_Channels><Channel><IODD_File FileName=\"\" Pin4Mode=\"DIn\" Pin4Pos=\"3\" "
                   "Pin4Bit=\"5\"/></Channel></IO-Link_Channels></IO-Link>");
  const fs::path bank1 = dir / "PROJECTS" / "Line 1" / "bin" / "bank1.bin";
  // The empty string stands for a parameter that was not set at all. It must run first, since each
  // later round leaves its value stored.
  for (const char* stored : {"", "1", "0"}) {
    if (*stored)
      ASSERT_EQ(
          cli({"--program-dir", pd, "set", "Line 1", std::string("Modbus_TCP_Slave_Read_Input_Register=") + stored})
              .code,
          0);
    ASSERT_EQ(cli({"--program-dir", pd, "build", "Line 1"}).code, 0);
    // Reads the mode straight from the built image, bit 0x40 of byte 0x61, so that the map is held
    // against the image and not against the parameter. The bit is set when the input registers are
    // not used for reading.
    const bool holding_only = (test::read_text(bank1)[0x61] & 0x40) != 0;
    const CliRun r = cli({"--program-dir", pd, "export", "Line 1"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Port 1's pin 4, read data: through the holding registers only when the read mode is off.
    EXPECT_EQ(r.out.find("\r\n1,input,Pin 4,3,5,1,1,holding registers,low,5,1: 5,29,coils,") != std::string::npos,
              holding_only)
        << stored << r.out;
    // The counterpart of the check above: exactly one of the two rows may be there, never both and
    // never neither. The same bit 29 is a discrete input here and a coil there.
    EXPECT_EQ(
        r.out.find("\r\n1,input,Pin 4,3,5,1,1,input registers,low,5,1: 5,29,discrete inputs,") != std::string::npos,
        !holding_only)
        << stored << r.out;
    // Of the three rounds only "0" gives holding registers alone; an unset parameter behaves like
    // "1".
    EXPECT_EQ(holding_only, std::string(stored) == "0") << stored;
  }
}

// Adds the same package four times to one catalog, each time in another state: empty, holding the
// same files, holding a changed file, and that changed file with --overwrite. A second package
// then tries to write outside the folder.
TEST(Cli, CatalogAddsPackagesAndListsPictures) {
  TempDir dir;
  const std::string pd = dir.path().string();
  const fs::path demo = fs::path(CF_DATA_DIR) / "IODD_Catalog";
  // Copies only the standard definitions and not the catalog, so the counts below start from an
  // empty catalog folder.
  test::copy_shipped(dir.path(), {"IOLink_StaDef"}, CF_DATA_DIR);
  std::vector<test::ZipEntry> entries;
  // Puts each file of the demo catalog into a folder inside the zip. The pictures are expected
  // directly in the catalog folder later, so the pkg/ part must be dropped on the way in.
  for (const auto& e : fs::directory_iterator(demo))
    entries.push_back({"pkg/" + e.path().filename().string(), test::read_text(e.path())});
  ASSERT_TRUE(test::make_zip(dir / "demo.zip", entries));

  CliRun r = cli({"--program-dir", pd, "catalog", "add", (dir / "demo.zip").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Added to " + (dir / "IODD_Catalog").string() + ": descriptions 2, pictures 5\n");
  r = cli({"--program-dir", pd, "catalog", "list"});
  EXPECT_NE(
      r.out.find(
          "Demo-Devices-PS200-20261212-IODD1.1.xml  Demo Devices - PS200 pressure sensor (demo)  (IODD "
          "1.1, V1.0.0; vendor id 65534, device id 200; pictures: Demo-Devices-logo.png, Demo-Devices-PS200-icon.png, "
          "Demo-Devices-PS200-pic.png)\n"),
      std::string::npos)
      << r.out;

  // The same files again: nothing to ask about, nothing written.
  r = cli({"--program-dir", pd, "catalog", "add", (dir / "demo.zip").string()});
  // The seven unchanged files are the two descriptions and five pictures of the first run. Finding
  // the same content again counts as success.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Added to " + (dir / "IODD_Catalog").string() +
                       ": descriptions 0, pictures 0 (already there, unchanged: 7)\n");

  // Already there and different: nothing copied unless asked to replace.
  test::write_text(dir / "IODD_Catalog" / "Demo-Devices-logo.png", "old");
  r = cli({"--program-dir", pd, "catalog", "add", (dir / "demo.zip").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is already in the catalog; nothing was copied"), std::string::npos);
  EXPECT_EQ(test::read_text(dir / "IODD_Catalog" / "Demo-Devices-logo.png"), "old");
  EXPECT_EQ(cli({"--program-dir", pd, "catalog", "add", "--overwrite", (dir / "demo.zip").string()}).code, 0);
  EXPECT_EQ(test::read_text(dir / "IODD_Catalog" / "Demo-Devices-logo.png"),
            test::read_text(demo / "Demo-Devices-logo.png"));

  // A hostile package: refused, named, nothing outside.
  ASSERT_TRUE(test::make_zip(dir / "evil.zip", {entries[0], {"../escaped.xml", "x"}}));
  r = cli({"--program-dir", pd, "catalog", "add", (dir / "evil.zip").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(
      r.err,
      "Error!! The IODD package evil.zip is refused: the entry '../escaped.xml' leads outside the catalog folder\n");
  // Taken from IODD_Catalog, "../escaped.xml" would end up in the program folder itself.
  EXPECT_FALSE(fs::exists(dir / "escaped.xml"));
}

// A bind the check refuses writes nothing: not the description, not its pictures, and
// never a "picture" named like the description another port binds.
TEST(Cli, ARefusedBindLeavesTheIoddFolderAsItWas) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const std::string ah4 = "Demo-Devices-AH4-20261212-IODD1.1.xml";
  const std::string ps200 = "Demo-Devices-PS200-20261212-IODD1.1.xml";
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 1"}).code, 0);
  const fs::path conf = dir / "PROJECTS" / "Line 1";
  ASSERT_EQ(cli({"--program-dir", pd, "bind", "Line 1", "2", ah4}).code, 0);
  // Kept to compare with at the end, because the catalog's copy of this description is about to be
  // replaced by something else.
  const std::string bound = test::read_text(conf / "IODD" / ah4);
  // Port 3's pin 4 out of range: every check fails until it is fixed.
  std::string stored = test::read_text(conf / "IOLink_SetAccess.xml");
  // Each inner find gives the place of one <Channel>, and the + 1 starts the next search behind
  // it; three in a row reach port 3.
  const std::size_t third = stored.find("<Channel>", stored.find("<Channel>", stored.find("<Channel>") + 1) + 1);
  ASSERT_NE(third, std::string::npos);
  // The tag <Channel> has 9 characters, so third + 9 is the place right after it. The new element
  // is 66 characters long and ends at third + 75, so the search from third + 80 passes it and
  // finds the old element, which is then cut out. This relies on at least five characters standing
  // between the tag and the old element.
  stored.insert(third + 9, "<IODD_File FileName=\"\" Pin4Mode=\"DIn\" Pin4Pos=\"5000\" Pin4Bit=\"0\"/>");
  stored.erase(stored.find("<IODD_File", third + 80),
               stored.find("/>", stored.find("<IODD_File", third + 80)) + 2 - stored.find("<IODD_File", third + 80));
  test::write_text(conf / "IOLink_SetAccess.xml", stored);
  // Makes sure that the edit by hand really broke the configuration; otherwise the bind below
  // would succeed and prove nothing.
  ASSERT_EQ(cli({"--program-dir", pd, "check", "Line 1"}).code, 1);
  // The catalog's PS200 names the AH4 description as its icon, and the catalog's AH4 changed.
  std::string hostile = test::read_text(dir / "IODD_Catalog" / ps200);
  // 27 is the length of the icon's file name being replaced. As a picture of PS200, the file named
  // here would be copied along with the description when port 1 is bound.
  hostile.replace(hostile.find("Demo-Devices-PS200-icon.png"), 27, ah4);
  test::write_text(dir / "IODD_Catalog" / ps200, hostile);
  test::write_text(dir / "IODD_Catalog" / ah4, "not an iodd");
  // A set, because a directory is listed in no particular order. It holds only names; the content
  // of the one file at risk is compared separately.
  std::set<std::string> before;
  for (const auto& e : fs::directory_iterator(conf / "IODD")) before.insert(e.path().filename().string());

  const CliRun r = cli({"--program-dir", pd, "bind", "Line 1", "1", ps200});
  EXPECT_EQ(r.code, 1);
  // Matches channels 01 to 09. The faulty one is port 3, although the bind was for port 1.
  EXPECT_NE(r.err.find("Error in Channel #0"), std::string::npos) << r.err;
  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator(conf / "IODD")) after.insert(e.path().filename().string());
  EXPECT_EQ(after, before);
  EXPECT_EQ(test::read_text(conf / "IODD" / ah4), bound);
}

// An output path the user names: a regular file (also through a link) is replaced, a
// FIFO is written through, and a folder, a device or a read-only file is refused and
// left exactly as it was.
TEST(Cli, AnOutputPathIsNeverReplacedByAnotherKindOfFile) {
  TempDir dir;
  const std::string expected = cli({"lang", "export"}).out;
  ASSERT_FALSE(expected.empty());
  const auto export_to = [](const fs::path& p) { return cli({"lang", "export", "--output", p.string()}); };

#ifndef _WIN32
  test::write_text(dir / "real.lng", "old");
  fs::create_symlink(dir / "real.lng", dir / "link.lng");
  EXPECT_EQ(export_to(dir / "link.lng").code, 0);
  // Writing a new file and renaming it over the link would give the right content as well, but
  // would put a regular file in the link's place.
  EXPECT_TRUE(fs::is_symlink(dir / "link.lng"));
  EXPECT_EQ(test::read_text(dir / "real.lng"), expected);
  // A link to a file not yet there (relative, through a second link): the file is made.
  fs::create_directory(dir / "out");
  // Both targets are relative and count from the folder the link lies in, not from the working
  // directory. The chain is twice.lng, dangling.lng, out/new.lng.
  fs::create_symlink("out/new.lng", dir / "dangling.lng");
  fs::create_symlink("dangling.lng", dir / "twice.lng");
  EXPECT_EQ(export_to(dir / "twice.lng").code, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "twice.lng"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.lng"));
  EXPECT_EQ(test::read_text(dir / "out" / "new.lng"), expected);
  // A link that leads round in a circle is refused and stays.
  fs::create_symlink("loop2.lng", dir / "loop1.lng");
  fs::create_symlink("loop1.lng", dir / "loop2.lng");
  const CliRun loop = export_to(dir / "loop1.lng");
  EXPECT_EQ(loop.code, 1);
  EXPECT_TRUE(fs::is_symlink(dir / "loop1.lng"));

  ASSERT_TRUE(test::make_fifo(dir / "pipe"));
  std::string through;
  // Opening a FIFO for reading waits for a writer, so the reader needs its own thread. The string
  // it fills may be looked at only after the join.
  std::thread reader([&] { through = test::read_text(dir / "pipe"); });
  EXPECT_EQ(export_to(dir / "pipe").code, 0);
  reader.join();
  EXPECT_EQ(through, expected);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  // Nobody reading: refused after a short wait, never blocked for ever.
  auto unread = std::async(std::launch::async, [&] { return export_to(dir / "pipe"); });
  if (unread.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    // Opens the other end once to let the blocked export finish. Without that, the future's
    // destructor would wait for it and the failure below would not be reported.
    std::thread([&] { (void)test::read_text(dir / "pipe"); }).join();
    FAIL() << "the export waits for a reader of the FIFO";
  }
  const CliRun refused_pipe = unread.get();
  EXPECT_EQ(refused_pipe.code, 1);
  EXPECT_NE(refused_pipe.err.find("nobody reads it"), std::string::npos) << refused_pipe.err;
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
#endif  // Windows has no FIFO, and a link needs a privilege there

  test::write_text(dir / "kept.lng", "kept");
  // Leaves only the read permissions. The refusal is recognised by its reason in the message, so
  // another failure with the same exit code does not pass for it.
  fs::permissions(dir / "kept.lng", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(dir / "folder");
  struct Refused {
    fs::path path;
    const char* reason;
  };
  std::vector<Refused> refused{{dir / "kept.lng", "it is read-only"}, {dir / "folder", "it is a folder"}};
  // A device node of our own (the null device's numbers), never one under /dev.
  if (test::make_null_device(dir / "device")) refused.push_back({dir / "device", "it is a device, not a file"});
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.path.string());
    // symlink_status reports on the entry itself without following a link, so it also notices when
    // something else was put in the entry's place.
    const fs::file_type before = fs::symlink_status(r.path).type();
    const CliRun run = export_to(r.path);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(r.reason), std::string::npos) << run.err;
    EXPECT_EQ(fs::symlink_status(r.path).type(), before);
  }
  EXPECT_EQ(test::read_text(dir / "kept.lng"), "kept");
}

// A file far larger than its kind may be is refused by its size, before it is read
// (sparse files: nothing is written to disk).
TEST(Cli, HugeFilesAreRefusedBeforeTheyAreRead) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef"}, CF_DATA_DIR);
  {
    // Both streams are temporaries and are closed at the end of their statement, so the files are
    // complete before resize_file stretches them. The few bytes written are all the real content
    // they have.
    std::ofstream(dir / "bank2.bin").put('\0');
    std::ofstream(dir / "huge.xml") << "<IODevice>";
  }
  // 3 * 2^30 is 3221225472, the number expected in the message. The ull is needed because the
  // value does not fit a 32-bit int.
  fs::resize_file(dir / "bank2.bin", 3ull << 30);
  // 100 * 2^20 is 104857600, above the limit of 67108864, which is 64 * 2^20.
  fs::resize_file(dir / "huge.xml", 100ull << 20);
  CliRun r = cli({"inspect", (dir / "bank2.bin").string()});
  EXPECT_EQ(r.code, 1);
  // Joins both streams because the test does not mind which of them carries the message.
  EXPECT_NE((r.out + r.err).find("holds 3221225472 bytes, more than the 524288"), std::string::npos) << r.out << r.err;
  r = cli({"--program-dir", pd, "catalog", "add", (dir / "huge.xml").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("holds 104857600 bytes, more than the 67108864"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "IODD_Catalog" / "huge.xml"));
}

// Bytes that are no UTF-8: refused when typed, repaired when they come from a description,
// so every file that says it is UTF-8 is.
TEST(Cli, FilesThatSayUtf8AreUtf8) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 1"}).code, 0);
  const fs::path conf = dir / "PROJECTS" / "Line 1";
  const std::string par_gen = test::read_text(conf / "ParGen.xml");
  // FF and FE occur nowhere in valid UTF-8, so no reading of these bytes as text is possible.
  CliRun r = cli({"--program-dir", pd, "set", "Line 1", "Eth_Conn_Device_Name=gw\xFF\xFE"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Eth_Conn_Device_Name is not valid text (UTF-8)"), std::string::npos) << r.err;
  EXPECT_EQ(test::read_text(conf / "ParGen.xml"), par_gen);

  const std::string ah4 = "Demo-Devices-AH4-20261212-IODD1.1.xml";
  std::string description = test::read_text(dir / "IODD_Catalog" / ah4);
  // Replaces the space in each "Analog inputs" by the byte FF. Old and new text are both 13
  // characters long, so the places further on do not move, and at + 1 goes on behind the match
  // just changed.
  for (std::size_t at = description.find("Analog inputs"); at != std::string::npos;
       at = description.find("Analog inputs", at + 1))
    description.replace(at, 13, "Analog\xFFinputs");
  test::write_text(dir / "IODD_Catalog" / ah4, description);
  ASSERT_EQ(cli({"--program-dir", pd, "bind", "Line 1", "1", ah4}).code, 0);
  r = cli({"--program-dir", pd, "export", "Line 1"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Checks the stored file and the exported map alike: the bad byte is gone and U+FFFD, written EF
  // BF BD, stands in its place.
  for (const std::string& written : {test::read_text(conf / "IOLink_SetAccess.xml"), r.out}) {
    EXPECT_EQ(written.find('\xFF'), std::string::npos);
    EXPECT_NE(written.find("Analog\xEF\xBF\xBDinputs"), std::string::npos) << written.substr(0, 400);
  }
}

// Control characters reach a terminal as pictures; line feeds, tabs and UTF-8 text pass.
TEST(TerminalText, ControlCharactersBecomePictures) {
  // A control character becomes U+2400 plus its code: ESC, 0x1B, turns into U+241B, written E2 90
  // 9B. Literals are split wherever the next character is a hex digit, as in \x07 followed by b,
  // since the escape would swallow it.
  const struct {
    std::string in, shown;
  } cases[] = {
      {"a\x1b]0;title\x07"
       "b",
       "a\xE2\x90\x9B]0;title\xE2\x90\x87"
       "b"},
      {"line\r\nnext\tcell", "line\xE2\x90\x8D\nnext\tcell"},
      {"del\x7F", "del\xE2\x90\xA1"},
      {"csi\xC2\x9B"
       "2J",
       "csi\xEF\xBF\xBD"
       "2J"},  // U+009B, the eight-bit CSI
      // Text passes; a sequence cut short by the end becomes U+FFFD.
      {"\xC2\xB0"
       "C \xC3\xA9 \xE2\x82\xAC \xC2",
       "\xC2\xB0"
       "C \xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD"},
      // Bytes that are no UTF-8: 0x9B and 0x9D are CSI and OSC to an eight-bit terminal.
      {"a\x9B"
       "2J\x9D"
       "0;t\xFF",
       "a\xEF\xBF\xBD"
       "2J\xEF\xBF\xBD"
       "0;t\xEF\xBF\xBD"},
      {"\xE2\x82x", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
      // Overrides of text direction shown by their code, not obeyed.
      {"abc\xE2\x80\xAEgpj.exe", "abc<U+202E>gpj.exe"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "<U+2066>x<U+2069>"},
  };
  // The stream lives in a block of its own and is gone before the target is read. A sequence cut
  // short by the end can only be settled then, because until that point more bytes could still
  // follow.
  for (const auto& c : cases) {
    std::ostringstream target;
    {
      TerminalStream shown(target);
      shown << c.in;
    }
    EXPECT_EQ(target.str(), c.shown);
  }
  // A C1 control split between two writes is caught all the same.
  std::ostringstream target;
  {
    TerminalStream shown(target);
    // C2 alone could begin an ordinary character, so it has to be held back until the next write.
    // With 9B it makes the control U+009B and is replaced; with B0 it makes the degree sign and
    // passes.
    shown << "x\xC2"
          << "\x9B" << 'y' << "\xC2"
          << "\xB0";
  }
  EXPECT_EQ(target.str(), "x\xEF\xBF\xBDy\xC2\xB0");
  std::ostringstream split;
  {
    TerminalStream shown(split);
    // The same with three bytes: E2 80 AE arrives in three writes and is shown as its code, while
    // E2 82 AC arrives in two and passes as the euro sign.
    shown << "\xE2"
          << "\x80"
          << "\xAE"
          << "\xE2\x82"
          << "\xAC";
  }
  EXPECT_EQ(split.str(), "<U+202E>\xE2\x82\xAC");
}

// A description's texts with escape sequences: printed defused by the commands.
TEST(Cli, OutsideTextCannotDriveTheTerminal) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const fs::path file = dir / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml";
  std::string description = test::read_text(file);
  const std::size_t vendor = description.find("vendorName=\"Demo Devices\"");
  ASSERT_NE(vendor, std::string::npos);
  // The 25 characters replaced are the whole attribute with its quotes. ESC and BEL go in as
  // character references, which the XML reader turns into the bytes; the direction override and
  // the byte 9B are put in directly.
  description.replace(vendor, 25,
                      "vendorName=\"Demo&#27;]52;c;cm0gLXJmIH4=&#7;&#27;[2J\xE2\x80\xAE\x9B"
                      "2J\"");
  test::write_text(file, description);
  for (const auto& args : {std::vector<std::string>{"--program-dir", pd, "catalog", "list"},
                           std::vector<std::string>{"--program-dir", pd, "iodd", file.string()}}) {
    const CliRun r = cli(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos);
    EXPECT_EQ((r.out + r.err).find('\x07'), std::string::npos);
    // The two control characters show as pictures, the override as its code, and the lone 9B as
    // U+FFFD because it is not valid UTF-8.
    EXPECT_NE(r.out.find("Demo\xE2\x90\x9B]52;c;cm0gLXJmIH4=\xE2\x90\x87\xE2\x90\x9B[2J<U+202E>\xEF\xBF\xBD"
                         "2J"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\xE2\x80\xAE"), std::string::npos);
  }
}

// What is made here opens on Windows: names Windows refuses, or takes for another that
// differs only in case, are refused; an old configuration with such a name still opens.
TEST(Cli, NamesWindowsCannotUseAreRefused) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  // Each name breaks the rules in its own way: a device name keeps its meaning with an extension,
  // as in aux.line, a trailing dot is dropped, and a colon is not allowed in a file name. COM with
  // a superscript one counts as a device name as well.
  for (const char* name :
       {"CON", "aux.line", "Line 1.", "A:B", "COM\xC2\xB9", "CONIN$", "Line\xff", "COM0", "lpt0", "CLOCK$"}) {
    const CliRun r = cli({"--program-dir", pd, "new", name});
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_NE(r.err.find("cannot be used on Windows"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "PROJECTS" / name));
  }
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Plant"}).code, 0);
  CliRun r = cli({"--program-dir", pd, "new", "PLANT"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("differs from Plant only in upper and lower case"), std::string::npos) << r.err;

#ifndef _WIN32                                               // where such a folder can be made at all
  fs::create_directories(dir / "PROJECTS" / "nul" / "bin");  // made before the check
  r = cli({"--program-dir", pd, "check", "nul"});
  // Exit code 0 together with a warning: the name is reported but does not count as an error, so
  // an existing configuration can still be used.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Warning! The name nul cannot be used on Windows"), std::string::npos) << r.err;
#endif

  // The catalog: a description named like one there but for case, or a device name.
  const std::string ps200 = test::read_text(dir / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml");
  test::write_text(dir / "download" / "demo-devices-ps200-20261212-iodd1.1.xml", ps200);
  test::write_text(dir / "download" / "LPT1.xml", ps200);
  const auto catalog = [&] {  // by listing: on Windows both names "exist" already
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "IODD_Catalog")) names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> before = catalog();
  std::vector<std::string> refused = {"demo-devices-ps200-20261212-iodd1.1.xml", "LPT1.xml"};
#ifndef _WIN32  // names this system can make and Windows cannot
  // Added to the list only where the file system accepts them; creating the download file itself
  // would already fail on Windows.
  for (const char* file : {"COM\xC2\xB9.xml", "CONIN$.xml", "Device\xff.xml", "COM0.xml", "lpt0.xml", "clock$.xml"}) {
    test::write_text(dir / "download" / file, ps200);
    refused.push_back(file);
  }
#endif
  for (const std::string& file : refused) {
    r = cli({"--program-dir", pd, "catalog", "add", (dir / "download" / file).string()});
    EXPECT_EQ(r.code, 1) << file;
    // Compares the whole listing, which also catches a file that was added under a changed name.
    EXPECT_EQ(catalog(), before) << file;
  }
}

// A name like those of our temporaries would be bound, and its copy then removed by the
// next command as a stale temporary: refused where it comes in, alone, in a zip, or
// found in the catalog folder by a bind.
TEST(Cli, NamesOfOurTemporariesAreRefusedWhereTheyComeIn) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const std::string ps200 = test::read_text(dir / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml");
  // Has the marker of a temporary file in the middle and still ends in .xml, so a test of the
  // extension alone would let it in.
  const std::string temporary = ".x.cf52816-tmp-ABCDEF.xml";
  test::write_text(dir / "download" / temporary, ps200);
  // The same name in a subfolder of a package: the check has to look at the file name and not at
  // the whole path of the entry.
  ASSERT_TRUE(test::make_zip(dir / "download" / "package.zip", {{"device/" + temporary, ps200}}));
  for (const std::string& file : {temporary, std::string("package.zip")}) {
    const CliRun r = cli({"--program-dir", pd, "catalog", "add", (dir / "download" / file).string()});
    EXPECT_EQ(r.code, 1) << file;
    EXPECT_NE(r.err.find("is how this program names its temporary files"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "IODD_Catalog" / temporary));
  }
  // Goes around catalog add on purpose, so that bind has to notice the name by itself.
  test::write_text(dir / "IODD_Catalog" / temporary, ps200);  // put there by hand
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Plant"}).code, 0);
  const CliRun r = cli({"--program-dir", pd, "bind", "Plant", "1", temporary});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is how this program names its temporary files"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "PROJECTS" / "Plant" / "IODD" / temporary));
}

// An export never replaces a file the program keeps, named or reached through a link;
// a new file beside them is the user's, and so is LANGUAGE/English.lng.
TEST(Cli, AnExportNeverReplacesAFileTheProgramKeeps) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const std::string ps200 = "Demo-Devices-PS200-20261212-IODD1.1.xml";
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  ASSERT_EQ(cli({"--program-dir", pd, "bind", "P", "1", ps200}).code, 0);
  ASSERT_EQ(cli({"--program-dir", pd, "build", "P"}).code, 0);
  // Saves the communication parameters, so that the ParGen.xml in the list below is a real file
  // with content to lose.
  ASSERT_EQ(cli({"--program-dir", pd, "set", "P", "Modbus_TCP_Slave_Port=503"}).code, 0);
  ASSERT_EQ(cli({"--program-dir", pd, "catalog", "list"}).code, 0);  // the index is made
  const fs::path conf = dir / "PROJECTS" / "P";
  for (const char* own : {"Diredurave.xml", "Ethernet_Update.xml", "Update_Addresses.xml", "Window_State.xml"})
    test::write_text(dir / own, "kept");
  // The last entry spells folder and file in small letters. Where case counts no such file exists,
  // and the export must be refused all the same, so the names have to be compared without regard
  // to case.
  std::vector<fs::path> kept = {conf / "ParGen.xml",
                                conf / "IOLink_SetAccess.xml",
                                conf / "bin" / "bank1.bin",
                                conf / "IODD" / ps200,
                                conf / ".cf52816.lock",
                                dir / "Diredurave.xml",
                                dir / "Ethernet_Update.xml",
                                dir / "Update_Addresses.xml",
                                dir / "Window_State.xml",
                                dir / "IODD_Catalog.sqlite",
                                dir / "PROJECTS" / "p" / "pargen.xml"};
#ifndef _WIN32
  // An innocent name that leads to a kept file. The second link is relative and counts from
  // PROJECTS, the folder it lies in.
  fs::create_symlink(conf / "IOLink_SetAccess.xml", dir / "map.csv");
  fs::create_symlink("P/ParGen.xml", dir / "PROJECTS" / "relative.csv");
  kept.insert(kept.end(), {dir / "map.csv", dir / "PROJECTS" / "relative.csv"});
#endif
  for (const fs::path& target : kept) {
    SCOPED_TRACE(target.string());
    std::error_code ec;
    // A target that does not exist is treated as empty text, before and after, so one comparison
    // serves both kinds.
    const std::string before = fs::exists(target, ec) ? test::read_text(target) : "";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export", "P", "-o", target.string()},
          std::vector<std::string>{"lang", "export", "--output", target.string()}}) {
      std::vector<std::string> args = {"--program-dir", pd};
      args.insert(args.end(), command.begin(), command.end());
      const CliRun r = cli(args);
      EXPECT_EQ(r.code, 1) << command[0];
      EXPECT_NE(r.err.find("is a file the program keeps"), std::string::npos) << r.err;
      EXPECT_EQ(fs::exists(target, ec) ? test::read_text(target) : "", before);
    }
  }
  // The same folder as ParGen.xml but a name the program does not use itself: the rule is about
  // the files, not the folder.
  EXPECT_EQ(cli({"--program-dir", pd, "export", "P", "-o", (conf / "P-register-map.csv").string()}).code, 0);
  EXPECT_EQ(cli({"--program-dir", pd, "lang", "export", "--output", (dir / "LANGUAGE" / "English.lng").string()}).code,
            0);
  EXPECT_EQ(cli({"--program-dir", pd, "check", "P"}).code, 0);
}

#ifndef _WIN32
namespace {

// A terminal of our own: what reaches it through its other end, read while it is written.
struct Terminal {
  // Opens the controlling end of a pseudo-terminal. O_NOCTTY keeps it from becoming the test
  // program's own terminal. The members are initialised in the order they are declared, and the
  // thread comes last because it uses all the others from its first moment.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // Stays empty when the terminal could not be opened, granted or unlocked; the tests look at the
  // name before they go on.
  std::string name = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : "";
  std::string seen;
  std::atomic<bool> stop{false};
  std::thread reader{[this] {
    char buf[4096];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // Ends only when stop is set and the last 20 reads in a row brought nothing, which at 10 ms
    // each is about 200 ms of silence. Data sets the count back to 0.
    for (int idle = 0; idle < 20 || !stop;) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        seen.append(buf, static_cast<std::size_t>(n));
        idle = 0;
      } else {
        // No data yet, and no program holding the other end open, both make read fail. Both count
        // as silence, so the thread can start before anybody writes.
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }};
  // Also runs when an ASSERT leaves the test early; a std::thread destroyed while it can still be
  // joined would end the whole program.
  ~Terminal() { finish(); }
  // Stops the reader, joins it and closes the terminal, in that order, so that the descriptor is
  // not closed under a running read. May be called twice: the second call finds nothing to join
  // and master at -1, and returns the same text.
  const std::string& finish() {
    stop = true;
    if (reader.joinable()) reader.join();
    if (master >= 0) ::close(master);
    master = -1;
    return seen;
  }
};

}  // namespace

// A device's texts reach a terminal as show and map give them, whether the export is
// printed there or written to it: an eight-bit CSI and a direction override as pictures.
TEST(Cli, AnExportToATerminalShowsControlCharactersAsPictures) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  std::string hostile = test::read_text(dir / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml");
  const std::string name = "value=\"Pressure\"";
  // Replaces the first text "Pressure" with one that carries both characters. The literals are
  // split because 2 and r-a-b would otherwise stand too close to the escapes to be read easily,
  // and 2 would be taken as a hex digit.
  hostile.replace(hostile.find(name), name.size(),
                  "value=\"Pres\xC2\x9B"
                  "2Jsure \xE2\x80\xAE"
                  "rab\"");
  test::write_text(dir / "IODD_Catalog" / "Hostile.xml", hostile);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  ASSERT_EQ(cli({"--program-dir", pd, "bind", "P", "1", "Hostile.xml"}).code, 0);
  const auto expect_shown = [](const std::string& seen) {
    EXPECT_NE(seen.find("Pres\xEF\xBF\xBD"
                        "2Jsure <U+202E>rab"),
              std::string::npos)
        << seen.size();
    // Looks for the raw bytes as well, since output that held both the picture and the character
    // itself would pass the check above.
    EXPECT_EQ(seen.find("\xC2\x9B"), std::string::npos);
    EXPECT_EQ(seen.find("\xE2\x80\xAE"), std::string::npos);
  };
  {
    Terminal t;
    ASSERT_FALSE(t.name.empty());
    EXPECT_EQ(cli({"--program-dir", pd, "export", "P", "-o", t.name}).code, 0);
    expect_shown(t.finish());
  }
  {
    Terminal t;
    ASSERT_FALSE(t.name.empty());
    std::vector<std::string> args = {std::string(CF_DIST_DIR) + "/cf52816-cli", "--program-dir", pd, "export", "P"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must therefore stay unchanged until the
    // program is started. The closing null pointer marks the end of the list.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Makes descriptor 1 of the new process, its stdout, the pseudo-terminal. The program itself
    // has to notice that it writes to a terminal, as no option tells it.
    posix_spawn_file_actions_addopen(&actions, 1, t.name.c_str(), O_WRONLY | O_NOCTTY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits for the program to end before the terminal is finished, so that all it had to say has
    // been written by then.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expect_shown(t.finish());
  }
  // Into a file the bytes stay as the description has them.
  ASSERT_EQ(cli({"--program-dir", pd, "export", "P", "-o", (dir / "map.csv").string()}).code, 0);
  EXPECT_NE(test::read_text(dir / "map.csv").find("\xE2\x80\xAE"), std::string::npos);
}
#endif

// A script gets the names themselves from --json, escaped as JSON escapes them, never
// the pictures a terminal is shown.
TEST(Cli, JsonListsCarryTheNamesThemselves) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "x\xE2\x80\xAEy"}).code, 0);
  std::string description = test::read_text(dir / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml");
  const std::string name = "value=\"PS200 pressure sensor (demo)\"";
  description.replace(description.find(name), name.size(),
                      "value=\"PS\xC2\x9B"
                      "200 \xE2\x80\xAE"
                      "rosnes\"");
  test::write_text(dir / "IODD_Catalog" / "Hostile.xml", description);
  const CliRun list = cli({"--program-dir", pd, "list", "--json"});
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.out.find("\"name\": \"x\\u202ey\""), std::string::npos) << list.out;
  const CliRun catalog = cli({"--program-dir", pd, "catalog", "list", "--json"});
  EXPECT_EQ(catalog.code, 0);
  EXPECT_NE(catalog.out.find("\"device\": \"PS\\u009b200 \\u202erosnes\""), std::string::npos) << catalog.out;
  for (const std::string& out : {list.out, catalog.out}) {
    // Neither form shown on a terminal may occur, since a script could not get the name back from
    // it.
    EXPECT_EQ(out.find("<U+"), std::string::npos);
    EXPECT_EQ(out.find("\xEF\xBF\xBD"), std::string::npos);  // no replacement character either
  }
}

// The gateway's login takes what the image holds, one byte a character: typed, anything
// else is refused by name; stored so by hand, it still builds, and check warns of it.
TEST(Cli, CredentialsTheImageCannotHoldAreRefusedTypedAndWarnedStored) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  CliRun r = cli({"--program-dir", pd, "set", "P", "WebServer_Username=\xD9\xA1\xD9\xA2\xD9\xA3"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot take the character '\xD9\xA1' (U+0661)"), std::string::npos) << r.err;
  // Stores a harmless name first, which gives the replacement below a known place to find:
  // ">abc<", five characters long.
  ASSERT_EQ(cli({"--program-dir", pd, "set", "P", "WebServer_Username=abc"}).code, 0);
  const fs::path par_gen = dir / "PROJECTS" / "P" / "ParGen.xml";
  std::string stored = test::read_text(par_gen);
  stored.replace(stored.find(">abc<"), 5, ">\xD9\xA1\xD9\xA2\xD9\xA3<");
  test::write_text(par_gen, stored);
  r = cli({"--program-dir", pd, "check", "P"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Warning! WebServer_Username holds the character '\xD9\xA1' (U+0661)"), std::string::npos)
      << r.err;
  EXPECT_EQ(cli({"--program-dir", pd, "build", "P"}).code, 0);
}

// A configuration with nothing bound has nothing to monitor: said, and an error, before
// anything is sent.
TEST(Cli, MonitorOfNothingToReadIsAnError) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef"}, CF_DATA_DIR);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  const CliRun r = cli({"--program-dir", pd, "monitor", "P", "--ip", "127.0.0.1", "--port", "1", "--once"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error!! The configuration P has nothing to read: no device is bound and no port is digital\n");
}

// A number edited into ParGen.xml by hand that `set` refuses: check says it and build
// refuses it, naming the element, where the image would have carried other bytes.
TEST(Cli, AHandEditedCommunicationValueSetRefusesFailsCheckAndBuild) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef"}, CF_DATA_DIR);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  EXPECT_EQ(cli({"--program-dir", pd, "set", "P", "Modbus_TCP_Slave_Port=65536"}).code, 1);
  ASSERT_EQ(cli({"--program-dir", pd, "set", "P", "Modbus_TCP_Slave_Port=503"}).code, 0);
  const fs::path par_gen = dir / "PROJECTS" / "P" / "ParGen.xml";
  std::string stored = test::read_text(par_gen);
  // 65536 is one more than sixteen bits can hold, so the two bytes of a port would have carried 0.
  // The markers > and < keep the search from hitting 503 inside something else.
  stored.replace(stored.find(">503<"), 5, ">65536<");
  test::write_text(par_gen, stored);
  for (const char* command : {"check", "build"}) {
    const CliRun r = cli({"--program-dir", pd, command, "P"});
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_NE(r.err.find("Port must be between 0 and 65535"), std::string::npos) << command << ": " << r.err;
  }
  // The refusal has to come before the image is written; build has not run successfully here
  // before, so any bank 1 image would be from this run.
  EXPECT_FALSE(fs::exists(dir / "PROJECTS" / "P" / "bin" / "bank1.bin"));
}

// Every command of the table is reached by the dispatch and has its example.
TEST(Cli, EveryCommandOfTheTableRuns) {
  for (const Command& c : commands()) {
    std::vector<std::string> args;
    // A path may be several words, such as a group and its command; splitting it at the spaces
    // gives the separate arguments the program expects.
    std::istringstream words(c.path);
    for (std::string w; words >> w;) args.push_back(w);
    args.push_back("--help");
    const CliRun r = cli(args);
    EXPECT_EQ(r.code, 0) << c.path;
    // An entry without a run function has no example to look for; its help only has to succeed.
    if (c.run) EXPECT_NE(r.out.find(std::string("Example:\n  ") + c.example), std::string::npos) << c.path << r.out;
  }
}

// Covers no command, an unknown command, a command without its argument and a group without its
// command.
TEST(Cli, WrongUsageExitsWithTwo) {
  EXPECT_EQ(cli({}).code, 2);
  EXPECT_EQ(cli({"frobnicate"}).code, 2);
  EXPECT_EQ(cli({"new"}).code, 2);
  EXPECT_EQ(cli({"lang"}).code, 2);
  // A program folder that is not there is refused, not made anew.
  TempDir dir;
  const CliRun missing = cli({"--program-dir", (dir / "typo").string(), "list"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("is no folder"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir / "typo"));
}

// --version answers on stdout and succeeds, as every command line tool does.
TEST(Cli, VersionIsPrintedOnStdout) {
  const CliRun r = cli({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "cf52816-cli 1.016\n");
  EXPECT_EQ(r.err, "");
}

// Reads the exported file back into a second set of texts and compares it with the built-in one,
// so what is written and what is read have to agree on quoting and special characters.
TEST(Cli, LangExportShowsEveryBuiltInText) {
  const CliRun r = cli({"lang", "export"});
  ASSERT_EQ(r.code, 0);
  UiTexts read_back;
  // Fills each text with "x" first. A text that the export leaves out stays "x" and is noticed;
  // without this it would still hold the built-in value and pass.
  for (int i = 0; i < UiTexts::kCount; ++i) read_back.apply_language_text("STR" + std::to_string(i) + " = x");
  read_back.apply_language_text(decode_text_bytes(r.out));
  const UiTexts builtin;
  for (int i = 0; i < UiTexts::kCount; ++i)
    if (builtin[i] != " ") {
      ASSERT_EQ(read_back[i], builtin[i]) << i;
    }
  // A sample of the quoted defaults, one per dialog.
  for (const char* line :
       {"STR18 = Error! Project not Valid", "STR107 = Error! Name Project is not valid",
        "STR207 = Cancel open of Configuration", "STR318 = ?",
        "STR907 = Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000",
        "STR1243 = Do you really want to remove the IO-Link device?", "STR1311 = IODD File already",
        "STR1417 = Configuration", "STR1707 = Error!! Too many bytes used in ProcessData In (#%.2d)"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

// The real executable, with a name in UTF-8 (on Windows it reads its wide command line).
TEST(Cli, RealExecutableRuns) {
  TempDir dir;
  const std::string name = "Linie \u00c4 \u03a9";
  // Goes through the real command line of the operating system, which cli() skips, so a name
  // damaged on the way shows up as a folder with another name.
  EXPECT_EQ(
      test::run_program({std::string(CF_DIST_DIR) + "/cf52816-cli", "--program-dir", dir.path().string(), "new", name}),
      0);
  EXPECT_TRUE(fs::is_directory(dir / "PROJECTS" / utf8_path(name)));
}

// Shows the parameters, changes several at once, and then tries a list of refused values. The file
// saved in between is the measure: after each refusal it must be the same byte for byte.
TEST(Cli, ShowAndSetCommunicationParameters) {
  TempDir dir;
  const std::string pd = dir.path().string();
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);

  CliRun r = cli({"--program-dir", pd, "show", "P"});
  ASSERT_EQ(r.code, 0) << r.err;
  // rfind with position 0 gives 0 only if the text begins this way, so this also fixes the order
  // of the first two lines.
  EXPECT_EQ(r.out.rfind("Eth_Conn_Device_Name=\nEth_Conn_DHCP_Cable=0\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nIOLink_SelectDevice=GW52816-A1-4A\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nModbus_TCP_Slave_Port=502\n"), std::string::npos);
  // 30 parameters, and the line saying that none was saved yet.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 31);
  EXPECT_NE(r.out.find("\nWarning!! No communication parameters were saved"), std::string::npos) << r.out;

  // Three parameters in one command. The device variant is typed in small letters and must be
  // stored in the spelling of the program's own list; the name shows that spaces survive.
  r = cli({"--program-dir", pd, "set", "P", "Modbus_TCP_Slave_IP4=20", "IOLink_SelectDevice=gw52816-a1-8a",
           "Eth_Conn_Device_Name=line 4 gw"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = cli({"--program-dir", pd, "show", "P"});
  EXPECT_NE(r.out.find("\nModbus_TCP_Slave_IP4=20\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nIOLink_SelectDevice=GW52816-A1-8A\n"), std::string::npos);
  EXPECT_NE(r.out.find("Eth_Conn_Device_Name=line 4 gw\n"), std::string::npos);

  const fs::path file = dir / "PROJECTS" / "P" / "ParGen.xml";
  const std::string saved = test::read_text(file);
  struct Refusal {
    std::vector<std::string> values;
    std::string message;
  };
  // The second case gives two values of which only the last is wrong. The file must still not
  // change, so the values are stored together or not at all. The last case is one character over
  // the limit of 7.
  const Refusal refusals[] = {
      {{"Modbus_TCP_Slave_Port=10000"},
       "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000\n"},
      {{"Modbus_TCP_Slave_EN_GAT=1", "Modbus_TCP_Slave_GAT1=300"},
       "Error Modbus TCP Slave!! Gateway IP 1 must be between 0 and 255\n"},
      {{"Modbus_TCP_Slave_Portt=1"}, "Unknown element 'Modbus_TCP_Slave_Portt' of ParGen.xml\n"},
      {{"Eth_Conn_Enable_DNS=true"}, "Eth_Conn_Enable_DNS is a check box: give 1 or 0\n"},
      {{"IOLink_SelectDevice=GW1"}, "Unknown device variant 'GW1'\n"},
      {{"WebServer_Password=12345678"}, "WebServer_Password takes at most 7 characters\n"},
  };
  for (const Refusal& f : refusals) {
    std::vector<std::string> args = {"--program-dir", pd, "set", "P"};
    args.insert(args.end(), f.values.begin(), f.values.end());
    r = cli(args);
    EXPECT_EQ(r.code, 1) << f.values.front();
    EXPECT_EQ(r.err.substr(0, f.message.size()), f.message);  // then, for a name, the names it takes
    EXPECT_EQ(test::read_text(file), saved) << "nothing written for " << f.values.front();
  }
  // An argument without an equals sign is a wrong command line and gives 2, where a wrong value
  // gives 1.
  EXPECT_EQ(cli({"--program-dir", pd, "set", "P", "no-equals-sign"}).code, 2);
  r = cli({"--program-dir", pd, "show", "Missing"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error! Project not Valid\nNo configuration named 'Missing': cf52816-cli list shows them\n");
}

TEST(Cli, MalformedParGenIsReportedAndKept) {
  TempDir dir;
  const std::string pd = dir.path().string();
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  const fs::path file = dir / "PROJECTS" / "P" / "ParGen.xml";
  // The element inside is not closed. Reading fails for both commands, and set must not replace
  // the file with a fresh one, which would lose what the user had in it.
  test::write_text(file, "<Par_Gen><Eth_Conn_DHCP_Cable>1</Par_Gen>");
  for (const char* cmd : {"show", "set"}) {
    std::vector<std::string> args = {"--program-dir", pd, cmd, "P"};
    if (std::string(cmd) == "set") args.push_back("Modbus_TCP_Slave_Port=503");
    const CliRun r = cli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ParGen.xml is not a valid XML file: "), std::string::npos) << r.err;
  }
  EXPECT_EQ(test::read_text(file), "<Par_Gen><Eth_Conn_DHCP_Cable>1</Par_Gen>");
}

// Works on two ports: port 2 is bound and later unbound, while port 1 takes the refused edits. The
// variable saved holds the channel file after the last successful step and is read again after
// each one.
TEST(Cli, BindUnbindModeAndCheck) {
  TempDir dir;
  const std::string pd = dir.path().string();
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const fs::path file = dir / "PROJECTS" / "P" / "IOLink_SetAccess.xml";

  CliRun r = cli({"--program-dir", pd, "bind", "P", "2", "Demo-Devices-PS200-20261212-IODD1.1.xml"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "PROJECTS" / "P" / "IODD" / "Demo-Devices-PS200-20261212-IODD1.1.xml"));
  std::string saved = test::read_text(file);
  EXPECT_NE(saved.find("FileName=\"Demo-Devices-PS200-20261212-IODD1.1.xml\" Pin4Mode=\"IO-Link\""), std::string::npos);
  // The name and type come from the device description, so they show that bind has filled in the
  // process data and not only noted the file name.
  EXPECT_NE(saved.find("Name=\"Pressure\" VarType=\"IntegerT\""), std::string::npos);  // names filled
  EXPECT_EQ(cli({"--program-dir", pd, "check", "P"}).code, 0);

  r = cli({"--program-dir", pd, "bind", "P", "1", "Nope.xml"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("No file Nope.xml in the IODD catalog"), std::string::npos);
  // A port number the gateway does not have is a wrong command line, code 2; a description missing
  // from the catalog is a refusal, code 1.
  EXPECT_EQ(cli({"--program-dir", pd, "bind", "P", "9", "Demo-Devices-AH4-20261212-IODD1.1.xml"}).code, 2);
  EXPECT_EQ(test::read_text(file), saved);

  // A digital port without a pin 4 place is refused by the check, and nothing is written.
  r = cli({"--program-dir", pd, "mode", "P", "1", "DIn"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error in Channel #01!! I/O Options, Pin 4, Position must be a valid value [0..1438]\n");
  EXPECT_EQ(test::read_text(file), saved);
  // A mode the gateway has not is refused before anything is read, and nothing is written.
  r = cli({"--program-dir", pd, "mode", "P", "1", "Analog"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("Analog"), std::string::npos) << r.err;
  EXPECT_EQ(test::read_text(file), saved);

  r = cli({"--program-dir", pd, "unbind", "P", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Read again, because unbinding changes the file on purpose. The variables of the device have to
  // go together with its name.
  saved = test::read_text(file);
  EXPECT_NE(saved.find("<IODD_File FileName=\"\" Pin4Mode=\"Disable\""), std::string::npos);
  EXPECT_EQ(saved.find("<Variables>"), std::string::npos);

  // A channel file that cannot be read is reported and kept.
  test::write_text(file, "<IO-Link>");
  r = cli({"--program-dir", pd, "bind", "P", "1", "Demo-Devices-AH4-20261212-IODD1.1.xml"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("IOLink_SetAccess.xml is not a valid XML file"), std::string::npos);
  EXPECT_EQ(test::read_text(file), "<IO-Link>");
}

// Describes a file directly, without a configuration. The folder of standard definitions is given
// by an option, as no program folder is named; the event marked [standard] needs it for its text.
TEST(Cli, IoddDescribesADevice) {
  const std::string file = std::string(CF_DATA_DIR) + "/IODD_Catalog/Demo-Devices-PS200-20261212-IODD1.1.xml";
  CliRun r = cli({"iodd", file, "--standard-definitions", std::string(CF_DATA_DIR) + "/IOLink_StaDef"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* line : {"Vendor: Demo Devices (vendor id 65534)", "Device: PS200 pressure sensor (demo)",
                           "bit rate COM2 (code 2), min cycle time 2500 us",
                           "index 66 V_Calibration \"Calibration\": RecordT 48 bits, Read Write, subindex access True",
                           "P_Extended when V_PdSelect subindex 0 is 1", "16912 Warning \"Device too hot\" [standard]",
                           "6144 Warning \"Pressure peak\""})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  r = cli({"iodd", "/nonexistent.xml"});
  EXPECT_EQ(r.code, 1);
  TempDir dir;
  test::write_text(dir / "bad.xml", "<IODevice>");
  r = cli({"iodd", (dir / "bad.xml").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("bad.xml: "), std::string::npos);
}

// Enabling a variable starts its value at the description's default (a record item's own
// too), unless the same step gives one; a value may be given by its name, in any case,
// and the number is stored, so the images equal those of the number typed.
TEST(Cli, EnablingStartsAtTheDefaultAndValuesGoByName) {
  TempDir dir;
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const auto run = [&](std::vector<std::string> args) { return test::cli_in(dir.path(), std::move(args)); };
  // Takes a value out of what show prints: it finds the line that starts with the item, then "
  // value=", seven characters long, and reads up to the next space. For "value=1000 " it gives
  // 1000. An item that is not found gives a text that matches no expected value.
  const auto value_of = [&](const std::string& name, const std::string& item) {
    const std::string shown = run({"show", name, "1"}).out;
    const std::size_t at = shown.find("\n    " + item + " ");
    if (at == std::string::npos) return std::string("(no item)");
    const std::size_t v = shown.find(" value=", at) + 7;
    return shown.substr(v, shown.find(' ', v) - v);
  };
  for (const char* name : {"ByName", "ByNumber"}) {
    ASSERT_EQ(run({"new", name}).code, 0);
    ASSERT_EQ(run({"bind", name, "1", "Demo-Devices-PS200-20261212-IODD1.1.xml"}).code, 0);
    // Three cases: variable 64 starts at its default 0, record item 66:2 at its own default 1000,
    // and 66:3 takes the 7 given in the same command instead of a default. The positions 600, 602
    // and 604 keep the items apart.
    ASSERT_EQ(run({"var", name, "1", "64", "enable=yes", "position=600"}).code, 0);
    EXPECT_EQ(value_of(name, "64"), "0");
    ASSERT_EQ(run({"var", name, "1", "66:2", "enable=yes", "position=602"}).code, 0);
    EXPECT_EQ(value_of(name, "66:2"), "1000");
    ASSERT_EQ(run({"var", name, "1", "66:3", "enable=yes", "value=7", "position=604"}).code, 0);
    EXPECT_EQ(value_of(name, "66:3"), "7");
  }
  // Partly in capitals, unlike the name in the description, and stored as the number 1.
  ASSERT_EQ(run({"var", "ByName", "1", "64", "value=EXTENDED process data"}).code, 0);
  ASSERT_EQ(run({"var", "ByNumber", "1", "64", "value=1"}).code, 0);
  EXPECT_EQ(value_of("ByName", "64"), "1");

  const fs::path file = dir / "PROJECTS" / "ByName" / "IOLink_SetAccess.xml";
  const std::string before = test::read_text(file);
  const CliRun typo = run({"var", "ByName", "1", "64", "value=Extendet process data"});
  EXPECT_EQ(typo.code, 1);
  EXPECT_NE(
      typo.err.find("has no value named 'Extendet process data': its named values are 1 \"Extended process data\""),
      std::string::npos)
      << typo.err;
  EXPECT_EQ(test::read_text(file), before);

  for (const char* name : {"ByName", "ByNumber"}) ASSERT_EQ(run({"build", name}).code, 0) << name;
  EXPECT_EQ(test::read_text(dir / "PROJECTS" / "ByName" / "bin" / "bank2.bin"),
            test::read_text(dir / "PROJECTS" / "ByNumber" / "bin" / "bank2.bin"));
}

// The mapping commands: each edits one port in one step, checked like OK; what they
// cannot do (an unknown item or field, a head row, what the check refuses) changes nothing.
TEST(Cli, MappingCommandsEditOnePortAndRefuseWhatTheEditorRefuses) {
  TempDir dir;
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const auto run = [&](std::vector<std::string> args) { return test::cli_in(dir.path(), std::move(args)); };
  ASSERT_EQ(run({"new", "P"}).code, 0);
  ASSERT_EQ(run({"bind", "P", "1", "Demo-Devices-PS200-20261212-IODD1.1.xml"}).code, 0);
  const fs::path file = dir / "PROJECTS" / "P" / "IOLink_SetAccess.xml";

  const CliRun shown = run({"show", "P", "1"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  for (const char* line : {"#3 PI_Standard:3 Pressure - position=1 bit=0", "16912 Device too hot - enable=no",
                           "66:1 V_Calibration \"Zero point\"", "pin: pin2-read=no", "1 * Var Name"})
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out;

  struct Refused {
    std::vector<std::string> args;
    int code;
    const char* said;
  };
  // Code 2 is for words the command does not know or cannot apply here, such as row #9 or a value
  // that is neither yes nor no. Code 1 is for edits that were understood and then failed the
  // check, such as an enabled variable with an empty value.
  const Refused refused[] = {
      {{"pd", "P", "1", "in", "#9", "position=2"}, 2, "has no process data in row #9"},
      {{"pd", "P", "1", "in", "PI_Standard:3", "colour=red"}, 2, "FIELD one of: position bit"},
      {{"var", "P", "1", "65", "enable=yes"}, 2, "has items of its own"},
      {{"var", "P", "1", "99", "enable=yes"}, 2, "has no variable 99"},
      {{"var", "P", "1", "66:1", "enable=maybe"}, 2, "takes yes or no"},
      {{"var", "P", "1", "66:1", "enable=yes", "value=", "position=12"}, 1, "Variable Index 66 and SubIndex 1"},
      {{"event", "P", "1", "1", "enable=yes"}, 2, "no event with code 1"},
      {{"pin", "P", "1", "pin4-position=7"}, 2, "does not take pin4-position=7"},
      {{"mode", "P", "2", "DIn"}, 1, "Pin 4, Position must be a valid value"},
      {{"variant", "P", "1", "3"}, 2, "these conditions:"},
      {{"place", "P", "2"}, 2, "no device to place"},
  };
  const std::string before = test::read_text(file);
  for (const Refused& r : refused) {
    const CliRun out = run(r.args);
    EXPECT_EQ(out.code, r.code) << r.args[0] << ' ' << r.args.back();
    EXPECT_NE(out.err.find(r.said), std::string::npos) << out.err;
    EXPECT_EQ(test::read_text(file), before) << r.args[0] << ' ' << r.args.back();
  }

  // From here on each command succeeds and changes the file. Several fields in one command count
  // as one step, so a state between them that would fail the check does not matter.
  ASSERT_EQ(run({"pd", "P", "1", "in", "#3", "position=6", "gradient=0.1", "unit=1001"}).code, 0);
  ASSERT_EQ(run({"var", "P", "1", "66:1", "enable=yes", "value=5", "position=12", "on-timer=yes", "time=500"}).code, 0);
  ASSERT_EQ(run({"event", "P", "1", "16912", "enable=yes", "timeout=2000", "mnemonic=HOT"}).code, 0);
  // The same mode change was refused in the table above. Given together with a position and a bit,
  // it passes.
  ASSERT_EQ(run({"mode", "P", "2", "DIn", "pin4-position=40", "pin4-bit=3", "pin4-mnemonic=IN4"}).code, 0);
  // The I/O options grid's other cells, as the editor edits them.
  ASSERT_EQ(
      run({"pin", "P", "1", "pin2-read=yes", "pin2-position=30", "pin2-input-type=PNP (Pull Down)", "pin2-mnemonic=M2"})
          .code,
      0);
  EXPECT_NE(run({"show", "P", "1"}).out.find("pin2-input-type=\"PNP (Pull Down)\" pin2-mnemonic=\"M2\""),
            std::string::npos);
  const std::string saved = test::read_text(file);
  for (const char* attr :
       {"Position=\"6\"", "Gradient=\"0.1\"", "UnitCode=\"1001\"", "Value=\"5\"", "On_Timer=\"True\"", "Time=\"500\"",
        "TimeOut=\"2000\"", "Mnemonic=\"HOT\"", "Pin4Pos=\"40\" Pin4Bit=\"3\"", "Pin4Mne=\"IN4\"",
        "Pin2InType=\"PNP (Pull Down)\" Pin2Mne=\"M2\""})
    EXPECT_NE(saved.find(attr), std::string::npos) << attr;

  // The second condition overlaps what is placed; variant places the port again.
  ASSERT_EQ(run({"variant", "P", "1", "2"}).code, 0);
  EXPECT_NE(test::read_text(file).find("<processDataCondition>1</processDataCondition>"), std::string::npos);
  // The second run of map is only evaluated when the first fails, to show its output in the
  // failure message.
  EXPECT_EQ(run({"map", "P"}).code, 0) << run({"map", "P"}).out;
  EXPECT_EQ(run({"place", "P", "1"}).code, 0);
}

// What a newcomer types wrong gets the names to type instead.
TEST(Cli, ANewcomerIsShownTheNamesToType) {
  TempDir dir;
  const auto run = [&](std::vector<std::string> args) { return test::cli_in(dir.path(), std::move(args)); };
  // An empty folder is no error, so the code is 0 and the advice goes to stderr.
  CliRun r = run({"list"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("new NAME makes one"), std::string::npos) << r.err;
  r = run({"buidl", "P"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown command 'buidl'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  build\n"), std::string::npos) << r.err;
  r = run({"show", "Nope"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cf52816-cli list shows them"), std::string::npos) << r.err;
  // A typo anywhere on the line gets the nearest name: command, group command, option,
  // listed value, field and communication element.
  r = run({"new", "T"});
  ASSERT_EQ(r.code, 0) << r.err;
  const struct {
    std::vector<std::string> args;
    std::string hint;
  } typos[] = {
      {{"catalog", "lst"}, "The most similar command is\n  list\n"},
      {{"show", "T", "--jsn"}, "The most similar option is\n  --json\n"},
      {{"mode", "T", "1", "DIN"}, "The most similar value is\n  DIn\n"},
      {{"pd", "T", "1", "in", "1", "postion=3"}, "The most similar field is\n  position\n"},
      {{"set", "T", "Modbus_TCP_Slave_Prot=5"}, "The most similar element is\n  Modbus_TCP_Slave_Port\n"},
  };
  for (const auto& t : typos) {
    // The exit code is only required not to be 0, because these typos are refused at different
    // points and not all with the same code.
    r = run(t.args);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(t.hint), std::string::npos) << t.args.back() << ": " << r.err;
  }
  r = run({"set", "T", "Nothing_Like_It=5"});  // nothing near: every element listed
  EXPECT_EQ(r.err.find("most similar"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Modbus_TCP_Slave_Port"), std::string::npos) << r.err;
  // The language files are copied only now; the steps before ran without any of them.
  test::copy_shipped(dir.path(), {"LANGUAGE"}, CF_DATA_DIR);
  r = run({"--language", "Klingon", "list"});
  // An unknown language does not stop the command: it runs in English, says so, and names the
  // languages there are.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("no language 'Klingon'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" Deutsch "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Using English."), std::string::npos) << r.err;
  // Success lines speak the chosen language too.
  const struct {
    const char* language;
    std::string said;
  } spoken[] = {{"Deutsch", "Konfiguration D angelegt in " + (dir / "PROJECTS" / "D").string() + "\n"},
                {"Italiano", "Configurazione I creata in " + (dir / "PROJECTS" / "I").string() + "\n"},
                {"English", "Created configuration E in " + (dir / "PROJECTS" / "E").string() + "\n"}};
  for (const auto& s : spoken) {
    r = run({"--language", s.language, "new", std::string(1, s.language[0])});
    EXPECT_EQ(r.out, s.said);
  }
  EXPECT_EQ(run({"--language", "Deutsch", "check", "D"}).out,
            "D: die Konfigurationsprüfung hat keinen Fehler gefunden\n");

  ASSERT_EQ(run({"new", "P"}).code, 0);
  const fs::path par_gen = dir / "PROJECTS" / "P" / "ParGen.xml";
  struct Refused {
    std::string assignment;
    const char* said;
  };
  // The file may not exist yet, since no parameter of P has been saved. Empty text stands for
  // that, and the comparison below then also shows that no refusal created it with content.
  const std::string before = fs::exists(par_gen) ? test::read_text(par_gen) : "";
  for (const Refused& refused :
       {Refused{"Bogus=1", "Eth_Conn_Device_Name"}, Refused{"IOLink_SelectDevice=X", "GW52816-A1-4A-2B"},
        Refused{"Modbus_TCP_Slave_IP=10.0.5", "four numbers separated by dots"},
        Refused{"Modbus_TCP_Slave_SM=255.255.255.x", "Error"}}) {
    r = run({"set", "P", refused.assignment});
    EXPECT_EQ(r.code, 1) << refused.assignment;
    EXPECT_NE(r.err.find(refused.said), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(par_gen) ? test::read_text(par_gen) : "", before) << refused.assignment;
  }
  r = run({"set", "P", "modbus_tcp_slave_ip=10.0.0.5", "WEBSERVER_PASSWORD=s3cret"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = run({"show", "P"});
  for (const char* line :
       {"Modbus_TCP_Slave_IP1=10\n", "Modbus_TCP_Slave_IP4=5\n", "WebServer_Password=(set, 6 characters)\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  // The password must not appear in a plain show, only its length; --show-secrets asks for it
  // expressly.
  EXPECT_EQ(r.out.find("s3cret"), std::string::npos);
  EXPECT_NE(run({"show", "P", "--show-secrets"}).out.find("WebServer_Password=s3cret\n"), std::string::npos);
  EXPECT_NE(run({"set", "--help"}).out.find("Modbus_TCP_Slave_Read_Input_Register"), std::string::npos);

  // bind: a unique start of a catalog file name, or what the catalog's filter finds (words
  // of its vendor and device, a product id).
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  // The start of a file name in small letters; only the AH4 description begins this way, so it is
  // taken.
  r = run({"bind", "P", "1", "demo-devices-ah"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Demo-Devices-AH4-20261212-IODD1.1.xml bound"), std::string::npos) << r.out;
  r = run({"bind", "P", "2", "Demo PS200"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Demo-Devices-PS200-20261212-IODD1.1.xml bound"), std::string::npos) << r.out;
  // Binds port 2 a second time, now by a product id that is not part of the file name.
  r = run({"bind", "P", "2", "ps200-25"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Demo-Devices-PS200-20261212-IODD1.1.xml bound"), std::string::npos) << r.out;
  const std::string bound = test::read_text(dir / "PROJECTS" / "P" / "IOLink_SetAccess.xml");
  // Fits both demo descriptions. An ambiguous word is refused with the list of matches, and bind
  // does not pick one.
  r = run({"bind", "P", "3", "demo"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("matches 2 catalog files"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  Demo-Devices-AH4-20261212-IODD1.1.xml\n"), std::string::npos) << r.err;
  EXPECT_EQ(run({"bind", "P", "3", "nothing"}).code, 1);
  EXPECT_EQ(test::read_text(dir / "PROJECTS" / "P" / "IOLink_SetAccess.xml"), bound);
}

// A package with a description and its German language file, and a real description
// with a German block: added and bound in Deutsch, the German names show; the same edits
// made in English give byte-equal stored files and images.
TEST(Cli, DeviceTextsFollowTheLanguageWhileStoredFilesStayTheSame) {
  TempDir dir;
  const fs::path demo = fs::path(CF_DATA_DIR) / "IODD_Catalog";
  const std::string ps200 = "Demo-Devices-PS200-20261212-IODD1.1.xml";
  const std::string turck = "Turck-TTMx-LIUPN-20140728-IODD1.1.xml";
  std::vector<test::ZipEntry> entries;
  // Takes only the files of one device and the logo, so the package holds a single description to
  // which the German text file belongs.
  for (const auto& e : fs::directory_iterator(demo))
    if (e.path().filename().string().find("PS200") != std::string::npos ||
        e.path().filename() == "Demo-Devices-logo.png")
      entries.push_back({"pkg/" + e.path().filename().string(), test::read_text(e.path())});
  entries.push_back({"pkg/Demo-Devices-PS200-20261212-IODD1.1-de.xml",
                     "<ExternalTextDocument xmlns=\"http://www.io-link.com/IODD/2010/10\"><Language xml:lang=\"de\">"
                     "<Text id=\"T_DeviceName\" value=\"PS200 Drucksensor (Demo)\"/>"
                     "<Text id=\"TN_Pd_Pressure\" value=\"Druck\"/></Language></ExternalTextDocument>"});
  ASSERT_TRUE(test::make_zip(dir / "ps200.zip", entries));

  // Keyed by the language alone for show, and by the language plus a word for the other commands.
  // A mistyped key yields an empty text, so the checks that expect a text fail on it.
  std::map<std::string, std::string> shown;
  for (const std::string language : {"English", "Deutsch"}) {
    const fs::path program = dir / language;
    test::copy_shipped(program, {"IOLink_StaDef", "LANGUAGE"}, CF_DATA_DIR);
    // Puts the language in front of each command and expects it to succeed, so the steps below
    // need no check of their own.
    const auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--language", language});
      const CliRun r = test::cli_in(program, std::move(args));
      EXPECT_EQ(r.code, 0) << language << ": " << r.err;
      return r.out;
    };
    run({"catalog", "add", (dir / "ps200.zip").string()});
    run({"catalog", "add", (fs::path(CF_TEST_IODD_DIR) / turck).string()});
    EXPECT_TRUE(fs::is_regular_file(program / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1-de.xml"));
    shown[language + " catalog"] = run({"catalog", "list"});
    run({"new", "P"});
    run({"bind", "P", "1", ps200});
    run({"bind", "P", "2", turck});
    // Edits a row while the German names are in use. If names were stored in the language shown,
    // this is where German text would enter the file.
    run({"pd", "P", "1", "in", "#1", "gradient=2"});
    run({"build", "P"});
    shown[language] = run({"show", "P", "1"}) + run({"show", "P", "2"});
    shown[language + " iodd"] = run({"iodd", (program / "IODD_Catalog" / turck).string()});
    shown[language + " map"] = run({"map", "P"});
    EXPECT_TRUE(
        fs::is_regular_file(program / "PROJECTS" / "P" / "IODD" / "Demo-Devices-PS200-20261212-IODD1.1-de.xml"));
  }
  const auto has = [&](const std::string& key, const std::string& text) {
    return shown[key].find(text) != std::string::npos;
  };
  EXPECT_TRUE(has("Deutsch catalog", "PS200 Drucksensor (Demo)")) << shown["Deutsch catalog"];
  // The text file lies in the catalog folder beside its description but describes no device, so it
  // must not be listed as one.
  EXPECT_EQ(shown["Deutsch catalog"].find("-de.xml"), std::string::npos) << "a language file is listed as a row";
  EXPECT_TRUE(has("English catalog", "PS200 pressure sensor (demo)"));
  EXPECT_TRUE(has("Deutsch", " Druck ")) << shown["Deutsch"];
  EXPECT_TRUE(has("Deutsch", "Prozesswert")) << shown["Deutsch"];
  EXPECT_TRUE(has("Deutsch", "\"Einheit\"")) << shown["Deutsch"];
  EXPECT_TRUE(has("English", " Pressure ")) << shown["English"];
  EXPECT_TRUE(has("English", "\"Unit\"")) << shown["English"];
  EXPECT_TRUE(has("Deutsch iodd", "\"Einheit\"")) << shown["Deutsch iodd"];
  EXPECT_TRUE(has("English iodd", "\"Unit\""));
  EXPECT_TRUE(has("Deutsch map", "Prozesswert")) << shown["Deutsch map"];
  EXPECT_TRUE(has("English map", "Process value")) << shown["English map"];
  for (const char* stored : {"PROJECTS/P/IOLink_SetAccess.xml", "PROJECTS/P/bin/bank1.bin", "PROJECTS/P/bin/bank2.bin"})
    EXPECT_EQ(test::read_text(dir / "English" / stored), test::read_text(dir / "Deutsch" / stored)) << stored;
  EXPECT_NE(test::read_text(dir / "English" / "PROJECTS/P/IOLink_SetAccess.xml").find("Pressure"), std::string::npos);
  // The register map names in the program's language, or as stored.
  const auto map = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--language", "Deutsch", "export", "P"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::cli_in(dir / "Deutsch", args).out;
  };
  EXPECT_NE(map({}).find(",Prozesswert,"), std::string::npos);
  EXPECT_NE(map({}).find(",Druck,"), std::string::npos);
  const std::string primary = map({"--device-language", "primary"});
  EXPECT_NE(primary.find(",Process value,"), std::string::npos) << primary;
  EXPECT_NE(primary.find(",Pressure,"), std::string::npos);
  EXPECT_EQ(primary.find("Prozesswert"), std::string::npos);
}

// The table of channel edits the editor makes too: each step passes the check as it
// goes, the later ports follow an earlier bind, and every move is said.
TEST(Cli, ChannelEditsMoveLaterPortsAndSayWhatMoved) {
  TempDir dir;
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  ASSERT_EQ(test::cli_in(dir.path(), {"new", "P"}).code, 0);
  for (const test::EditStep& s : test::edit_steps()) {
    const std::vector<std::string> args = test::cli_args(s, "P");
    const CliRun r = test::cli_in(dir.path(), args);
    ASSERT_EQ(r.code, 0) << args[0] << ' ' << args[2] << '\n' << r.err;
    EXPECT_EQ(r.out.find(" → ") != std::string::npos, s.moves) << args[0] << ' ' << args[2] << '\n' << r.out;
    if (s.moves) EXPECT_NE(r.out.find("the PLC program must read them at their new addresses"), std::string::npos);
  }
  const CliRun check = test::cli_in(dir.path(), {"check", "P"});
  EXPECT_EQ(check.code, 0) << check.err;
  // Port 1 unbound last: no device, disabled; ports 2 and 3 IO-Link.
  const CliRun port1 = test::cli_in(dir.path(), {"show", "P", "1"});
  EXPECT_NE(port1.out.find("Port 1: mode Disable\n"), std::string::npos) << port1.out;
  EXPECT_NE(test::cli_in(dir.path(), {"show", "P", "3"}).out.find("Port 3: mode IO-Link, Demo Devices"),
            std::string::npos);
}

// Without Set Communication the images carry the gateway's initial network values, not
// the ones show offers: show and build say which, until set saves the parameters.
TEST(Cli, UnsavedCommunicationIsSaidByShowAndBuild) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef"}, CF_DATA_DIR);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 1"}).code, 0);
  const std::string said =
      "the images carry the gateway's initial values, IP address 192.168.2.205, subnet mask 255.255.255.0, gateway "
      "255.255.255.255, Modbus TCP port 10001";
  CliRun r = cli({"--program-dir", pd, "show", "Line 1"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  r = cli({"--program-dir", pd, "build", "Line 1"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  // The image holds what was said.
  r = cli({"--program-dir", pd, "inspect", (dir / "PROJECTS" / "Line 1" / "bin" / "bank1.bin").string()});
  EXPECT_NE(r.out.find("192.168.2.205"), std::string::npos) << r.out;

  // Saving a single parameter is enough to end the notice, even though 502 is the value show
  // offered before.
  ASSERT_EQ(cli({"--program-dir", pd, "set", "Line 1", "Modbus_TCP_Slave_Port=502"}).code, 0);
  r = cli({"--program-dir", pd, "build", "Line 1"});
  EXPECT_EQ(r.err.find("No communication parameters"), std::string::npos) << r.err;
  EXPECT_EQ(cli({"--program-dir", pd, "show", "Line 1"}).out.find("No communication parameters"), std::string::npos);
}

// A unit by its symbol reaches the image as its code; a symbol of several units is refused.
TEST(Cli, AUnitIsTypedByItsSymbolAndReachesTheImage) {
  TempDir dir;
  const std::string pd = dir.path().string();
  test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  ASSERT_EQ(cli({"--program-dir", pd, "new", "P"}).code, 0);
  ASSERT_EQ(cli({"--program-dir", pd, "bind", "P", "1", "Demo-Devices-PS200-20261212-IODD1.1.xml"}).code, 0);
  CliRun r = cli({"--program-dir", pd, "pd", "P", "1", "in", "#3", "unit=g"});
  EXPECT_EQ(r.code, 1);
  // Both candidates are listed with their codes, so the user can type the number instead.
  EXPECT_NE(r.err.find("1089 g, 1658 g"), std::string::npos) << r.err;
  r = cli({"--program-dir", pd, "pd", "P", "1", "in", "#3", "unit=bar"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(cli({"--program-dir", pd, "build", "P"}).code, 0);
  r = cli({"--program-dir", pd, "inspect", (dir / "PROJECTS" / "P" / "bin" / "bank2.bin").string()});
  // 0x0471 is 4 * 256 + 7 * 16 + 1 = 1137, the code stored for bar. The image holds the number and
  // not the symbol.
  EXPECT_NE(r.out.find("process data in 3, Unit code: 0x0471"), std::string::npos) << r.out;
}
