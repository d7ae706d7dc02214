// Opening a configuration with eight bound real devices against decoding those eight files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "app/configurations.h"
#include "bench_main.h"
#include "channels/channel_set.h"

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
    paths.ensure_folders();
    for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IOLink_StaDef"))
      fs::copy_file(e.path(), paths.iolink_stadef() / e.path().filename());
    std::vector<fs::path> corpus;
    for (const auto& e : fs::directory_iterator(fs::path(CF_TEST_IODD_DIR)))
      if (e.path().extension() == ".xml") corpus.push_back(e.path());
    // The eight largest descriptions: the realistic worst case of a full gateway.
    std::sort(corpus.begin(), corpus.end(),
              [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
    corpus.resize(8);
    cf::create_configuration(paths, "Bench");
    conf = paths.configuration_folder("Bench");
    cf::ChannelSet set(paths, conf);
    set.open();
    for (int c = 0; c < 8; ++c) {
      fs::copy_file(corpus[static_cast<std::size_t>(c)],
                    paths.iodd_catalog() / corpus[static_cast<std::size_t>(c)].filename());
      set.bind(c, corpus[static_cast<std::size_t>(c)].filename().string());
      set.Channels[static_cast<std::size_t>(c)].Pin4Mode = "IO-Link";
      files.push_back(conf / "IODD" / corpus[static_cast<std::size_t>(c)].filename());
    }
    set.fill_names();
    set.Save_Configuration();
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
