// ping and update from the command line, on loopback with the stand-in updater.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "core/app/configuration_lock.h"
#include "core/app/settings.h"
#include "core/platform/platform.h"
#include "core/update/ping.h"
#include "core/update/update_device.h"
#include "tests/support/cli_run.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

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
  // Set in this process so that the updater it starts inherits it, and unset before the loopback
  // check can return early, or later tests would see exit code 3 as well.
  cf::test::set_env("CF_FAKE_UPDATER_EXIT", "3");
  CliRun r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1"});
  cf::test::unset_env("CF_FAKE_UPDATER_EXIT");
  if (const auto refusal = loopback_refusal()) return expect_refused(r, *refusal, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("ended with exit code 3"), std::string::npos) << r.err;

  // The first run may have left its job file; with it gone, the last check proves that the second
  // run wrote none.
  fs::remove(dir / "Ethernet_Update.xml");
  FileLock other_update(updater_lock_file(AppPaths(dir.path())));
  std::string reason;
  bool blocked = false;
  // A wait of zero is enough only if the failed run gave the lock back. other_update then holds it
  // until the test ends, so the next run meets a busy updater.
  ASSERT_EQ(other_update.acquire(std::chrono::milliseconds(0), reason, blocked), FileLock::Result::Held);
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
