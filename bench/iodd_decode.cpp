// Decoding the real device descriptions against a raw parse of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include <pugixml.hpp>

#include "bench/bench_main.h"
#include "bench/generated_description.h"
#include "core/base/file_util.h"
#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"

namespace fs = std::filesystem;

namespace {

const std::vector<fs::path>& files() {
  static const std::vector<fs::path> list = [] {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(fs::path(CF_TEST_IODD_DIR)))
      if (e.path().extension() == ".xml") v.push_back(e.path());
    // Directory order is unspecified; sorting gives every run the same sequence of files.
    std::sort(v.begin(), v.end());
    return v;
  }();
  return list;
}

void BM_RawParse(benchmark::State& state) {
  // Read once before the timed loop, so this baseline measures parsing alone, without file access.
  std::vector<std::string> bytes;
  for (const fs::path& f : files())
    if (auto b = cf::file_bytes(f)) bytes.push_back(std::move(*b));
  for (auto _ : state) {
    for (const std::string& b : bytes) {
      pugi::xml_document doc;
      // Unlike the in-place parse, load_buffer works on its own copy, so the same bytes can be
      // parsed again in the next pass.
      benchmark::DoNotOptimize(doc.load_buffer(b.data(), b.size()));
    }
  }
}

void BM_ReadAndRawParse(benchmark::State& state) { cf::bench::read_and_parse_raw(state, files()); }

// `language`: the user's language for device texts ("de": the German block of the 8 that
// have one is read too).
void decode_all(benchmark::State& state, bool simple, const char* language = "") {
  // The language is a setting shared by the whole process, not a property of one decode. It is put
  // back to the empty one after the loop, or the benchmarks that run later would decode with this
  // one.
  cf::set_shown_device_language(language);
  const fs::path standard = fs::path(CF_DATA_DIR) / "IOLink_StaDef";
  for (auto _ : state) {
    for (const fs::path& f : files()) {
      cf::Iodd iodd;
      iodd.standard_definitions = standard;
      benchmark::DoNotOptimize(iodd.read_description(f, simple));
    }
  }
  cf::set_shown_device_language("");
}

// Both decode 100k variables per iteration: ten descriptions of 10k, or one of 100k.
// Their ratio is the cost per variable of the big one against the small one.
void decode_generated(benchmark::State& state, int variables, int times) {
  // Generated outside the loop, since building the text for 100,000 variables would otherwise be
  // counted as decoding.
  const std::string text = cf::bench::generated_description(variables);
  const fs::path standard = fs::path(CF_DATA_DIR) / "IOLink_StaDef";
  for (auto _ : state) {
    for (int k = 0; k < times; ++k) {
      cf::Iodd iodd;
      iodd.standard_definitions = standard;
      benchmark::DoNotOptimize(iodd.read_bytes(text, "generated.xml", false));
      // Asking every variable for its bit length brings the data type it refers to into the
      // measurement. Each generated variable has a type of its own, so a slow search by id would
      // show here.
      for (const auto& v : iodd.ProfileBody.DeviceFunction.VariableCollection.variables)
        benchmark::DoNotOptimize(v->bit_length_text(iodd, false));
    }
  }
}

// If the cost grows in step with the variables, the ratio of these two stays near 1. If it grew
// with their square, it would be near 10: 100,000 squared is ten times ten squares of 10,000.
void BM_Decode10kVariablesTenTimes(benchmark::State& state) { decode_generated(state, 10000, 10); }
void BM_Decode100kVariables(benchmark::State& state) { decode_generated(state, 100000, 1); }

void BM_SimpleDecode(benchmark::State& state) { decode_all(state, true); }
void BM_FullDecode(benchmark::State& state) { decode_all(state, false); }
void BM_SimpleDecodeGerman(benchmark::State& state) { decode_all(state, true, "de"); }
void BM_FullDecodeGerman(benchmark::State& state) { decode_all(state, false, "de"); }

BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndRawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleDecodeGerman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeGerman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode10kVariablesTenTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode100kVariables)->Unit(benchmark::kMillisecond);

// One benchmark may stand in several pairs: the simple decode is compared with the parse alone and
// also with reading plus parsing.
const bool registered = (cf::bench::report_ratios({{"BM_SimpleDecode", "BM_RawParse"},
                                                   {"BM_FullDecode", "BM_RawParse"},
                                                   {"BM_ReadAndRawParse", "BM_RawParse"},
                                                   {"BM_SimpleDecode", "BM_ReadAndRawParse"},
                                                   {"BM_SimpleDecodeGerman", "BM_RawParse"},
                                                   {"BM_FullDecodeGerman", "BM_RawParse"},
                                                   {"BM_Decode100kVariables", "BM_Decode10kVariablesTenTimes"}}),
                         true);

}  // namespace
