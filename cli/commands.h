#pragma once
// The command-line front end: one sub-command per user action, on the same core as the GUI.
#include <ostream>
#include <string>
#include <vector>

namespace cf {

// Runs the command line given without the program name. Exit status: 0 success,
// 1 refused (the message is printed on `err`), 2 wrong usage.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cf
