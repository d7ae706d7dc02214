#pragma once
// serve, monitor and write: the configuration over Modbus TCP, as a virtual gateway and
// as a live view of a gateway (real or virtual).
#include <CLI/CLI.hpp>

#include "cli/command_table.h"

namespace cf {

struct Context;

void serve_options(CLI::App& app, CommandArgs& a);
int cmd_serve(Context& c, const CommandArgs& a);
void monitor_options(CLI::App& app, CommandArgs& a);
int cmd_monitor(Context& c, const CommandArgs& a);
void write_options(CLI::App& app, CommandArgs& a);
int cmd_write(Context& c, const CommandArgs& a);

}  // namespace cf
