// ping and update from the command line, on loopback with the stand-in updater.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "core/app/configuration_lock.h"
#include "core/app/settings.h"
#include "core/app/updater_record.h"
#include "core/platform/platform.h"
#include "core/update/ping.h"
#include "core/update/update_device.h"
#include "tests/support/cli_run.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

#include <thread>

using namespace cf;
using cf::test::cli;
using cf::test::CliRun;
using cf::test::TempDir;
namespace fs = std::filesystem;

namespace {

// What the command line must say instead of going on where this system gives no echo
// from loopback; nothing where loopback answers.
std::optional<std::string> loopback_refusal() {
  // The tests call this after their own run of the command, to learn which result this system can
  // give. It pings the same address directly, so a machine without loopback echo checks the
  // refusal text instead of failing.
  const EchoOutcome r = icmp_echo("127.0.0.1", kPingPayload, 0, kEchoTimeout);
  if (r.error == EchoError::NotPermitted)
    return "Error!!! This system does not let the program send a ping (ICMP echo): ";
  // No error but zero bytes means that no reply came within kEchoTimeout.
  if (r.error == EchoError::None && r.bytes_received == 0) return "Device Not Found!";
  return std::nullopt;
}

// The refusal printed, and (for an update) nothing after the ping done.
void expect_refused(const CliRun& r, const std::string& refusal, const std::optional<fs::path>& program = {}) {
  EXPECT_EQ(r.code, 1);
  // rfind with position 0 matches only at the start, so this is a prefix test: the system's own
  // reason may follow the refusal.
  EXPECT_EQ(r.err.rfind(refusal, 0), 0u) << r.err;
  // A plain ping passes no program directory and has no files to look for.
  if (!program) return;
  EXPECT_FALSE(fs::exists(*program / "Ethernet_Update.xml"));
  EXPECT_FALSE(fs::exists(*program / "updater_record.txt"));
}

struct UpdateCli : ::testing::Test {
  TempDir dir;
  std::string pd = dir.path().string();
  fs::path updater = dir / (std::string("Ethernet_Update") + cf::platform::kProgramSuffix);

  void SetUp() override {
    ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 1"}).code, 0);
    // Communication saved: the build before the update has nothing to warn of.
    ASSERT_EQ(cli({"--program-dir", pd, "set", "Line 1", "Modbus_TCP_Slave_Port=502"}).code, 0);
    for (const char* name : kFirmwareFiles) test::write_text(dir / "MASTER" / name, "firmware");
  }
  void install_updater() {
    fs::copy_file(CF_FAKE_UPDATER, updater);
    // The copy must be executable for the command to start it.
    fs::permissions(updater, fs::perms::owner_all);
  }
};

}  // namespace

TEST(PingCli, RefusedAddressesSendNothing) {
  // One address for each way to be wrong: a part over 255, a host name, two parts, five parts,
  // nothing at all, and an empty part between dots.
  for (const char* address : {"300.1.1.1", "localhost", "1.2", "1.2.3.4.5", "", "1..2.3"}) {
    SCOPED_TRACE(address);
    const CliRun r = cli({"ping", address});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error!!! Check the Ip Address\n");
  }
}

TEST(PingCli, LoopbackAnswers) {
  const CliRun r = cli({"ping", "127.0.0.1"});
  // Returning the void call ends the test here, so the lines below run only where loopback
  // answers.
  if (const auto refusal = loopback_refusal()) return expect_refused(r, *refusal);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "127.0.0.1 answered\n");
}

TEST_F(UpdateCli, BuildsPingsWritesTheJobAndStartsTheUpdater) {
  install_updater();
  const CliRun r = cli(
      {"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1", "--option", "configuration", "--no-read-back"});
  if (const auto refusal = loopback_refusal()) return expect_refused(r, *refusal, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "PROJECTS" / "Line 1" / "bin" / "bank2.bin"));
  // The updater must start in the program directory and without arguments. canonical() resolves
  // symbolic links in the temporary path, which a reported working directory would not show.
  EXPECT_EQ(test::read_text(dir / "updater_record.txt"),
            "cwd=" + fs::canonical(dir.path()).string() + "\narguments=0\n");
  const std::string job = test::read_text(dir / "updater_job_seen.xml");
  EXPECT_EQ(job.find("Sim52816.sim"), std::string::npos);  // configuration only
  EXPECT_NE(job.find("bank1.bin"), std::string::npos);
  EXPECT_EQ(job.find("<Ope_Read_Back>1"), std::string::npos);
  EXPECT_EQ(read_settings(dir / "Diredurave.xml").ipaddress, "127.0.0.1");
}

// An updater that fails makes the command fail; another update running makes it wait
// its turn, and then refuse with nothing written.
TEST_F(UpdateCli, AFailedOrBusyUpdaterIsAnError) {
  install_updater();
  cf::test::set_env("CF_FAKE_UPDATER_EXIT", "3");
  CliRun r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1"});
  cf::test::unset_env("CF_FAKE_UPDATER_EXIT");
  if (const auto refusal = loopback_refusal()) return expect_refused(r, *refusal, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("ended with exit code 3"), std::string::npos) << r.err;

  fs::remove(dir / "Ethernet_Update.xml");
  FileLock other_update(updater_lock_file(AppPaths(dir.path())));
  ASSERT_EQ(other_update.acquire(std::chrono::milliseconds(0)).result, FileLock::Result::Held);
  r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Another update is running"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "Ethernet_Update.xml"));
}

TEST_F(UpdateCli, MissingUpdaterIsNamed) {
  const CliRun r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1"});
  if (const auto refusal = loopback_refusal()) return expect_refused(r, *refusal, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(updater.string()), std::string::npos) << r.err;
  // The job is written before the updater is started, so it stays when that start fails.
  EXPECT_TRUE(fs::exists(dir / "Ethernet_Update.xml"));
}

// The command line cannot ask: firmware missing from MASTER/ refuses an update that
// would send it, before the build and the ping.
TEST_F(UpdateCli, MissingFirmwareIsRefusedBeforeAnythingRuns) {
  // With the updater present, the refusal can only come from the firmware.
  install_updater();
  fs::remove(dir / "MASTER" / kFirmwareFiles[1]);
  const CliRun r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.rfind("Error! The firmware files web_files_io_link.bin are not in ", 0), 0u) << r.err;
  // No loopback check is needed in this test, since the refusal comes before the ping.
  EXPECT_FALSE(fs::exists(dir / "PROJECTS" / "Line 1" / "bin" / "bank1.bin"));
  EXPECT_FALSE(fs::exists(dir / "Ethernet_Update.xml"));
}

TEST_F(UpdateCli, RefusedAddressWritesNothing) {
  install_updater();
  // 256 is one more than a part can hold.
  const CliRun r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.256"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error!!! Check the Ip Address\n");
  EXPECT_FALSE(fs::exists(dir / "Ethernet_Update.xml"));
  EXPECT_FALSE(fs::exists(dir / "updater_record.txt"));
  EXPECT_FALSE(fs::exists(dir / "Diredurave.xml"));
  // An unknown option gives 2, not the 1 of a refused run, even with a valid address.
  EXPECT_EQ(cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1", "--option", "everything"}).code, 2);
}

// The front end killed during its wait for the updater (here at the write step right
// after the updater's start was recorded): the updater goes on reading bin/, so until it
// ends no edit, build or update of that configuration is taken, no other update starts,
// and a refused update builds nothing.
TEST_F(UpdateCli, AnUpdaterWhoseFrontEndWasKilledKeepsEveryChangeAway) {
  install_updater();
  ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 2"}).code, 0);
  const fs::path conf = dir / "PROJECTS" / "Line 1";
  const fs::path record = configuration_updater_record(conf);
  cf::test::set_env("CF_FAKE_UPDATER_SLEEP_MS", "6000");
  const int code = cf::test::run_program({CF_CRASH_CLI, "after=" + record.filename().string(), "--program-dir", pd,
                                          "update", "Line 1", "--ip", "127.0.0.1"},
                                         dir / "errors.txt");
  cf::test::unset_env("CF_FAKE_UPDATER_SLEEP_MS");
  // Where this system gives no echo from loopback the update stops at the ping, as the
  // other tests here check: then it must say so, and nothing was started.
  if (const auto refusal = loopback_refusal())
    return expect_refused({code, "", test::read_text(dir / "errors.txt")}, *refusal, dir.path());
  ASSERT_TRUE(fs::exists(record)) << "the updater's start was never recorded; the run exited " << code << ": "
                                  << test::read_text(dir / "errors.txt");
  ASSERT_EQ(code, 99);  // killed, not ended
  const auto running = recorded_updater(record);
  ASSERT_TRUE(running);
  const std::string bank1 = test::read_text(conf / "bin" / "bank1.bin");
  const std::string refusal = "Error!! The configuration Line 1 cannot be changed now: its update program (process " +
                              std::to_string(*running) + ") is still running";
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"set", "Line 1", "Modbus_TCP_Slave_Port=503"},
                                             {"mode", "Line 1", "1", "DIn"},
                                             {"build", "Line 1"},
                                             {"update", "Line 1", "--ip", "127.0.0.1"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = {"--program-dir", pd};
    args.insert(args.end(), command.begin(), command.end());
    const CliRun r = cli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind(refusal, 0), 0u) << r.err;
  }
  EXPECT_EQ(test::read_text(conf / "bin" / "bank1.bin"), bank1);
  const CliRun other = cli({"--program-dir", pd, "update", "Line 2", "--ip", "127.0.0.1"});
  EXPECT_EQ(other.code, 1);
  EXPECT_NE(other.err.find("Another update is running"), std::string::npos) << other.err;
  EXPECT_FALSE(fs::exists(dir / "PROJECTS" / "Line 2" / "bin" / "bank1.bin"));

  // Ended: the records are stale, and the configuration is the user's again.
  for (int i = 0; i < 600 && cf::platform::process_start_time(*running); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const CliRun again = cli({"--program-dir", pd, "set", "Line 1", "Modbus_TCP_Slave_Port=503"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_FALSE(fs::exists(record));
}
