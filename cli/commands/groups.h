#pragma once
// The commands of each group, as the command table names them: one file of cli/commands/
// a group.
#include <filesystem>
#include <string>

#include "cli/command_table.h"

namespace cf {

struct BuildResult;
class ChannelSet;
struct Context;

// configuration.cpp
int cmd_new(Context& c, const CommandArgs& a);
int cmd_list(Context& c, const CommandArgs& a);

// communication.cpp
int cmd_show(Context& c, const CommandArgs& a);
int cmd_set(Context& c, const CommandArgs& a);
// What set takes, for its help and for a name it does not know.
std::string settable_elements();

// channels.cpp
int cmd_bind(Context& c, const CommandArgs& a);
int cmd_unbind(Context& c, const CommandArgs& a);
int cmd_pd(Context& c, const CommandArgs& a);
int cmd_var(Context& c, const CommandArgs& a);
int cmd_event(Context& c, const CommandArgs& a);
int cmd_pin(Context& c, const CommandArgs& a);
int cmd_mode(Context& c, const CommandArgs& a);
int cmd_variant(Context& c, const CommandArgs& a);
int cmd_place(Context& c, const CommandArgs& a);
int cmd_check(Context& c, const CommandArgs& a);
int cmd_map(Context& c, const CommandArgs& a);
// What the mapping commands address on one port, as text and as JSON.
void show_port(Context& c, const ChannelSet& set, int ch);
void show_port_json(Context& c, const std::string& name, const ChannelSet& set, int ch);

// images.cpp
int cmd_build(Context& c, const CommandArgs& a);
int cmd_inspect(Context& c, const CommandArgs& a);
int cmd_diff(Context& c, const CommandArgs& a);
// The built images' files and sizes.
void print_built(Context& c, const std::filesystem::path& folder, const BuildResult& b);

// update.cpp
int cmd_ping(Context& c, const CommandArgs& a);
int cmd_update(Context& c, const CommandArgs& a);

// export.cpp
int cmd_export(Context& c, const CommandArgs& a);

// catalog.cpp
int cmd_catalog_list(Context& c, const CommandArgs& a);
int cmd_catalog_add(Context& c, const CommandArgs& a);
int cmd_iodd(Context& c, const CommandArgs& a);

// language.cpp
int cmd_lang_export(Context& c, const CommandArgs& a);
int cmd_lang_list(Context& c, const CommandArgs& a);

// live.cpp: serve, monitor and write, the configuration over Modbus TCP.
void serve_options(CLI::App& app, CommandArgs& a);
int cmd_serve(Context& c, const CommandArgs& a);
void monitor_options(CLI::App& app, CommandArgs& a);
int cmd_monitor(Context& c, const CommandArgs& a);
void write_options(CLI::App& app, CommandArgs& a);
int cmd_write(Context& c, const CommandArgs& a);

}  // namespace cf
