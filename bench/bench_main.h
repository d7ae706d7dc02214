#pragma once
// Benchmarks report their speed as a ratio against a baseline measured in the same run.
#include <string>
#include <utility>
#include <vector>

namespace cf::bench {

// Ratios printed after the run: {name, baseline benchmark name}.
void report_ratios(std::vector<std::pair<std::string, std::string>> pairs);

}  // namespace cf::bench
