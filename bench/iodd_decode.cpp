// Decoding the real device descriptions against a raw parse of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include <pugixml.hpp>

#include "app/file_util.h"
#include "bench_main.h"
#include "iodd/iodd_model.h"

namespace fs = std::filesystem;

namespace {

const std::vector<fs::path>& files() {
  static const std::vector<fs::path> list = [] {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(fs::path(CF_TEST_IODD_DIR)))
      if (e.path().extension() == ".xml") v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
  }();
  return list;
}

void BM_RawParse(benchmark::State& state) {
  std::vector<std::string> bytes;
  for (const fs::path& f : files()) {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    if (cf::read_whole_file(f, data, size)) bytes.emplace_back(data.get(), size);
  }
  for (auto _ : state) {
    for (const std::string& b : bytes) {
      pugi::xml_document doc;
      benchmark::DoNotOptimize(doc.load_buffer(b.data(), b.size()));
    }
  }
}

void decode_all(benchmark::State& state, bool simple) {
  const fs::path standard = fs::path(CF_DATA_DIR) / "IOLink_StaDef";
  for (auto _ : state) {
    for (const fs::path& f : files()) {
      cf::TIODD iodd;
      iodd.StandardDef_Path = standard;
      benchmark::DoNotOptimize(iodd.Decode_IODD(f, simple));
    }
  }
}

void BM_SimpleDecode(benchmark::State& state) { decode_all(state, true); }
void BM_FullDecode(benchmark::State& state) { decode_all(state, false); }

BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond);

const bool registered =
    (cf::bench::report_ratios({{"BM_SimpleDecode", "BM_RawParse"}, {"BM_FullDecode", "BM_RawParse"}}), true);

}  // namespace
