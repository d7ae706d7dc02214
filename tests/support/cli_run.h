#pragma once
// The command line run in this process: its exit status and what it printed.
#include <filesystem>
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

// The same with --program-dir `program` in front.
inline CliRun cli_in(const std::filesystem::path& program, std::vector<std::string> args) {
  args.insert(args.begin(), {"--program-dir", program.string()});
  return cli(args);
}

}  // namespace cf::test
