#include "core/app/start_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace cf {

namespace {

StartOutcome not_started(int error) {
  StartOutcome out;
  out.reason = std::strerror(error);
  return out;
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

StartOutcome Start_Program(const std::string& program, const std::string& parameter, bool /*hidden*/,
                           const std::filesystem::path& working_folder, std::chrono::milliseconds limit) {
  std::vector<char*> argv;
  std::string arg0 = program;
  std::string arg1 = parameter;
  argv.push_back(arg0.data());
  if (!arg1.empty()) argv.push_back(arg1.data());
  argv.push_back(nullptr);

  FileActions actions;
  if (!working_folder.empty()) {
    if (const int e = posix_spawn_file_actions_addchdir_np(actions.get(), working_folder.c_str()); e != 0)
      return not_started(e);
  }
  pid_t pid = 0;
  if (const int e = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ); e != 0)
    return not_started(e);
  auto running = std::make_shared<RunningProgram>(pid);
  running->self_ = running;
  return running->wait(limit);
}

StartOutcome RunningProgram::wait(std::chrono::milliseconds limit) {
  StartOutcome out;
  const auto start = std::chrono::steady_clock::now();
  const auto pid = static_cast<pid_t>(id_);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) {
      ended_ = true;
      out.result = StartResult::Ended;
      if (r == pid && WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
      if (r == pid && WIFSIGNALED(status)) out.signal = WTERMSIG(status);
      return out;
    }
    if (std::chrono::steady_clock::now() - start >= limit) {
      out.result = StartResult::TimedOut;
      out.running = self_.lock();
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

RunningProgram::~RunningProgram() {
  // Nobody waits any longer; someone still collects it when it ends.
  if (!ended_) std::thread([pid = static_cast<pid_t>(id_)] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace cf
