#pragma once
// The command line's commands, one entry each: --help, the examples and the dispatch
// all walk this table, so a command cannot be half added.
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cf {

struct Context;

// Every value any command takes; each command's options fill the ones it needs.
struct CommandArgs {
  std::string name, port, catalog_file, mode, address, file, second_file, standard_dir, output, side, item;
  std::vector<std::string> assignments;
  std::string update_option = "all", format = "csv", byte_order = "high-first", separator = ",";
  bool no_read_back = false, json = false, overwrite = false, show_secrets = false;
};

struct Command {
  const char* path;     // "build", or "catalog add" under its group
  const char* summary;  // the line of --help
  const char* example;  // shown under the command's own --help; none for a group
  void (*options)(CLI::App& app, CommandArgs& args);
  int (*run)(Context& context, const CommandArgs& args);  // none for a group
};

const std::vector<Command>& commands();

}  // namespace cf
