// The peak memory of the command line's `bind` of a description with 100k variables,
// against the size of that description: the program as the user runs it, one process a
// bind, its peak resident size as the system counts it.
#include <benchmark/benchmark.h>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generated_description.h"
#include "core/app/app_paths.h"
#include "core/base/file_util.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct BigFolder {
  fs::path dir = fs::temp_directory_path() / ("cf52816_bench_bind_" + std::to_string(std::random_device{}()));
  cf::AppPaths paths{dir};
  std::size_t description_bytes = 0;

  BigFolder() {
    fs::create_directories(dir);
    paths.ensure_folders();
    for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IOLink_StaDef"))
      fs::copy_file(e.path(), paths.iolink_stadef() / e.path().filename());
    const std::string text = cf::bench::generated_description(100000);
    description_bytes = text.size();
    if (const cf::Failure failed = cf::replace_file(paths.iodd_catalog() / "Big-100k-IODD1.1.xml", text))
      throw std::runtime_error(*failed);
  }
  ~BigFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Runs the command line with `args`; its peak resident size in bytes, or -1.
long peak_of(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = CF_CLI;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The allocator as the user's program has it: not tuned as the benchmarks tune their own.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss * 1024L;
}

void BM_BindOf100kVariables(benchmark::State& state) {
  static BigFolder folder;
  const std::string dir = folder.dir.string();
  long peak = 0;
  for (auto _ : state) {
    // A bind into a new configuration each time, as the first bind of a device is.
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(folder.paths.projects() / "Big", ec);
    if (peak_of({"--program-dir", dir, "new", "Big"}) < 0) state.SkipWithError("new failed");
    state.ResumeTiming();
    peak = peak_of({"--program-dir", dir, "bind", "Big", "1", "Big-100k-IODD1.1.xml"});
    if (peak < 0) state.SkipWithError("bind failed");
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["file_MB"] = static_cast<double>(folder.description_bytes) / 1e6;
  state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(folder.description_bytes);
}

BENCHMARK(BM_BindOf100kVariables)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
