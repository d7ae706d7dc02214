#include "app/start_program.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace cf;
using namespace std::chrono_literals;

TEST(StartProgram, WaitsForTheProgramToEnd) { EXPECT_EQ(Start_Program("/bin/true", "", false), StartResult::Ended); }

TEST(StartProgram, FailedStartIsReportedToTheCallerOnly) {
  EXPECT_EQ(Start_Program("/nonexistent/Ethernet_Update.exe", "", false), StartResult::NotStarted);
}

TEST(StartProgram, GivesUpAfterTheLimitAndLeavesItRunning) {
  EXPECT_EQ(Start_Program("/bin/sleep", "1", false, 100ms), StartResult::TimedOut);
}

TEST(StartProgram, ParameterIsNeverInterpretedByAShell) {
  test::TempDir dir;
  const auto marker = dir / "marker";
  // Through a shell this would create the marker file.
  EXPECT_EQ(Start_Program("/bin/echo", "x; touch " + marker.string(), true), StartResult::Ended);
  EXPECT_FALSE(std::filesystem::exists(marker));
}
