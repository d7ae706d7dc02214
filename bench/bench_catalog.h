#pragma once
// A catalog of device descriptions made from the real ones for the listing benchmarks
// (1,000 by default; CF52816_BENCH_CATALOG_FILES=10000 for a plant's library, about
// 900 MB in a temporary folder, removed after), and the command line's listing of it.
#include <benchmark/benchmark.h>
#include <stdexcept>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/app/app_paths.h"
#include "core/base/file_util.h"
#include "core/base/text_util.h"

namespace cf::bench {

namespace fs = std::filesystem;

inline std::string read_all(const fs::path& f) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  if (!cf::read_whole_file(f, bytes, size)) return {};
  return std::string(bytes.get(), size);
}

struct Catalog {
  fs::path dir = fs::temp_directory_path() / ("cf52816_bench_catalog_" + std::to_string(std::random_device{}()));
  cf::AppPaths paths{dir};

  Catalog() {
    fs::create_directories(dir);
    paths.ensure_folders();
    for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IOLink_StaDef"))
      fs::copy_file(e.path(), paths.iolink_stadef() / e.path().filename());
    std::vector<fs::path> real;
    for (const auto& e : fs::directory_iterator(fs::path(CF_TEST_IODD_DIR)))
      if (e.path().extension() == ".xml") real.push_back(e.path());
    std::sort(real.begin(), real.end());
    std::vector<std::string> texts;
    for (const fs::path& f : real) texts.push_back(read_all(f));
    const char* wanted = std::getenv("CF52816_BENCH_CATALOG_FILES");
    const int count = wanted ? std::max(1, std::atoi(wanted)) : 1000;
    for (int i = 0; i < count; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) % real.size();
      // A device of its own: the device id made distinct, as a vendor's library has.
      std::string text = texts[k];
      const std::size_t id = text.find("deviceId=\"");
      if (id != std::string::npos) {
        const std::size_t start = id + 10, end = text.find('"', start);
        text.replace(start, end - start, std::to_string(100000 + i));
      }
      const fs::path file = paths.iodd_catalog() / (std::to_string(i) + "-" + real[k].filename().string());
      if (const cf::Failure failed = cf::replace_file(file, text)) throw std::runtime_error(*failed);
      // Collected over the years: none written just now.
      fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    }
  }
  ~Catalog() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

inline Catalog& catalog() {
  static Catalog c;
  return c;
}

inline void remove_index() {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path f = catalog().paths.catalog_index();
    fs::remove(f += suffix, ec);
  }
}

inline void cli_list(benchmark::State& state, bool cold) {
  const std::vector<std::string> args{"--program-dir", cf::path_utf8(catalog().dir), "catalog", "list"};
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      remove_index();
      state.ResumeTiming();
    }
    std::ostringstream out, err;
    if (cf::run_cli(args, out, err) != 0 || !err.str().empty()) state.SkipWithError("catalog list failed");
    benchmark::DoNotOptimize(out.str());
  }
}

}  // namespace cf::bench
