// ping and update from the command line, on loopback with the stand-in updater.
#include <gtest/gtest.h>

#include <sstream>

#include "app/settings.h"
#include "commands.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "update/ping.h"

using namespace cf;
using cf::test::cli;
using cf::test::CliRun;
using cf::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Why a real echo to loopback cannot be tested here, or nothing when it can.
std::optional<std::string> no_loopback_echo() {
  const EchoOutcome r = icmp_echo("127.0.0.1", kPingPayload, 0, kEchoTimeout);
  if (r.error == EchoError::NotPermitted) return "neither ICMP socket kind is permitted here: " + r.reason;
  if (r.error == EchoError::None && r.bytes_received == 0) return "loopback does not answer ICMP echo here";
  return std::nullopt;
}

struct UpdateCli : ::testing::Test {
  TempDir dir;
  std::string pd = dir.path().string();
  fs::path updater = dir / "Ethernet_Update";

  void SetUp() override { ASSERT_EQ(cli({"--program-dir", pd, "new", "Line 1"}).code, 0); }
  void install_updater() {
    fs::copy_file(CF_FAKE_UPDATER, updater);
    fs::permissions(updater, fs::perms::owner_all);
  }
};

}  // namespace

TEST(PingCli, RefusedAddressesSendNothing) {
  for (const char* address : {"300.1.1.1", "localhost", "1.2", "1.2.3.4.5", "", "1..2.3"}) {
    SCOPED_TRACE(address);
    const CliRun r = cli({"ping", address});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error!!! Check the Ip Address\n");
  }
}

TEST(PingCli, LoopbackAnswers) {
  if (const auto why = no_loopback_echo()) GTEST_SKIP() << *why;
  const CliRun r = cli({"ping", "127.0.0.1"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "127.0.0.1 answered\n");
}

TEST_F(UpdateCli, BuildsPingsWritesTheJobAndStartsTheUpdater) {
  if (const auto why = no_loopback_echo()) GTEST_SKIP() << *why;
  install_updater();
  const CliRun r = cli(
      {"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1", "--option", "configuration", "--no-read-back"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "PROJECTS" / "Line 1" / "bin" / "bank2.bin"));
  EXPECT_EQ(test::read_text(dir / "updater_record.txt"),
            "cwd=" + fs::canonical(dir.path()).string() + "\narguments=0\n");
  const std::string job = test::read_text(dir / "updater_job_seen.xml");
  EXPECT_EQ(job.find("Sim52816.sim"), std::string::npos);  // configuration only
  EXPECT_NE(job.find("bank1.bin"), std::string::npos);
  EXPECT_EQ(job.find("<Ope_Read_Back>1"), std::string::npos);
  EXPECT_EQ(read_settings(dir / "Diredurave.xml").ipaddress, "127.0.0.1");
}

TEST_F(UpdateCli, MissingUpdaterIsNamed) {
  if (const auto why = no_loopback_echo()) GTEST_SKIP() << *why;
  const CliRun r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(updater.string()), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir / "Ethernet_Update.xml"));
}

TEST_F(UpdateCli, RefusedAddressWritesNothing) {
  install_updater();
  const CliRun r = cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.256"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error!!! Check the Ip Address\n");
  EXPECT_FALSE(fs::exists(dir / "Ethernet_Update.xml"));
  EXPECT_FALSE(fs::exists(dir / "updater_record.txt"));
  EXPECT_FALSE(fs::exists(dir / "Diredurave.xml"));
  EXPECT_EQ(cli({"--program-dir", pd, "update", "Line 1", "--ip", "127.0.0.1", "--option", "everything"}).code, 2);
}
