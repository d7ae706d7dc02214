// Opening a configuration with eight bound real devices against decoding those eight files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "bench/bench_main.h"
#include "bench/eight_largest.h"
#include "core/channels/channel_set.h"

namespace fs = std::filesystem;

namespace {

struct Setup {
  fs::path dir;
  cf::AppPaths paths{fs::path()};
  fs::path conf;
  std::vector<fs::path> files;

  Setup() {
    dir = fs::temp_directory_path() / ("cf52816_bench_" + std::to_string(std::random_device{}()));
    paths = cf::AppPaths(dir);
    fs::create_directories(dir);
    files = cf::bench::bind_eight_largest(paths, "Bench");
    conf = paths.configuration_folder("Bench");
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_FullDecodeOfTheEight(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state)
    for (const fs::path& f : s.files) {
      cf::TIODD iodd;
      iodd.StandardDef_Path = s.paths.iolink_stadef();
      benchmark::DoNotOptimize(iodd.Decode_IODD(f, false));
    }
}

void BM_ChannelsLoad(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    cf::ChannelSet set(s.paths, s.conf);
    benchmark::DoNotOptimize(set.open());
  }
}

BENCHMARK(BM_FullDecodeOfTheEight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelsLoad)->Unit(benchmark::kMillisecond);

const bool registered = (cf::bench::report_ratios({{"BM_ChannelsLoad", "BM_FullDecodeOfTheEight"}}), true);

}  // namespace
