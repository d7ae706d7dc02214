#include "core/app/start_program.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

using namespace cf;
using namespace std::chrono_literals;

TEST(StartProgram, WaitsForTheProgramToEnd) {
  EXPECT_EQ(Start_Program("/bin/true", "", false).result, StartResult::Ended);
}

TEST(StartProgram, FailedStartIsReportedToTheCallerWithItsReason) {
  const StartOutcome r = Start_Program("/nonexistent/Ethernet_Update.exe", "", false);
  EXPECT_EQ(r.result, StartResult::NotStarted);
  EXPECT_FALSE(r.reason.empty());
  test::TempDir dir;
  test::write_text(dir / "not_executable", "#!/bin/sh\n");
  EXPECT_EQ(Start_Program((dir / "not_executable").string(), "", false).result, StartResult::NotStarted);
}

TEST(StartProgram, GivesUpAfterTheLimitAndLeavesItRunning) {
  EXPECT_EQ(Start_Program("/bin/sleep", "1", false, {}, 100ms).result, StartResult::TimedOut);
}

TEST(StartProgram, ParameterIsNeverInterpretedByAShell) {
  test::TempDir dir;
  const auto marker = dir / "marker";
  // Through a shell this would create the marker file.
  EXPECT_EQ(Start_Program("/bin/echo", "x; touch " + marker.string(), true).result, StartResult::Ended);
  EXPECT_FALSE(std::filesystem::exists(marker));
}
