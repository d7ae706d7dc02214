// Listing a catalog of device descriptions made from the real ones (1,000 by default;
// CF52816_BENCH_CATALOG_FILES=10000 for a plant's library, about 900 MB in a temporary
// folder, removed after): warm (the index knows every file) against a stat of every
// file, cold (no index) against reading each file and parsing it raw with pugixml.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include <pugixml.hpp>

#include "bench/bench_catalog.h"
#include "bench/bench_main.h"
#include "cli/commands.h"
#include "core/base/file_util.h"
#include "core/base/text_util.h"
#include "core/iodd/catalog.h"

namespace fs = std::filesystem;

namespace {

using cf::bench::catalog;
using cf::bench::cli_list;

void BM_ReadAndParseRaw(benchmark::State& state) {
  cf::bench::read_and_parse_raw(state, cf::catalog_files(catalog().paths));
}

// What a warm listing cannot do without: read the folder and look at every file once,
// with the system's calls and none of the program's code.
void BM_StatEveryFile(benchmark::State& state) {
  const std::string folder = cf::path_utf8(catalog().paths.iodd_catalog());
  for (auto _ : state) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) state.SkipWithError("no folder");
    std::uint64_t sum = 0;
    while (const dirent* d = dir ? readdir(dir) : nullptr) {
      struct stat st {};
      if (d->d_name[0] != '.' && fstatat(dirfd(dir), d->d_name, &st, 0) == 0)
        sum += static_cast<std::uint64_t>(st.st_size) + static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    }
    if (dir) closedir(dir);
    benchmark::DoNotOptimize(sum);
  }
}

// The command line's `catalog list`: file, vendor, device, revision and pictures; warm,
// the index written by a listing before, and cold, without an index.
void BM_CliCatalogListWarm(benchmark::State& state) {
  cf::list_catalog(catalog().paths);
  cli_list(state, false);
}
void BM_CliCatalogListCold(benchmark::State& state) { cli_list(state, true); }

BENCHMARK(BM_ReadAndParseRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatEveryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCatalogListWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCatalogListCold)->Unit(benchmark::kMillisecond);

const bool registered = (cf::bench::report_ratios({{"BM_CliCatalogListWarm", "BM_StatEveryFile"},
                                                   {"BM_CliCatalogListCold", "BM_ReadAndParseRaw"}}),
                         true);

}  // namespace
