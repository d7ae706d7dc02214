// A user's work survives unreadable devices, links, odd files in odd places, and a
// second writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "cli/commands.h"
#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "tests/support/cli_run.h"
#include "tests/support/program_folder.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::read_text;
using cf::test::TempDir;
using cf::test::write_text;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPs200 = "Demo-Devices-PS200-20261212-IODD1.1.xml";
constexpr const char* kAh4 = "Demo-Devices-AH4-20261212-IODD1.1.xml";

using test::CliRun;

// A program folder with the shipped standard definitions and demo catalog, and one
// configuration "P".
struct Program {
  TempDir dir;
  std::string pd = dir.path().string();
  fs::path conf = dir / "PROJECTS" / "P";

  Program() {
    test::copy_shipped(dir.path(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
    EXPECT_EQ(run({"new", "P"}).code, 0);
  }
  CliRun run(std::vector<std::string> args) const { return test::cli_in(dir.path(), std::move(args)); }
  fs::path set_access() const { return conf / "IOLink_SetAccess.xml"; }
  std::size_t stored_items() const {
    const std::string s = read_text(set_access());
    std::size_t n = 0;
    for (const char* tag : {"<Variable ", "<PD_Record ", "<Event "})
      for (std::size_t at = s.find(tag); at != std::string::npos; at = s.find(tag, at + 1)) ++n;
    return n;
  }
};

// The real command-line program, as a second process.
int run_executable(const std::vector<std::string>& args) {
  std::vector<std::string> all = {std::string(CF_DIST_DIR) + "/cf52816-cli"};
  all.insert(all.end(), args.begin(), args.end());
  return cf::test::run_program(all);
}

}  // namespace

TEST(KeepWork, AnUnreadableDeviceKeepsItsMappingUntilItReadsAgain) {
  Program p;
  ASSERT_EQ(p.run({"bind", "P", "1", kPs200}).code, 0);
  ASSERT_EQ(p.run({"bind", "P", "2", kAh4}).code, 0);
  ASSERT_EQ(p.run({"build", "P"}).code, 0);
  const std::string bank2 = read_text(p.conf / "bin" / "bank2.bin");
  const std::string mapped = read_text(p.set_access());
  const std::size_t items = p.stored_items();
  ASSERT_GT(items, 90u);

  const fs::path copy = p.conf / "IODD" / kPs200;
  const std::string device = read_text(copy);
  write_text(copy, device.substr(0, device.size() / 2));  // cut off

  CliRun r = p.run({"check", "P"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Error in Channel #01!! The IODD file " + std::string(kPs200) + " cannot be read"),
            std::string::npos)
      << r.err;
  // Another port's edit is refused while port 1 cannot be checked, and nothing is written.
  r = p.run({"mode", "P", "4", "Disable"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(read_text(p.set_access()), mapped);
  EXPECT_EQ(p.run({"build", "P"}).code, 1);
  EXPECT_EQ(read_text(p.conf / "bin" / "bank2.bin"), bank2);

  // Not an IO-Link port any more: its stored items are kept as they were.
  ASSERT_EQ(p.run({"mode", "P", "1", "Disable"}).code, 0);
  EXPECT_EQ(p.stored_items(), items);
  ASSERT_EQ(p.run({"mode", "P", "3", "Disable"}).code, 0);  // a save with port 1 still unreadable
  EXPECT_EQ(p.stored_items(), items);

  write_text(copy, device);
  ASSERT_EQ(p.run({"mode", "P", "1", "IO-Link"}).code, 0);
  ASSERT_EQ(p.run({"build", "P"}).code, 0);
  EXPECT_EQ(read_text(p.conf / "bin" / "bank2.bin"), bank2);
}

TEST(KeepWork, BindReplacesTheCopyInOneStepAndNeverWritesThroughALink) {
  Program p;
  ASSERT_EQ(p.run({"bind", "P", "1", kPs200}).code, 0);
  const fs::path copy = p.conf / "IODD" / kPs200;
  write_text(copy, "old copy");

  // Stopped after writing the temporary: the old copy stays whole, no temporary stays.
  write_step_hook() = [](WriteStep step, const fs::path&) { return step != WriteStep::TempWritten; };
  const CliRun r = p.run({"bind", "P", "1", kPs200});
  write_step_hook() = nullptr;
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot be copied into the configuration"), std::string::npos) << r.err;
  EXPECT_EQ(read_text(copy), "old copy");
  for (const auto& e : fs::directory_iterator(p.conf / "IODD"))
    EXPECT_FALSE(is_temporary_name(e.path().filename().string())) << e.path();

  // A link where the copy goes is replaced; the file it pointed to is untouched.
  if (!test::kLinks) return;
  write_text(p.dir / "outside.xml", "outside");
  fs::remove(copy);
  fs::create_symlink(p.dir / "outside.xml", copy);
  ASSERT_EQ(p.run({"bind", "P", "1", kPs200}).code, 0);
  EXPECT_EQ(read_text(p.dir / "outside.xml"), "outside");
  EXPECT_FALSE(fs::is_symlink(copy));
  EXPECT_EQ(read_text(copy), read_text(p.dir / "IODD_Catalog" / kPs200));
}

TEST(KeepWork, SomethingElseWhereAFileShouldBeIsAnError) {
  Program p;
  ASSERT_EQ(p.run({"build", "P"}).code, 0);
  const std::string bank1 = read_text(p.conf / "bin" / "bank1.bin");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
  };
  std::vector<Case> kinds = {{"folder", [](const fs::path& f) { fs::create_directories(f / "sub"); }}};
  if (test::kLinks) {
    kinds.push_back(
        {"dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "nowhere.xml", f); }});
    kinds.push_back({"FIFO", [](const fs::path& f) { ASSERT_TRUE(test::make_fifo(f)); }});
  }
  for (const char* name : {"ParGen.xml", "IOLink_SetAccess.xml"}) {
    for (const Case& k : kinds) {
      SCOPED_TRACE(std::string(name) + " as a " + k.what);
      const fs::path file = p.conf / name;
      fs::remove_all(file);
      k.plant(file);
      for (const char* command : {"check", "build"}) {
        const CliRun r = p.run({command, "P"});
        if (std::string(name) == "ParGen.xml" && std::string(command) == "check")
          continue;  // check reads no ParGen.xml
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
      }
      EXPECT_EQ(read_text(p.conf / "bin" / "bank1.bin"), bank1);
      fs::remove_all(file);
    }
  }
  // A bin that is a file, and descriptions that are not files.
  fs::remove_all(p.conf / "bin");
  write_text(p.conf / "bin", "not a folder");
  CliRun r = p.run({"build", "P"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
  EXPECT_EQ(read_text(p.conf / "bin"), "not a folder");
  std::vector<fs::path> not_files = {p.dir.path()};
  if (test::make_fifo(p.dir / "pipe.xml")) not_files.insert(not_files.end(), {"/dev/zero", p.dir / "pipe.xml"});
  for (const fs::path& f : not_files) {
    r = p.run({"iodd", f.string()});
    EXPECT_EQ(r.code, 1) << f;
    EXPECT_NE(r.err.find("not"), std::string::npos) << r.err;
  }
}

// Standard definitions that cannot be read (gone, a FIFO, a link to a device): a
// description that refers to them is not bound with a part of its variables, and a
// configuration already bound fails its check, naming the file.
TEST(KeepWork, UnreadableStandardDefinitionsRefuseTheBindAndFailTheCheck) {
  Program p;
  ASSERT_EQ(p.run({"bind", "P", "1", kPs200}).code, 0);
  const std::string stored = read_text(p.set_access());
  const fs::path standard = p.dir / "IOLink_StaDef" / "IODD-StandardDefinitions1.1.xml";
  const std::string bytes = read_text(standard);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
  };
  std::vector<Case> kinds = {{"removed", [](const fs::path&) {}}};
  if (test::kLinks) {
    kinds.push_back({"FIFO", [](const fs::path& f) { ASSERT_TRUE(test::make_fifo(f)); }});
    kinds.push_back({"link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }});
  }
  for (const Case& k : kinds) {
    SCOPED_TRACE(k.what);
    fs::remove(standard);
    k.plant(standard);
    CliRun r = p.run({"bind", "P", "2", kPs200});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("IODD-StandardDefinitions1.1.xml"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(p.set_access()), stored);
    r = p.run({"check", "P"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("it uses the IO-Link standard definitions"), std::string::npos) << r.err;
    fs::remove(standard);
  }
  write_text(standard, bytes);
  EXPECT_EQ(p.run({"check", "P"}).code, 0);
  EXPECT_EQ(p.run({"bind", "P", "2", kPs200}).code, 0);
}

// Both ways of replacing the folder: the exchange, and the renames of Windows (which
// also stop after moving the old folder aside, and put it back).
TEST(KeepWork, BankFilesChangeTogetherAndKeepWhatElseIsInBin) {
  const FolderSwap system_swap = folder_swap();
  for (const FolderSwap swap : {FolderSwap::Renames, FolderSwap::Exchange}) {
    if (swap == FolderSwap::Exchange && system_swap != FolderSwap::Exchange) continue;
    SCOPED_TRACE(swap == FolderSwap::Renames ? "renames" : "exchange");
    folder_swap() = swap;
    Program p;
    ASSERT_EQ(p.run({"build", "P"}).code, 0);
    const std::string old1 = read_text(p.conf / "bin" / "bank1.bin");
    const std::string old2 = read_text(p.conf / "bin" / "bank2.bin");
    write_text(p.conf / "bin" / "notes.txt", "mine");
    fs::create_directories(p.conf / "bin" / "archive");
    write_text(p.conf / "bin" / "archive" / "old.bin", "kept");
    ASSERT_EQ(p.run({"bind", "P", "1", kPs200}).code, 0);

    // Stopped at any step before the new folder is in place: both old, all there.
    for (WriteStep stop : {WriteStep::TempCreated, WriteStep::TempWritten, WriteStep::FolderSetAside}) {
      if (stop == WriteStep::FolderSetAside && swap == FolderSwap::Exchange) continue;  // no such step
      int steps = 0;
      write_step_hook() = [&](WriteStep step, const fs::path&) {
        return !(step == stop && ++steps == (stop == WriteStep::FolderSetAside ? 1 : 2));
      };
      EXPECT_EQ(p.run({"build", "P"}).code, 1);
      write_step_hook() = nullptr;
      EXPECT_EQ(read_text(p.conf / "bin" / "bank1.bin"), old1);
      EXPECT_EQ(read_text(p.conf / "bin" / "bank2.bin"), old2);
      EXPECT_EQ(read_text(p.conf / "bin" / "archive" / "old.bin"), "kept");
    }
    ASSERT_EQ(p.run({"build", "P"}).code, 0);
    EXPECT_NE(read_text(p.conf / "bin" / "bank2.bin"), old2);
    EXPECT_EQ(read_text(p.conf / "bin" / "notes.txt"), "mine");
    EXPECT_EQ(read_text(p.conf / "bin" / "archive" / "old.bin"), "kept");
    for (const auto& e : fs::directory_iterator(p.conf))
      EXPECT_FALSE(is_temporary_name(e.path().filename().string())) << e.path();
  }
  folder_swap() = system_swap;
}

TEST(KeepWork, StaleTemporariesGoWithTheNextWriteUnderTheLock) {
  Program p;
  write_text(p.conf / ".ParGen.xml.cf52816-tmp-Ab12Cd", "half");
  write_text(p.conf / "bin" / ".bank1.bin.cf52816-tmp-Zz99Yy", "half");
  fs::create_directories(p.conf / ".bin.cf52816-tmp-Qq11Ww");
  write_text(p.conf / ".bin.cf52816-tmp-Qq11Ww" / "bank1.bin", "half");
  write_text(p.conf / "mine.tmp1", "not ours");
  ASSERT_EQ(p.run({"set", "P", "Modbus_TCP_Slave_Port=503"}).code, 0);
  EXPECT_FALSE(fs::exists(p.conf / ".ParGen.xml.cf52816-tmp-Ab12Cd"));
  EXPECT_FALSE(fs::exists(p.conf / "bin" / ".bank1.bin.cf52816-tmp-Zz99Yy"));
  EXPECT_FALSE(fs::exists(p.conf / ".bin.cf52816-tmp-Qq11Ww"));
  EXPECT_TRUE(fs::exists(p.conf / "mine.tmp1"));

  // A build stopped after the exchange, before the user's sub-folder of bin moved back:
  // the next write under the lock puts it back; one whose name is taken again stays.
  write_text(p.conf / ".bin.cf52816-tmp-Ee55Rr" / "bank1.bin", "old");
  write_text(p.conf / ".bin.cf52816-tmp-Ee55Rr" / "notes" / "readme.txt", "the user's");
  write_text(p.conf / ".bin.cf52816-tmp-Tt66Yy" / "taken" / "a.txt", "older");
  write_text(p.conf / "bin" / "taken" / "a.txt", "newer");
  ASSERT_EQ(p.run({"set", "P", "Modbus_TCP_Slave_Port=504"}).code, 0);
  EXPECT_EQ(read_text(p.conf / "bin" / "notes" / "readme.txt"), "the user's");
  EXPECT_FALSE(fs::exists(p.conf / ".bin.cf52816-tmp-Ee55Rr"));
  EXPECT_EQ(read_text(p.conf / "bin" / "taken" / "a.txt"), "newer");
  EXPECT_EQ(read_text(p.conf / ".bin.cf52816-tmp-Tt66Yy" / "taken" / "a.txt"), "older");

  // Stopped between the renames that replace bin where folders cannot be exchanged: no
  // bin, the old one set aside, the new one staged. The old one goes back, whole.
  fs::rename(p.conf / "bin", p.conf / ".bin.cf52816-tmp-Uu77Ii-old");
  write_text(p.conf / ".bin.cf52816-tmp-Uu77Ii" / "bank1.bin", "new");
  ASSERT_EQ(p.run({"set", "P", "Modbus_TCP_Slave_Port=505"}).code, 0);
  EXPECT_EQ(read_text(p.conf / "bin" / "notes" / "readme.txt"), "the user's");
  EXPECT_FALSE(fs::exists(p.conf / ".bin.cf52816-tmp-Uu77Ii-old"));
  EXPECT_FALSE(fs::exists(p.conf / ".bin.cf52816-tmp-Uu77Ii"));
}

// Outside a configuration no lock says whose a temporary is: one of the same target goes
// with the next write of it once it is older than any live writer's can be; a recent one,
// and another target's, stay.
TEST(KeepWork, AnExportTargetsStaleTemporaryGoesOnceNoWriterCanOwnIt) {
  Program p;
  const fs::path out = p.dir / "out";
  write_text(out / ".map.csv.cf52816-tmp-Old111", "half");
  write_text(out / ".map.csv.cf52816-tmp-New222", "another export's, being written");
  write_text(out / ".other.csv.cf52816-tmp-Old333", "half");
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  fs::last_write_time(out / ".map.csv.cf52816-tmp-Old111", old);
  fs::last_write_time(out / ".other.csv.cf52816-tmp-Old333", old);
  ASSERT_EQ(p.run({"export", "P", "-o", (out / "map.csv").string()}).code, 0);
  EXPECT_FALSE(fs::exists(out / ".map.csv.cf52816-tmp-Old111"));
  EXPECT_TRUE(fs::exists(out / ".map.csv.cf52816-tmp-New222"));
  EXPECT_TRUE(fs::exists(out / ".other.csv.cf52816-tmp-Old333"));
  EXPECT_TRUE(fs::exists(out / "map.csv"));
}

TEST(KeepWork, ASecondWriterWaitsForTheLock) {
  Program p;
  {
    // Held elsewhere: a command gives up after its wait and says which configuration.
    ConfigurationLock holder(p.conf);
    ASSERT_FALSE(holder.acquire());
    ConfigurationLock second(p.conf);
    const auto refused = second.acquire(std::chrono::milliseconds(50));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->index, 1128);
    EXPECT_EQ(std::get<std::string>(refused->args[0]), "P");
  }
  // Two real processes changing one configuration at once: no change is lost.
  ASSERT_EQ(p.run({"set", "P", "IOLink_SelectDevice=GW52816-A1-8A"}).code, 0);
  for (int round = 0; round < 3; ++round) {
    const std::string port = std::to_string(600 + round);
    const std::string name = "line" + std::to_string(round);
    int codes[2] = {-1, -1};
    std::thread a([&] {
      codes[0] = run_executable({"--program-dir", p.pd, "set", "P", "Modbus_TCP_Slave_Port=" + port});
    });
    std::thread b([&] {
      codes[1] = run_executable({"--program-dir", p.pd, "set", "P", "Eth_Conn_Device_Name=" + name});
    });
    a.join();
    b.join();
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    const std::string saved = read_text(p.conf / "ParGen.xml");
    EXPECT_NE(saved.find("<Modbus_TCP_Slave_Port>" + port + "<"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Eth_Conn_Device_Name>" + name + "<"), std::string::npos) << saved;
  }
  // Binds of ports 7 and 8 at once: whichever order they run in, a bind that reports
  // success is stored (the later port first may push the earlier one onto its bytes,
  // which the check refuses with a message).
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(p.run({"unbind", "P", "7"}).code, 0);
    ASSERT_EQ(p.run({"unbind", "P", "8"}).code, 0);
    int codes[2] = {-1, -1};
    std::thread a([&] { codes[0] = run_executable({"--program-dir", p.pd, "bind", "P", "7", kPs200}); });
    std::thread b([&] { codes[1] = run_executable({"--program-dir", p.pd, "bind", "P", "8", kAh4}); });
    a.join();
    b.join();
    const std::string saved = read_text(p.set_access());
    EXPECT_TRUE(codes[0] == 0 || codes[1] == 0);
    if (codes[0] == 0) EXPECT_NE(saved.find(std::string("FileName=\"") + kPs200), std::string::npos) << round;
    if (codes[1] == 0) EXPECT_NE(saved.find(std::string("FileName=\"") + kAh4), std::string::npos) << round;
  }
}

// Something standing where the lock file belongs never blocks the configuration for
// ever: a link (only the link goes) or an empty folder is cleared, anything else named.
TEST(KeepWork, ABrokenLockFileIsClearedOrNamed) {
  Program p;
  const fs::path lock = p.conf / ConfigurationLock::kFileName;
  write_text(p.dir / "elsewhere.txt", "kept");
  for (const fs::path& target : {p.dir / "missing", p.dir / "elsewhere.txt"}) {
    if (!test::kLinks) break;
    fs::remove(lock);
    fs::create_symlink(target, lock);
    EXPECT_EQ(p.run({"set", "P", "Modbus_TCP_Slave_Port=503"}).code, 0) << target;
    EXPECT_FALSE(fs::is_symlink(lock));
  }
  EXPECT_EQ(read_text(p.dir / "elsewhere.txt"), "kept");
  fs::remove(lock);
  fs::create_directory(lock);
  EXPECT_EQ(p.run({"set", "P", "Modbus_TCP_Slave_Port=504"}).code, 0);
  EXPECT_TRUE(fs::is_regular_file(lock));

  fs::remove(lock);
  write_text(lock / "something.txt", "user's");
  const CliRun r = p.run({"set", "P", "Modbus_TCP_Slave_Port=505"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("stands where its lock file belongs. Move it away"), std::string::npos) << r.err;
  EXPECT_EQ(read_text(lock / "something.txt"), "user's");
  EXPECT_NE(read_text(p.conf / "ParGen.xml").find(">504<"), std::string::npos);
}

TEST(KeepWork, OddInputIsRefused) {
  Program p;
  const std::string before = read_text(p.conf / "ParGen.xml");
  CliRun r = p.run({"set", "P", std::string("Eth_Conn_Device_Name=a") + '\x01' + "b"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Eth_Conn_Device_Name must not contain control characters"), std::string::npos) << r.err;
  EXPECT_EQ(read_text(p.conf / "ParGen.xml"), before);
  r = p.run({"new", "two\nlines"});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(fs::exists(p.dir / "PROJECTS" / "two\nlines"));
  for (const char* port : {"0x1", "+1 ", "1.0", "one"})
    EXPECT_EQ(p.run({"mode", "P", port, "Disable"}).code, 2) << port;
  EXPECT_EQ(p.run({"mode", "P", "1", "Disable"}).code, 0);
}

TEST(MapCommand, ListsBothAreasAndFailsOnAnOverlap) {
  Program p;
  ASSERT_EQ(p.run({"bind", "P", "1", kAh4}).code, 0);
  ASSERT_EQ(p.run({"bind", "P", "2", kPs200}).code, 0);
  CliRun r = p.run({"map", "P"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("  11.0-12.7     Channel #02 process data in PI_Standard/3 \"Pressure\"\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("No overlaps"), std::string::npos);

  // Port 2's pressure moved by hand onto port 1's first analog input.
  std::string s = read_text(p.set_access());
  const std::string from =
      "SubIndex=\"3\" BitLength=\"16\" Gradient=\"0.01\" Offset=\"0\" UnitCode=\"1137\" Position=\"11\"";
  ASSERT_NE(s.find(from), std::string::npos) << s;
  s.replace(s.find(from), from.size(),
            "SubIndex=\"3\" BitLength=\"16\" Gradient=\"0.01\" Offset=\"0\" UnitCode=\"1137\" Position=\"1\"");
  write_text(p.set_access(), s);
  r = p.run({"map", "P"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("input 1.0: Channel #01 process data in PI_Analog/1 \"Analog inputs\" and Channel #02 process "
                       "data in PI_Standard/3 \"Pressure\""),
            std::string::npos)
      << r.out;
}
