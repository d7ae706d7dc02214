#pragma once
// Starts an external program directly (no shell) and waits for it to end.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace cf {

enum class StartResult { NotStarted, Ended, TimedOut };

class RunningProgram;

struct StartOutcome {
  StartResult result = StartResult::NotStarted;
  std::string reason;  // why it did not start, in the system's words
  int exit_code = 0;   // Ended: the program's exit status
  int signal = 0;      // Ended: the signal that stopped it, or 0
  // TimedOut: the program still running, to be waited for further.
  std::shared_ptr<RunningProgram> running;

  bool failed() const { return result == StartResult::Ended && (exit_code != 0 || signal != 0); }
};

inline constexpr std::chrono::milliseconds kProgramWaitLimit{150000};

// A program that was started and has not been seen to end. Left alone, it is still
// collected when it ends.
class RunningProgram : public std::enable_shared_from_this<RunningProgram> {
 public:
  explicit RunningProgram(std::intptr_t id) : id_(id) {}
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  // Waits up to `limit` more: Ended with its status, or TimedOut (this same program).
  StartOutcome wait(std::chrono::milliseconds limit);
  // The system's process id.
  std::int64_t process_id() const;

 private:
  std::intptr_t id_;
  bool ended_ = false;
};

// `parameter`, when not empty, is passed as one argument, never interpreted.
// `hidden` asks for no window where the platform has that notion. `working_folder`,
// when not empty, is the program's working folder. The caller is blocked until the
// program ends or `limit` passes; a program still running then is left running.
// `started`, when given, hears the process id as soon as the program runs.
using ProgramStarted = std::function<void(std::int64_t process_id)>;
StartOutcome start_and_wait(const std::string& program, const std::string& parameter, bool hidden,
                            const std::filesystem::path& working_folder = {},
                            std::chrono::milliseconds limit = kProgramWaitLimit, const ProgramStarted& started = {});

}  // namespace cf
