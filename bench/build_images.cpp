// The command line's `build` of a configuration with the eight largest real devices
// bound, against copying that configuration's files (what `cp -a` does).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "bench/bench_main.h"
#include "bench/eight_largest.h"
#include "cli/commands.h"
#include "core/base/text_util.h"

namespace fs = std::filesystem;

namespace {

using Setup = cf::bench::EightLargestFolder;
using cf::bench::eight_largest_folder;

void BM_CopyConfiguration(benchmark::State& state) {
  Setup& s = eight_largest_folder();
  const fs::path copy = s.dir / "copy";
  for (auto _ : state) {
    // This copy does not overwrite, so the target has to be gone before each pass; the removal
    // below is kept out of the measured time.
    fs::copy(s.configuration, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    state.PauseTiming();
    fs::remove_all(copy);
    state.ResumeTiming();
  }
}

void BM_CliBuild(benchmark::State& state) {
  Setup& s = eight_largest_folder();
  const std::vector<std::string> args{"--program-dir", cf::path_utf8(s.dir), "build", "Bench"};
  for (auto _ : state) {
    std::ostringstream out, err;
    // The command runs inside this process, so the time holds the build itself and no program
    // start.
    if (cf::run_cli(args, out, err) != 0) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(out.str());
  }
}

BENCHMARK(BM_CopyConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliBuild)->Unit(benchmark::kMillisecond);

// The comma expression exists for its side effect: initialising the constant registers the pair
// before main runs. The names must match the benchmark functions exactly, or no ratio is printed.
const bool registered = (cf::bench::report_ratios({{"BM_CliBuild", "BM_CopyConfiguration"}}), true);

}  // namespace
