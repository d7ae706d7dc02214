// The command-line program killed at every write step of bind, set and build: each
// file is left old or new and whole, the bank files form a pair, and the next run
// leaves no temporary behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "cli/commands.h"
#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "tests/support/channel_fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/program_folder.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"

using namespace cf;
using cf::test::read_text;
using cf::test::TempDir;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // path in the configuration -> bytes

int cli(const fs::path& program, std::vector<std::string> args) { return test::cli_in(program, std::move(args)).code; }

Files files_of(const fs::path& conf) {
  Files f;
  for (const auto& e : fs::recursive_directory_iterator(conf))
    if (e.is_regular_file() && e.path().filename() != ConfigurationLock::kFileName)
      f[fs::relative(e.path(), conf).generic_string()] = read_text(e.path());
  return f;
}

// A program folder whose configuration "P" has port 1 bound and built, and changes
// since the build, so that every command below writes something new.
void prepare(const fs::path& program) {
  test::copy_shipped(program, {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  ASSERT_EQ(cli(program, {"new", "P"}), 0);
  ASSERT_EQ(cli(program, {"bind", "P", "1", "Demo-Devices-PS200-20261212-IODD1.1.xml"}), 0);
  ASSERT_EQ(cli(program, {"build", "P"}), 0);
  ASSERT_EQ(cli(program, {"set", "P", "Modbus_TCP_Slave_Port=503"}), 0);
  ASSERT_EQ(cli(program, {"bind", "P", "2", "Demo-Devices-AH4-20261212-IODD1.1.xml"}), 0);
}

// Runs `command` on a fresh copy of `base` (at work/run), killed at write step 1, 2, …
// until it runs to its end; after each kill, `check` looks at what is left. The kills.
int kill_at_every_step(const fs::path& work, const fs::path& base, const std::vector<std::string>& command,
                       const std::function<void(const fs::path& program, int step)>& check) {
  int kills = 0;
  for (int step = 1; step < 100; ++step) {
    const fs::path program = work / "run";
    fs::remove_all(program);
    fs::copy(base, program, fs::copy_options::recursive);
    std::vector<std::string> args = {CF_CRASH_CLI, std::to_string(step), "--program-dir", program.string()};
    args.insert(args.end(), command.begin(), command.end());
    const int code = cf::test::run_program(args);
    if (code == 0) break;  // the command ran to its end before this step
    EXPECT_EQ(code, 99) << "step " << step;
    if (code != 99) break;
    ++kills;
    check(program, step);
  }
  return kills;
}

}  // namespace

// Both ways of replacing the bank folder, on every system that has them: the exchange
// in one step, and the renames of Windows, after which the next writer's lock puts an
// old folder back that a kill left set aside.
TEST(CrashConsistency, KilledAtEveryWriteStepLeavesOldOrNewAndAPair) {
  TempDir work;
  const fs::path base = work / "base";
  prepare(base);
  const std::vector<std::vector<std::string>> commands = {
      {"set", "P", "Modbus_TCP_Slave_Port=504"},
      {"bind", "P", "3", "Demo-Devices-AH4-20261212-IODD1.1.xml"},
      {"build", "P"},
  };
  std::vector<FolderSwap> swaps = {FolderSwap::Renames};
  if (folder_swap() == FolderSwap::Exchange) swaps.push_back(FolderSwap::Exchange);
  const FolderSwap system_swap = folder_swap();
  for (const FolderSwap swap : swaps)
    for (const auto& command : commands) {
      const bool renames = swap == FolderSwap::Renames;
      SCOPED_TRACE(command[0] + (renames ? " (renames)" : " (exchange)"));
      folder_swap() = swap;
      test::set_env("CF52816_TEST_FOLDER_SWAP", renames ? "renames" : "exchange");
      const Files old_files = files_of(base / "PROJECTS" / "P");
      const fs::path reference = work / "reference";
      fs::remove_all(reference);
      fs::copy(base, reference, fs::copy_options::recursive);
      ASSERT_EQ(cli(reference, command), 0);
      const Files new_files = files_of(reference / "PROJECTS" / "P");
      ASSERT_NE(old_files, new_files);

      const int kills = kill_at_every_step(work.path(), base, command, [&](const fs::path& program, int step) {
        const fs::path conf = program / "PROJECTS" / "P";
        if (renames) {  // the recovery the next writer runs first
          ConfigurationLock lock(conf);
          ASSERT_FALSE(lock.acquire());
        }
        const Files left = files_of(conf);
        for (const auto& [name, bytes] : left) {
          if (is_temporary_name(fs::path(name).filename().string()) ||
              is_temporary_name(fs::path(name).parent_path().filename().string()))
            continue;  // a leftover, checked below
          const auto o = old_files.find(name);
          const auto n = new_files.find(name);
          const bool is_old = o != old_files.end() && o->second == bytes;
          const bool is_new = n != new_files.end() && n->second == bytes;
          EXPECT_TRUE(is_old || is_new) << name << " is neither old nor new after a kill at step " << step;
        }
        for (const auto& [name, bytes] : old_files)
          EXPECT_TRUE(left.count(name)) << name << " vanished after a kill at step " << step;
        ASSERT_TRUE(left.count("bin/bank1.bin") && left.count("bin/bank2.bin")) << "after a kill at step " << step;
        const bool old_pair = left.at("bin/bank1.bin") == old_files.at("bin/bank1.bin") &&
                              left.at("bin/bank2.bin") == old_files.at("bin/bank2.bin");
        const bool new_pair = left.at("bin/bank1.bin") == new_files.at("bin/bank1.bin") &&
                              left.at("bin/bank2.bin") == new_files.at("bin/bank2.bin");
        EXPECT_TRUE(old_pair || new_pair) << "mixed bank files after a kill at step " << step;

        // The next run succeeds and leaves no temporary anywhere in the configuration.
        ASSERT_EQ(cli(program, command), 0) << "step " << step;
        EXPECT_EQ(files_of(conf), new_files) << "step " << step;
        for (const auto& e : fs::recursive_directory_iterator(conf))
          EXPECT_FALSE(is_temporary_name(e.path().filename().string())) << e.path() << " after step " << step;
      });
      EXPECT_GE(kills, 3) << "the command wrote fewer steps than expected";
    }
  folder_swap() = system_swap;
  test::unset_env("CF52816_TEST_FOLDER_SWAP");
}

namespace {

// The catalog's files (not the lock), by name.
Files catalog_of(const fs::path& program) {
  Files f;
  for (const auto& e : fs::directory_iterator(program / "IODD_Catalog"))
    if (e.is_regular_file() && e.path().filename() != ".cf52816-catalog.lock")
      f[e.path().filename().string()] = read_text(e.path());
  return f;
}

// Version 2 of the demo devices: every file of the package changed.
void write_version_2(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IODD_Catalog")) {
    std::string bytes = read_text(e.path());
    if (e.path().extension() == ".xml")
      bytes.insert(bytes.rfind("</IODevice>"), "<!-- version 2 -->");
    else
      bytes += "version 2";
    test::write_text(folder / e.path().filename(), bytes);
  }
}

}  // namespace

// Killed at every write step of `catalog add` (a package replacing an older one, and a
// single description): the next add finishes or removes what it left, so the catalog
// holds the old package or the new one, never a mix, and no temporary stays.
TEST(CrashConsistency, CatalogAddIsAllOrNothing) {
  TempDir work;
  const fs::path base = work / "base";
  test::copy_shipped(base, {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  write_version_2(work / "v2");
  std::vector<test::ZipEntry> entries;
  for (const auto& e : fs::directory_iterator(work / "v2"))
    entries.push_back({"v2/" + e.path().filename().string(), read_text(e.path())});
  ASSERT_TRUE(test::make_zip(work / "v2.zip", entries));
  test::write_text(work / "other" / "Other.xml", read_text(work / "v2" / "Demo-Devices-AH4-20261212-IODD1.1.xml"));

  const std::vector<std::vector<std::string>> commands = {
      {"catalog", "add", "--overwrite", (work / "v2.zip").string()},
      {"catalog", "add", "--overwrite", (work / "v2" / "Demo-Devices-PS200-20261212-IODD1.1.xml").string()},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.back());
    const Files old_files = catalog_of(base);
    const fs::path reference = work / "reference";
    fs::remove_all(reference);
    fs::copy(base, reference, fs::copy_options::recursive);
    ASSERT_EQ(cli(reference, command), 0);
    const Files new_files = catalog_of(reference);
    ASSERT_NE(old_files, new_files);

    const int kills = kill_at_every_step(work.path(), base, command, [&](const fs::path& program, int step) {
      // A reader comes next: it sees one version, never a mix, and leaves one behind.
      ASSERT_EQ(cli(program, {"catalog", "list"}), 0) << "step " << step;
      const Files listed = catalog_of(program);
      EXPECT_TRUE(listed == old_files || listed == new_files) << "a mix listed after a kill at step " << step;
      // Another add comes next: it finds what the killed one left and settles it.
      ASSERT_EQ(cli(program, {"catalog", "add", (work / "other" / "Other.xml").string()}), 0) << "step " << step;
      Files left = catalog_of(program);
      left.erase("Other.xml");
      EXPECT_TRUE(left == old_files || left == new_files) << "a mix after a kill at step " << step;
      for (const auto& e : fs::directory_iterator(program / "IODD_Catalog"))
        EXPECT_FALSE(is_temporary_name(e.path().filename().string())) << e.path() << " after step " << step;
    });
    EXPECT_GE(kills, 3) << "the command wrote fewer steps than expected";
  }
}

// Two adds at once of two versions of one package: each waits for the other, and the
// catalog ends with one whole version.
TEST(CrashConsistency, ConcurrentCatalogAddsNeverMix) {
  TempDir work;
  const fs::path program = work / "program";
  test::copy_shipped(program, {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  write_version_2(work / "v2");
  std::vector<test::ZipEntry> v1, v2;
  for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IODD_Catalog"))
    v1.push_back({e.path().filename().string(), read_text(e.path())});
  for (const auto& e : fs::directory_iterator(work / "v2"))
    v2.push_back({e.path().filename().string(), read_text(e.path())});
  ASSERT_TRUE(test::make_zip(work / "v1.zip", v1));
  ASSERT_TRUE(test::make_zip(work / "v2.zip", v2));
  Files version[2];
  for (const auto& e : v1) version[0][e.name] = e.bytes;
  for (const auto& e : v2) version[1][e.name] = e.bytes;
  for (int round = 0; round < 5; ++round) {
    int codes[2] = {-1, -1};
    const auto add = [&](int k) {
      codes[k] =
          test::run_program({std::string(CF_DIST_DIR) + "/cf52816-cli", "--program-dir", program.string(), "catalog",
                             "add", "--overwrite", (work / ("v" + std::to_string(k + 1) + ".zip")).string()},
                            work / ("errors" + std::to_string(k)));
    };
    std::thread a(add, 0);
    std::thread b(add, 1);
    a.join();
    b.join();
    // A refusal says why: the error output of the add that failed.
    EXPECT_EQ(codes[0], 0) << read_text(work / "errors0");
    EXPECT_EQ(codes[1], 0) << read_text(work / "errors1");
    const Files now = catalog_of(program);
    EXPECT_TRUE(now == version[0] || now == version[1]) << "round " << round;
  }
}

namespace {

// What `catalog list --json` prints for the program folder, with its index as it is.
std::string listing(const fs::path& program) {
  const test::CliRun r = test::cli_in(program, {"catalog", "list", "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

// The same, read from the files alone: the index is removed first.
std::string listing_from_files(const fs::path& program) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(program / (std::string("IODD_Catalog.sqlite") + suffix));
  return listing(program);
}

// A catalog whose index is behind: one description changed, one added, one removed
// since it was last written.
void prepare_stale_index(const fs::path& program, const fs::path& work) {
  test::copy_shipped(program, {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
  const std::vector<std::string> corpus = test::corpus_names();
  for (std::size_t i = 0; i < 3; ++i)
    fs::copy_file(fs::path(CF_TEST_IODD_DIR) / corpus[i], program / "IODD_Catalog" / corpus[i]);
  listing(program);
  write_version_2(work / "v2");
  test::write_text(program / "IODD_Catalog" / "Demo-Devices-AH4-20261212-IODD1.1.xml",
                   read_text(work / "v2" / "Demo-Devices-AH4-20261212-IODD1.1.xml"));
  fs::copy_file(fs::path(CF_TEST_IODD_DIR) / corpus[3], program / "IODD_Catalog" / corpus[3]);
  fs::remove(program / "IODD_Catalog" / corpus[0]);
}

}  // namespace

// Killed while it writes the index, a listing leaves the index as it was: the next one
// shows every file as it is and brings the index up to date.
TEST(CrashConsistency, CatalogIndexKilledDuringItsUpdateNeverShowsAWrongRow) {
  TempDir work;
  const fs::path base = work / "base";
  prepare_stale_index(base, work.path());
  const int kills = kill_at_every_step(work.path(), base, {"catalog", "list"}, [&](const fs::path& program, int step) {
    const std::string after_kill = listing(program);
    const std::string again = listing(program);
    EXPECT_EQ(after_kill, listing_from_files(program)) << "step " << step;
    EXPECT_EQ(again, after_kill) << "step " << step;
  });
  EXPECT_GE(kills, 2) << "the listing wrote fewer index rows than files changed";
}

// Listings and adds at once, several rounds: every command succeeds and the index ends
// agreeing with the files.
TEST(CrashConsistency, ConcurrentListingsAndAddsKeepTheIndexTrue) {
  TempDir work;
  const fs::path program = work / "program";
  prepare_stale_index(program, work.path());
  std::vector<test::ZipEntry> v2;
  for (const auto& e : fs::directory_iterator(work / "v2"))
    v2.push_back({e.path().filename().string(), read_text(e.path())});
  ASSERT_TRUE(test::make_zip(work / "v2.zip", v2));
  const std::string cli_program = std::string(CF_DIST_DIR) + "/cf52816-cli";
  for (int round = 0; round < 3; ++round) {
    const std::string package =
        round % 2 ? (fs::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml").string()
                  : (work / "v2.zip").string();
    const std::vector<std::vector<std::string>> commands = {
        {"catalog", "list"}, {"catalog", "add", "--overwrite", package}, {"catalog", "list", "--json"}};
    std::vector<int> codes(commands.size(), -1);
    std::vector<std::thread> running;
    for (std::size_t k = 0; k < commands.size(); ++k)
      running.emplace_back([&, k] {
        std::vector<std::string> args = {cli_program, "--program-dir", program.string()};
        args.insert(args.end(), commands[k].begin(), commands[k].end());
        codes[k] = test::run_program(args, work / ("errors" + std::to_string(k)));
      });
    for (std::thread& t : running) t.join();
    for (std::size_t k = 0; k < commands.size(); ++k)
      EXPECT_EQ(codes[k], 0) << "round " << round << ", " << commands[k][1] << ": "
                             << read_text(work / ("errors" + std::to_string(k)));
    const std::string indexed = listing(program);
    EXPECT_EQ(indexed, listing_from_files(program)) << "round " << round;
  }
}
