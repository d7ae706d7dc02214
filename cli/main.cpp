/*
 * Switches the console to UTF-8, converts the arguments and returns run_cli's exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/platform/platform.h"

int main(int argc, char** argv) {
  cf::platform::use_utf8_console();
  return cf::run_cli(cf::platform::utf8_arguments(argc, argv), std::cout, std::cerr);
}
