#pragma once
// Starts an external program directly (no shell) and waits for it to end.
#include <chrono>
#include <filesystem>
#include <string>

namespace cf {

enum class StartResult { NotStarted, Ended, TimedOut };

struct StartOutcome {
  StartResult result = StartResult::NotStarted;
  std::string reason;  // why it did not start, in the system's words
};

inline constexpr std::chrono::milliseconds kProgramWaitLimit{150000};

// `parameter`, when not empty, is passed as one argument, never interpreted.
// `hidden` asks for no window where the platform has that notion. `working_folder`,
// when not empty, is the program's working folder. The caller is blocked until the
// program ends or `limit` passes; a program still running then is left running.
StartOutcome Start_Program(const std::string& program, const std::string& parameter, bool hidden,
                           const std::filesystem::path& working_folder = {},
                           std::chrono::milliseconds limit = kProgramWaitLimit);

}  // namespace cf
