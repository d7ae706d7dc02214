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
      return {StartResult::NotStarted, std::strerror(e)};
  }
  pid_t pid = 0;
  if (const int e = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ); e != 0)
    return {StartResult::NotStarted, std::strerror(e)};

  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) return {StartResult::Ended, {}};
    if (std::chrono::steady_clock::now() - start >= limit) {
      // Left running; someone still collects it when it ends.
      std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
      return {StartResult::TimedOut, {}};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace cf
