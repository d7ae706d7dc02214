// Listing a catalog of 1000 device descriptions against reading each file and parsing
// it raw with pugixml (the baseline reads the files too).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>

#include <pugixml.hpp>

#include "bench/bench_main.h"
#include "cli/commands.h"
#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/iodd/catalog.h"

namespace fs = std::filesystem;

namespace {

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
    for (int i = 0; i < 1000; ++i) {
      const fs::path& from = real[static_cast<std::size_t>(i) % real.size()];
      fs::copy_file(from, paths.iodd_catalog() / (std::to_string(i) + "-" + from.filename().string()));
    }
  }
  ~Catalog() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Catalog& catalog() {
  static Catalog c;
  return c;
}

void BM_ReadAndParseRaw(benchmark::State& state) {
  const std::vector<fs::path> files = cf::catalog_files(catalog().paths);
  for (auto _ : state) {
    for (const fs::path& f : files) {
      std::unique_ptr<char[]> bytes;
      std::size_t size = 0;
      if (!cf::read_whole_file(f, bytes, size)) state.SkipWithError("unreadable");
      pugi::xml_document doc;
      benchmark::DoNotOptimize(doc.load_buffer_inplace(bytes.get(), size));
    }
  }
}

void BM_CatalogList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cf::list_catalog(catalog().paths));
}

// The command line's `catalog list`: file, vendor, device, revision and pictures.
void BM_CliCatalogList(benchmark::State& state) {
  const std::vector<std::string> args{"--program-dir", cf::path_utf8(catalog().dir), "catalog", "list"};
  for (auto _ : state) {
    std::ostringstream out, err;
    if (cf::run_cli(args, out, err) != 0) state.SkipWithError("catalog list failed");
    benchmark::DoNotOptimize(out.str());
  }
}

BENCHMARK(BM_ReadAndParseRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCatalogList)->Unit(benchmark::kMillisecond);

const bool registered =
    (cf::bench::report_ratios({{"BM_CatalogList", "BM_ReadAndParseRaw"}, {"BM_CliCatalogList", "BM_ReadAndParseRaw"}}),
     true);

}  // namespace
