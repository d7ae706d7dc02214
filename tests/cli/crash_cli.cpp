// The command-line program with a kill injected at one write step: the first argument
// is the step number (counted from 1) at which the process stops dead, as if killed, or
// "after=NAME": once a file named NAME has been put in place. Exits 99 when it was
// stopped there; otherwise as the real program.
// CF52816_TEST_FOLDER_SWAP=renames makes it replace the bank folder as on Windows.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/base/file_util.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string where = argv[1];
  const int stop_at = where.starts_with("after=") ? 0 : std::atoi(argv[1]);
  const std::string after = where.starts_with("after=") ? where.substr(6) : std::string();
  if (const char* swap = std::getenv("CF52816_TEST_FOLDER_SWAP"))
    cf::folder_swap() = std::string(swap) == "renames" ? cf::FolderSwap::Renames : cf::FolderSwap::Exchange;
  int steps = 0;
  cf::write_step_hook() = [&](cf::WriteStep step, const std::filesystem::path& path) {
    if (++steps == stop_at) std::_Exit(99);  // no clean-up, no destructors: a kill
    if (!after.empty() && step == cf::WriteStep::Renamed && path.filename() == after) std::_Exit(99);
    return true;
  };
  const std::vector<std::string> args(argv + 2, argv + argc);
  return cf::run_cli(args, std::cout, std::cerr);
}
