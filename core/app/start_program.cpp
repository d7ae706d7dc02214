/*
 * Starts a program through the platform layer and polls it until it ends or the limit passes. On a
 * timeout the outcome carries the RunningProgram itself, so the caller can go on waiting with the
 * same object or drop it and leave the program running.
 */
#include "core/app/start_program.h"

#include <thread>

#include "core/platform/platform.h"

namespace cf {

StartOutcome start_and_wait(const std::string& program, const std::string& parameter, bool hidden,
                            const std::filesystem::path& working_folder, std::chrono::milliseconds limit,
                            const ProgramStarted& started_hook) {
  const platform::Started started = platform::start_program(program, parameter, hidden, working_folder);
  if (started.id < 0) {
    StartOutcome out;
    out.reason = started.reason;
    return out;
  }
  // wait calls shared_from_this, which needs the object to be owned by a shared_ptr already.
  auto running = std::make_shared<RunningProgram>(started.id);
  if (started_hook) started_hook(running->process_id());
  return running->wait(limit);
}

StartOutcome RunningProgram::wait(std::chrono::milliseconds limit) {
  StartOutcome out;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Polling comes before the limit check, so a limit of 0 still reports a program that has
    // already ended.
    if (const auto ended = platform::poll_program(id_)) {
      ended_ = true;
      out.result = StartResult::Ended;
      out.exit_code = ended->exit_code;
      out.signal = ended->signal;
      return out;
    }
    if (std::chrono::steady_clock::now() - start >= limit) {
      out.result = StartResult::TimedOut;
      out.running = shared_from_this();
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::int64_t RunningProgram::process_id() const { return platform::program_process_id(id_); }

RunningProgram::~RunningProgram() {
  // Nobody waits any longer; the system's record of it is still collected when it ends.
  if (!ended_) platform::release_program(id_);
}

}  // namespace cf
