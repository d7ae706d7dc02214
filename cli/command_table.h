#pragma once
// The command line's commands, one entry each: --help, the examples and the dispatch
// all walk this table, so a command cannot be half added.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace cf {

struct Context;

// Every value any command takes; each command's options fill the ones it needs.
struct CommandArgs {
  std::string name, port, catalog_file, mode, address, file, second_file, standard_dir, output, side, item, search,
      value;
  std::vector<std::string> assignments, values;
  std::string listen = "127.0.0.1";
  int modbus_port = -1, idle_seconds = 60, interval_ms = 500, timeout_ms = 1000;
  bool once = false, yes = false;
  std::string update_option = "all", format = "csv", byte_order = "high-first", separator = ",",
              device_language = "program";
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

// The options most commands share: the configuration's NAME, and its PORT after it.
void name_option(CLI::App& app, CommandArgs& a);
void port_options(CLI::App& app, CommandArgs& a);

// The command line as it parses: the program's own options and one sub-command per
// entry of the table. The build writes the manual page and the completion from it too.
struct CliApp {
  CLI::App app{"CF52816 configurator - command line", "cf52816-cli"};
  CommandArgs args;
  std::string program_dir, language;
  std::vector<std::pair<CLI::App*, const Command*>> subcommands;
};
std::unique_ptr<CliApp> make_cli_app();

}  // namespace cf
