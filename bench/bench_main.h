#pragma once
// Benchmarks report their speed as a ratio against a baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cf::bench {

// Ratios printed after the run: {name, baseline benchmark name}.
void report_ratios(std::vector<std::pair<std::string, std::string>> pairs);

// The floor of any decode from a file: reading each file and parsing it raw, in place.
void read_and_parse_raw(benchmark::State& state, const std::vector<std::filesystem::path>& files);

}  // namespace cf::bench
