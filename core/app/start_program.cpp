#include "app/start_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace cf {

StartResult Start_Program(const std::string& program, const std::string& parameter, bool /*hidden*/,
                          std::chrono::milliseconds limit) {
  std::vector<char*> argv;
  std::string arg0 = program;
  std::string arg1 = parameter;
  argv.push_back(arg0.data());
  if (!arg1.empty()) argv.push_back(arg1.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return StartResult::NotStarted;

  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) return StartResult::Ended;
    if (std::chrono::steady_clock::now() - start >= limit) return StartResult::TimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace cf
