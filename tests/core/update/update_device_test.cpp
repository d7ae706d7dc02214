// The update button: what is remembered, written and started after the ping.
#include "core/update/update_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "core/actions/build_update.h"
#include "core/actions/communication.h"
#include "core/app/configurations.h"
#include "core/base/text_ids.h"
#include "core/platform/platform.h"
#include "core/update/update_addresses.h"
#include "tests/support/echo_script.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::EchoScript;
using cf::test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct UpdateFixture : ::testing::Test {
  TempDir dir;
  AppPaths paths{dir.path()};
  fs::path conf = paths.configuration_folder("Line 1");
  Conf_Settings settings;
  UpdateMemory memory;
  const UpdateJob job{{"127", "0", "0", "1"}, UpdateOption::Configuration, false};

  void install_updater() {
    fs::copy_file(CF_FAKE_UPDATER, paths.updater());
    fs::permissions(paths.updater(), fs::perms::owner_all);
  }
  void install_firmware() {
    for (const char* name : kFirmwareFiles) test::write_text(paths.master() / name, "firmware");
  }
  UpdateServices services(EchoScript& script) {
    UpdateServices s;
    s.echo = script.service();
    s.clock = script.clock();
    return s;
  }
  std::string record() const { return test::read_text(dir / "updater_record.txt"); }
  // The stand-in updater's own note that it ran, waited for: a loaded machine (or Wine)
  // may take longer to start it than a front end's short wait.
  std::string record_once_written() const {
    for (int i = 0; i < 300 && record().empty(); ++i) std::this_thread::sleep_for(50ms);
    return record();
  }
  // Starts the updater and waits `wait` for it, as a front end with that limit does.
  static UpdateServices waiting(UpdateServices s, const std::chrono::milliseconds& wait) {
    s.start = [&wait](const fs::path& program, const fs::path& folder, const ProgramStarted& started) {
      return start_and_wait(program.string(), "", false, folder, wait, started);
    };
    return s;
  }
};

}  // namespace

TEST_F(UpdateFixture, AnsweredPingRemembersWritesTheJobAndStartsTheUpdaterInTheProgramFolder) {
  install_updater();
  EchoScript script({EchoScript::Answer});
  const UpdateRun run = run_update(paths, conf, job, settings, memory, services(script));
  EXPECT_FALSE(run.message);
  EXPECT_EQ(run.updater.result, StartResult::Ended);
  EXPECT_EQ(settings.ipaddress, "127.0.0.1");
  EXPECT_EQ(memory.option, UpdateOption::Configuration);
  EXPECT_FALSE(memory.read_back);
  // The updater found the job in its working folder and got no arguments.
  EXPECT_EQ(record(), "cwd=" + fs::canonical(dir.path()).string() + "\narguments=0\n");
  const std::string job_text = test::read_text(job_file(paths));
  EXPECT_NE(job_text.find("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>"), std::string::npos);
  EXPECT_EQ(test::read_text(dir / "updater_job_seen.xml"), job_text);
}

// A padded or zero-filled part is pinged as its number; the job names the same address.
TEST_F(UpdateFixture, TheJobFileGetsTheAddressThePingUsed) {
  install_updater();
  for (const IpParts& typed : {IpParts{"127", "0", "0", " 1"}, IpParts{"127", "000", "000", "001"}}) {
    EchoScript script({EchoScript::Answer});
    const UpdateRun run =
        run_update(paths, conf, {typed, UpdateOption::Configuration, false}, settings, memory, services(script));
    ASSERT_FALSE(run.message);
    EXPECT_EQ(script.hosts.front(), "127.0.0.1");
    EXPECT_NE(test::read_text(job_file(paths)).find("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>"), std::string::npos)
        << typed[3];
  }
}

TEST_F(UpdateFixture, UnansweredOrRefusedAddressLeavesEverythingAsItWas) {
  install_updater();
  install_firmware();
  struct Case {
    const char* what;
    IpParts ip;
    EchoScript::Step step;
    int message;
    bool sent;
  };
  const Case cases[] = {
      {"device silent", {"127", "0", "0", "1"}, EchoScript::Lost, ui::kDeviceNotFoundAt, true},
      {"send fails", {"127", "0", "0", "1"}, EchoScript::Fail, ui::kCheckIpAddress, true},
      {"part of 300", {"127", "0", "0", "300"}, EchoScript::Answer, ui::kCheckIpAddress, false},
      {"host name", {"localhost", "", "", ""}, EchoScript::Answer, ui::kCheckIpAddress, false},
      {"two parts", {"127.0", "0.1", "", ""}, EchoScript::Answer, ui::kCheckIpAddress, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EchoScript script({k.step});
    settings.ipaddress = "192.168.2.205";
    memory = {};
    const UpdateRun run =
        run_update(paths, conf, {k.ip, UpdateOption::Firmware, false}, settings, memory, services(script));
    ASSERT_TRUE(run.message);
    EXPECT_EQ(run.message->index, k.message);
    EXPECT_EQ(script.hosts.empty(), !k.sent);
    EXPECT_EQ(settings.ipaddress, "192.168.2.205");
    EXPECT_EQ(memory.option, UpdateOption::FirmwareAndConfiguration);
    EXPECT_TRUE(memory.read_back);
    EXPECT_FALSE(fs::exists(job_file(paths)));
    EXPECT_FALSE(fs::exists(dir / "updater_record.txt"));
  }
}

// Firmware the option sends but MASTER/ lacks: asked or refused before anything runs
// (no build, no packet); firmware alone is refused, with the configuration the user is
// asked whether to send the configuration only.
TEST_F(UpdateFixture, MissingFirmwareIsSettledBeforeAnythingRuns) {
  paths.ensure_folders();
  ASSERT_FALSE(create_configuration(paths, "Line 1"));
  install_updater();
  const fs::path bank1 = conf / "bin" / "bank1.bin";
  const struct {
    UpdateOption option;
    bool answer;
    bool asked, declined, sent;
  } cases[] = {
      {UpdateOption::Firmware, true, false, false, false},
      {UpdateOption::FirmwareAndConfiguration, false, true, true, false},
      {UpdateOption::FirmwareAndConfiguration, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.option) * 10 + c.answer);
    fs::remove(bank1);
    fs::remove(job_file(paths));
    EchoScript script({EchoScript::Answer});
    UpdateServices s = services(script);
    std::vector<Message> asked;
    s.ask = [&](const Message& m) {
      asked.push_back(m);
      EXPECT_FALSE(fs::exists(bank1)) << "asked after the build";
      return c.answer;
    };
    const UpdateResult r = update_configuration(paths, conf, {job.ip, c.option, false}, settings, memory, s, 1s);
    EXPECT_EQ(asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(asked[0].index, ui::kFirmwareMissingAsk);
      EXPECT_EQ(asked[0].severity, Severity::Question);
      EXPECT_EQ(std::get<std::string>(asked[0].args.at(0)), "Sim52816.sim, web_files_io_link.bin");
    }
    EXPECT_EQ(r.declined, c.declined);
    EXPECT_EQ(script.hosts.empty(), !c.sent);
    EXPECT_EQ(fs::exists(job_file(paths)), c.sent);
    if (c.sent) {
      EXPECT_FALSE(r.build.refusal);
      EXPECT_EQ(memory.option, UpdateOption::Configuration);  // what was sent
      EXPECT_EQ(test::read_text(job_file(paths)).find("Sim52816"), std::string::npos);
    } else {
      ASSERT_TRUE(r.build.refusal);
      EXPECT_EQ(r.build.refusal->index, ui::kFirmwareMissing);
      EXPECT_FALSE(fs::exists(bank1));
    }
  }
  // The job itself never names firmware that is not there.
  EchoScript script({EchoScript::Answer});
  const UpdateRun run = run_update(paths, conf, {job.ip, UpdateOption::FirmwareAndConfiguration, false}, settings,
                                   memory, services(script));
  ASSERT_TRUE(run.message);
  EXPECT_EQ(run.message->index, ui::kFirmwareMissing);
  EXPECT_TRUE(script.hosts.empty());
  install_firmware();
  EchoScript sent({EchoScript::Answer});
  EXPECT_FALSE(
      run_update(paths, conf, {job.ip, UpdateOption::Firmware, false}, settings, memory, services(sent)).message);
}

// Each configuration's gateway is remembered on its own, beside the settings; the global
// address stays as it was. Without an update, the offer is the address the images carry.
TEST_F(UpdateFixture, TheAddressIsRememberedPerConfiguration) {
  paths.ensure_folders();
  for (const char* name : {"Line 1", "Line 2"}) ASSERT_FALSE(create_configuration(paths, name));
  const fs::path line2 = paths.configuration_folder("Line 2");
  EXPECT_EQ(offered_update_address(paths, line2), "192.168.2.205");  // nothing saved: the initial value
  ASSERT_FALSE(set_communication(line2, {{"Modbus_TCP_Slave_IP4", "77"}}, kCommandLockWait));
  EXPECT_EQ(offered_update_address(paths, line2), "192.168.0.77");
  ASSERT_FALSE(remember_update_address(paths, line2, "10.0.0.2"));

  install_updater();
  EchoScript script({EchoScript::Answer});
  const UpdateRun run = run_update(paths, conf, {{"127", "0", "0", " 1"}, UpdateOption::Configuration, false}, settings,
                                   memory, services(script));
  ASSERT_FALSE(run.message);
  EXPECT_EQ(settings.ipaddress, "127.0.0.1");
  EXPECT_EQ(remembered_update_address(paths, conf), "127.0.0.1");  // as sent
  EXPECT_EQ(offered_update_address(paths, conf), "127.0.0.1");
  EXPECT_EQ(offered_update_address(paths, line2), "10.0.0.2");
  EXPECT_EQ(read_settings(paths.settings_file()), Conf_Settings{});  // the settings file is not ours to write here
}

TEST_F(UpdateFixture, MissingUpdaterIsNamed) {
  EchoScript script({EchoScript::Answer});
  const UpdateRun run = run_update(paths, conf, job, settings, memory, services(script));
  ASSERT_TRUE(run.message);
  EXPECT_EQ(run.message->index, ui::kUpdaterNotStarted);
  EXPECT_EQ(std::get<std::string>(run.message->args.at(0)), paths.updater().string());
  EXPECT_TRUE(run.job_written);  // the job is ready for when the updater is put there
}

// Something other than a file at the updater's place is refused at once, before the
// ping: a FIFO would hold the open (and the configuration's lock) until somebody wrote it.
TEST_F(UpdateFixture, AFifoAtTheUpdatersPlaceIsRefusedWithoutWaiting) {
  paths.ensure_folders();
  if (!test::make_fifo(paths.updater())) GTEST_SKIP() << "no FIFO on this system";
  EchoScript script({EchoScript::Answer});
  auto running =
      std::async(std::launch::async, [&] { return run_update(paths, conf, job, settings, memory, services(script)); });
  if (running.wait_for(5s) == std::future_status::timeout) {
    test::release_fifo_reader(paths.updater());
    FAIL() << "the update waits for the FIFO";
  }
  const UpdateRun run = running.get();
  ASSERT_TRUE(run.message);
  EXPECT_EQ(run.message->index, ui::kUpdaterNotStarted);
  EXPECT_EQ(std::get<std::string>(run.message->args.at(1)), "it is not a regular file");
  EXPECT_FALSE(run.job_written);
}

// Installed, an updater another local user could have planted or changed is not run;
// the portable folder has no such rule (a stick's files often look writable by all).
TEST(UpdaterTrust, InstalledOnlyAnUpdaterOfTheUsersOwnThatOthersCannotChangeRuns) {
  if (!platform::kInstalledLayout) GTEST_SKIP() << "no installed program on this system: every folder is portable";
  TempDir dir;
  const AppPaths installed(dir / "user", dir / "shared");
  installed.ensure_folders();
  Conf_Settings settings;
  UpdateMemory memory;
  const UpdateJob job{{"127", "0", "0", "1"}, UpdateOption::Configuration, false};
  bool started = false;
  UpdateServices s;
  EchoScript script({EchoScript::Answer, EchoScript::Answer, EchoScript::Answer, EchoScript::Answer});
  s.echo = script.service();
  s.clock = script.clock();
  s.start = [&](const fs::path&, const fs::path&, const ProgramStarted&) {
    started = true;
    return StartOutcome{StartResult::Ended, {}, 0, 0, nullptr};
  };
  const auto run = [&](const AppPaths& paths) {
    started = false;
    return run_update(paths, paths.configuration_folder("Line 1"), job, settings, memory, s);
  };
  test::write_text(installed.updater(), "#!/bin/sh\n");
  fs::permissions(installed.updater(), fs::perms::all);  // writable by everyone
  UpdateRun r = run(installed);
  ASSERT_TRUE(r.message);
  EXPECT_EQ(r.message->index, ui::kUpdaterUntrusted);
  EXPECT_NE(std::get<std::string>(r.message->args.at(1)).find("other users can change it"), std::string::npos);
  EXPECT_FALSE(started);
  EXPECT_FALSE(fs::exists(job_file(installed)));

  fs::permissions(installed.updater(), fs::perms::others_write, fs::perm_options::remove);
  r = run(installed);
  EXPECT_FALSE(r.message);
  EXPECT_TRUE(started);

#ifndef _WIN32
  if (test::is_administrator()) {  // only the administrator can give a file to another user
    ASSERT_EQ(::chown(installed.updater().c_str(), 4242, 4242), 0);
    r = run(installed);
    ASSERT_TRUE(r.message);
    EXPECT_NE(std::get<std::string>(r.message->args.at(1)).find("belongs to another user"), std::string::npos);
    EXPECT_FALSE(started);
  }
#endif
  fs::remove(installed.updater());
  fs::create_symlink("/bin/true", installed.updater());
  r = run(installed);
  ASSERT_TRUE(r.message);
  EXPECT_NE(std::get<std::string>(r.message->args.at(1)).find("not a regular file"), std::string::npos);

  // A data folder that others can write lets them swap the updater: refused too.
  fs::remove(installed.updater());
  test::write_text(installed.updater(), "#!/bin/sh\n");
  fs::permissions(installed.updater(), fs::perms::owner_all);
  const fs::perms folder_before = fs::status(installed.updater().parent_path()).permissions();
  fs::permissions(installed.updater().parent_path(), fs::perms::all);
  r = run(installed);
  fs::permissions(installed.updater().parent_path(), folder_before);
  ASSERT_TRUE(r.message);
  EXPECT_NE(std::get<std::string>(r.message->args.at(1)).find("other users can change the folder it lies in"),
            std::string::npos);
  EXPECT_FALSE(started);

  // Portable: the same writable-by-all file runs.
  const AppPaths portable(dir / "portable");
  portable.ensure_folders();
  test::write_text(portable.updater(), "#!/bin/sh\n");
  fs::permissions(portable.updater(), fs::perms::all);
  r = run(portable);
  EXPECT_FALSE(r.message);
  EXPECT_TRUE(started);
}

// An updater that ends with an error or by a signal is said, not taken for done.
TEST_F(UpdateFixture, AnUpdaterThatFailsIsSaid) {
  install_updater();
  cf::test::set_env("CF_FAKE_UPDATER_EXIT", "3");
  EchoScript script({EchoScript::Answer});
  UpdateRun run = run_update(paths, conf, job, settings, memory, services(script));
  cf::test::unset_env("CF_FAKE_UPDATER_EXIT");
  ASSERT_TRUE(run.message);
  EXPECT_EQ(run.message->index, ui::kUpdaterExitCode);
  EXPECT_EQ(std::get<std::int64_t>(run.message->args.at(1)), 3);

  StartOutcome killed;
  killed.result = StartResult::Ended;
  killed.signal = 9;
  EXPECT_EQ(updater_failure(paths.updater(), killed)->index, ui::kUpdaterSignal);
}

// Past the wait the updater keeps the configuration's lock (and says so to whoever
// finds it busy) and the program's update lock, until it ends.
TEST_F(UpdateFixture, AnUpdaterPastTheWaitKeepsTheLocksUntilItEnds) {
  paths.ensure_folders();
  ASSERT_FALSE(create_configuration(paths, "Line 1"));
  ASSERT_FALSE(create_configuration(paths, "Line 2"));
  install_updater();
  cf::test::set_env("CF_FAKE_UPDATER_SLEEP_MS", "3000");
  EchoScript script({EchoScript::Answer, EchoScript::Answer});
  const std::chrono::milliseconds wait = 100ms;
  const UpdateServices s = waiting(services(script), wait);
  const UpdateResult r = update_configuration(paths, conf, job, settings, memory, s, 1s);
  cf::test::unset_env("CF_FAKE_UPDATER_SLEEP_MS");
  ASSERT_EQ(r.run.updater.result, StartResult::TimedOut);
  ASSERT_TRUE(r.still_running);
  const std::string job_text = test::read_text(job_file(paths));

  ConfigurationLock other(conf);
  const auto busy = other.acquire(50ms);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->index, ui::kConfigurationUpdating);
  const UpdateResult second =
      update_configuration(paths, paths.configuration_folder("Line 2"), job, settings, memory, s, 1s);
  ASSERT_TRUE(second.build.refusal);
  EXPECT_EQ(second.build.refusal->index, ui::kUpdaterBusy);
  EXPECT_FALSE(fs::exists(paths.configuration_folder("Line 2") / "bin" / "bank1.bin"));  // nothing built
  EXPECT_EQ(test::read_text(job_file(paths)), job_text);  // the running update's job stays

  StartOutcome ended;
  while ((ended = r.still_running->wait(100ms)).result == StartResult::TimedOut) {
  }
  EXPECT_FALSE(ended.failed());
  EXPECT_FALSE(other.acquire(50ms));
}

// The front end that started the updater gives up waiting and ends (the command line
// after its wait, a killed window): its locks go with it, but the updater's record keeps
// the next update away until the updater has ended.
TEST_F(UpdateFixture, AnUpdaterOutlivingItsFrontEndStillKeepsTheNextUpdateAway) {
  paths.ensure_folders();
  ASSERT_FALSE(create_configuration(paths, "Line 1"));
  install_updater();
  cf::test::set_env("CF_FAKE_UPDATER_SLEEP_MS", "3000");
  EchoScript script({EchoScript::Answer, EchoScript::Answer, EchoScript::Answer});
  std::chrono::milliseconds wait = 100ms;
  const UpdateServices s = waiting(services(script), wait);
  UpdateResult first = update_configuration(paths, conf, job, settings, memory, s, 1s);
  cf::test::unset_env("CF_FAKE_UPDATER_SLEEP_MS");
  ASSERT_EQ(first.run.updater.result, StartResult::TimedOut);
  const std::shared_ptr<RunningProgram> updater = first.run.updater.running;
  first = {};  // the front end gone, and its locks with it
  ASSERT_TRUE(fs::exists(updater_record_file(paths)));

  const UpdateResult second = update_configuration(paths, conf, job, settings, memory, s, 1s);
  ASSERT_TRUE(second.build.refusal);
  EXPECT_EQ(second.build.refusal->index, ui::kConfigurationUpdaterRuns);

  while (updater->wait(100ms).result == StartResult::TimedOut) {
  }
  // Ended: the record is stale and the next update runs, waited for to its end however
  // slowly the machine starts it.
  wait = 60s;
  const UpdateResult third = update_configuration(paths, conf, job, settings, memory, s, 1s);
  EXPECT_FALSE(third.run.message);
  EXPECT_EQ(third.run.updater.result, StartResult::Ended);
  EXPECT_FALSE(fs::exists(updater_record_file(paths)));
}

// A record is of that process only when its start time is the recorded one too: a
// process id the system gave again to a later program leaves no update refused for ever.
TEST_F(UpdateFixture, ARecordNamingAnotherProcessUnderTheSameIdIsStale) {
  paths.ensure_folders();
  install_updater();
  cf::test::set_env("CF_FAKE_UPDATER_SLEEP_MS", "3000");
  const StartOutcome live = start_and_wait(paths.updater().string(), "", false, dir.path(), 100ms);
  cf::test::unset_env("CF_FAKE_UPDATER_SLEEP_MS");
  ASSERT_EQ(live.result, StartResult::TimedOut);
  const std::int64_t pid = live.running->process_id();
  const auto started = platform::process_start_time(pid);
  ASSERT_TRUE(started);
  const struct {
    std::int64_t started;
    bool runs;
  } cases[] = {{*started, true}, {*started + 1, false}, {*started - 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started - *started);
    test::write_text(updater_record_file(paths), std::to_string(pid) + " " + std::to_string(c.started) + "\n");
    EXPECT_EQ(recorded_updater_runs(paths), c.runs);
    EXPECT_EQ(fs::exists(updater_record_file(paths)), c.runs);
  }
  while (live.running->wait(100ms).result == StartResult::TimedOut) {
  }
}

TEST_F(UpdateFixture, UpdaterStillRunningAfterTheLimitIsLeftRunning) {
  install_updater();
  cf::test::set_env("CF_FAKE_UPDATER_SLEEP_MS", "3000");
  EchoScript script({EchoScript::Answer});
  const std::chrono::milliseconds wait = 100ms;
  const UpdateRun run = run_update(paths, conf, job, settings, memory, waiting(services(script), wait));
  cf::test::unset_env("CF_FAKE_UPDATER_SLEEP_MS");
  EXPECT_EQ(run.updater.result, StartResult::TimedOut);
  EXPECT_FALSE(run.message);
  EXPECT_FALSE(record_once_written().empty());
}

#ifndef _WIN32
// The updater swapped by another user between its check and its start (a slow ping):
// the file checked is the file that runs, a script as well.
TEST_F(UpdateFixture, TheUpdaterStartedIsTheFileChecked) {
  const fs::path marker = dir / "ran.txt";
  test::write_text(paths.updater(), "#!/bin/sh\necho checked > '" + marker.string() + "'\n");
  fs::permissions(paths.updater(), fs::perms::owner_all);
  EchoScript script({EchoScript::Answer});
  UpdateServices s = services(script);
  s.start = [&](const fs::path& program, const fs::path& folder, const ProgramStarted&) {
    const fs::path swapped = dir / "swapped";
    test::write_text(swapped, "#!/bin/sh\necho swapped > '" + marker.string() + "'\n");
    fs::permissions(swapped, fs::perms::owner_all);
    fs::rename(swapped, paths.updater());
    return start_and_wait(program.string(), "", false, folder);
  };
  const UpdateRun run = run_update(paths, conf, job, settings, memory, s);
  EXPECT_FALSE(run.message);
  EXPECT_EQ(test::read_text(marker), "checked\n");
}
#endif
