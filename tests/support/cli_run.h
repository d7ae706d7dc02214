#pragma once
// The command line run in this process: its exit status and what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace cf::test {

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

inline CliRun cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = run_cli(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace cf::test
