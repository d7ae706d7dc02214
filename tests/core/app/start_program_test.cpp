/*
 * Checks the outcomes of starting another program and waiting for it: ended, not started, or still
 * running at the time limit. It uses real programs of a Unix system and a fake updater whose
 * running time is set through the environment.
 */
#include "core/app/start_program.h"

#include <gtest/gtest.h>

#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

using namespace cf;
using namespace std::chrono_literals;

TEST(StartProgram, WaitsForTheProgramToEnd) {
  EXPECT_EQ(start_and_wait("/bin/true", "", false).result, StartResult::Ended);
}

TEST(StartProgram, FailedStartIsReportedToTheCallerWithItsReason) {
  const StartOutcome r = start_and_wait("/nonexistent/Ethernet_Update.exe", "", false);
  EXPECT_EQ(r.result, StartResult::NotStarted);
  EXPECT_FALSE(r.reason.empty());
  test::TempDir dir;
  // The file exists but has no execute permission, a second way to fail besides a path that is not
  // there.
  test::write_text(dir / "not_executable", "#!/bin/sh\n");
  EXPECT_EQ(start_and_wait((dir / "not_executable").string(), "", false).result, StartResult::NotStarted);
}

TEST(StartProgram, GivesUpAfterTheLimitAndLeavesItRunning) {
  test::TempDir dir;
  // Set before the start so that the child inherits it, and removed afterwards so that later
  // starts are not slowed. The program sleeps 3000 ms against a limit of 100 ms.
  test::set_env("CF_FAKE_UPDATER_SLEEP_MS", "3000");
  const StartOutcome r = start_and_wait(CF_FAKE_UPDATER, "", false, dir.path(), 100ms);
  test::unset_env("CF_FAKE_UPDATER_SLEEP_MS");
  EXPECT_EQ(r.result, StartResult::TimedOut);
}

TEST(StartProgram, ParameterIsNeverInterpretedByAShell) {
  test::TempDir dir;
  const auto marker = dir / "marker";
  // Through a shell this would create the marker file.
  EXPECT_EQ(start_and_wait("/bin/echo", "x; touch " + marker.string(), true).result, StartResult::Ended);
  EXPECT_FALSE(std::filesystem::exists(marker));
}
