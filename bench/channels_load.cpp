// Opening a configuration with eight bound real devices against decoding those eight files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "bench/bench_main.h"
#include "bench/eight_largest.h"
#include "core/channels/channel_set.h"

namespace fs = std::filesystem;

namespace {

using Setup = cf::bench::EightLargestFolder;
using cf::bench::eight_largest_folder;

void BM_FullDecodeOfTheEight(benchmark::State& state) {
  Setup& s = eight_largest_folder();
  for (auto _ : state)
    for (const fs::path& f : s.files) {
      // A new object for each file, so nothing decoded from one description is there for the next.
      // The folder of standard definitions is set before reading.
      cf::Iodd iodd;
      iodd.standard_definitions = s.paths.iolink_stadef();
      benchmark::DoNotOptimize(iodd.read_description(f, false));
    }
}

void BM_ChannelsLoad(benchmark::State& state) {
  Setup& s = eight_largest_folder();
  for (auto _ : state) {
    // Built anew in every pass, so the time covers constructing, opening and destroying the set,
    // and no pass finds the channels already open.
    cf::ChannelSet set(s.paths, s.configuration);
    benchmark::DoNotOptimize(set.open());
  }
}

BENCHMARK(BM_FullDecodeOfTheEight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelsLoad)->Unit(benchmark::kMillisecond);

const bool registered = (cf::bench::report_ratios({{"BM_ChannelsLoad", "BM_FullDecodeOfTheEight"}}), true);

}  // namespace
