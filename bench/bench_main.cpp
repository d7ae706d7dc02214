/*
 * Runs the benchmarks linked into the program and ends by printing the chosen ones as ratios of
 * their baselines. The benchmark files hand over their name pairs through report_ratios while
 * statics are initialised, so the list is filled before main starts. During the run the reporter
 * keeps a real time per benchmark name, and print_ratios divides those times once everything has
 * finished.
 */
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>

#include <pugixml.hpp>

#include "core/base/file_util.h"

namespace cf::bench {

void read_and_parse_raw(benchmark::State& state, const std::vector<std::filesystem::path>& files) {
  for (auto _ : state) {
    for (const std::filesystem::path& f : files) {
      std::unique_ptr<char[]> bytes;
      std::size_t size = 0;
      if (!read_whole_file(f, bytes, size)) state.SkipWithError("unreadable");
      // The parse works inside `bytes` and the document keeps pointing there, so `doc` is declared
      // after the buffer and destroyed before it.
      pugi::xml_document doc;
      benchmark::DoNotOptimize(doc.load_buffer_inplace(bytes.get(), size));
    }
  }
}

namespace {

// A static inside a function exists from its first call, which matters because other files'
// initialisers call in here before main, in no fixed order.
std::vector<std::pair<std::string, std::string>>& ratio_pairs() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

// Keeps the median (or the single run) of every benchmark besides printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      // A single run is kept only until a median arrives, which overwrites it. Times are in each
      // benchmark's own unit, so both halves of a pair must use the same one.
      if (r.run_type == Run::RT_Aggregate || !median_.count(name)) median_[name] = r.GetAdjustedRealTime();
    }
  }
  void print_ratios() const {
    std::cout << "\nRatios (median real time):\n";
    for (const auto& [name, base] : ratio_pairs()) {
      const auto n = median_.find(name);
      const auto b = median_.find(base);
      // A benchmark left out by a filter has no time here, and its ratio is skipped.
      if (n == median_.end() || b == median_.end() || b->second <= 0) continue;
      std::cout << "  " << name << " / " << base << " = " << n->second / b->second << '\n';
    }
  }

 private:
  std::map<std::string, double> median_;
};

}  // namespace

// Replaces the whole list, so a program passes all its pairs in one call.
void report_ratios(std::vector<std::pair<std::string, std::string>> pairs) { ratio_pairs() = std::move(pairs); }

}  // namespace cf::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  cf::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
