#include "commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/app_paths.h"
#include "app/configurations.h"
#include "app/settings.h"
#include "app/text_util.h"
#include "channels/channel_check.h"
#include "channels/channel_set.h"
#include "comm/comm_params.h"
#include "image/image_build.h"
#include "iodd/iodd_model.h"
#include "iodd_describe.h"
#include "lang/ui_texts.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

// What every command that works on the program folder needs.
struct Context {
  AppPaths paths;
  UiTexts texts;
  std::ostream& out;
  std::ostream& err;

  Context(const fs::path& program, std::ostream& o, std::ostream& e) : paths(program), out(o), err(e) {
    std::string language = read_settings(paths.settings_file()).language;
    texts.select_language(paths.language(), language);
  }

  int refuse(const Message& m) {
    err << texts.render(m) << '\n';
    return kRefused;
  }
};

constexpr int kProjectNotValid = 18;

// The folder of an existing configuration, or the refusal a step gives without one.
std::optional<fs::path> configuration(Context& c, const std::string& name) {
  ActiveProject project;
  activate_configuration(c.paths, project, name);
  if (!project.active()) {
    c.refuse(error_message(kProjectNotValid));
    return std::nullopt;
  }
  return project.folder;
}

// ParGen.xml as the editor shows it; nothing when it cannot be parsed (reported).
std::optional<CommParams> load_comm(Context& c, const fs::path& folder) {
  const fs::path file = AppPaths::par_gen_file(folder);
  const ParGenFile f = read_par_gen(file);
  if (f.status == ParGenFile::Status::Malformed) {
    c.refuse(malformed_file_message(file, f.reason));
    return std::nullopt;
  }
  return editor_values(f);
}

int cmd_show(Context& c, const std::string& name) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  const auto params = load_comm(c, *folder);
  if (!params) return kRefused;
  for (int i = 0; i < kCommCount; ++i)
    c.out << comm_element(static_cast<Comm>(i)) << '=' << params->values[static_cast<std::size_t>(i)] << '\n';
  return 0;
}

std::size_t characters(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

int cmd_set(Context& c, const std::string& name, const std::vector<std::string>& assignments) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  auto params = load_comm(c, *folder);
  if (!params) return kRefused;
  for (const std::string& a : assignments) {
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      c.err << "Expected ELEMENT=VALUE, got '" << a << "'\n";
      return kUsage;
    }
    const std::string element = a.substr(0, eq);
    std::string value = a.substr(eq + 1);
    const auto field = comm_from_element(element);
    if (!field) {
      c.err << "Unknown element '" << element << "' of ParGen.xml\n";
      return kRefused;
    }
    if (*field == Comm::Eth_Conn_DHCP_WiFi && value != "0") {
      c.err << "Eth_Conn_DHCP_WiFi is always 0: this gateway has no Wi-Fi DHCP\n";
      return kRefused;
    }
    if (comm_is_flag(*field) && value != "0" && value != "1") {
      c.err << element << " is a check box: give 1 or 0\n";
      return kRefused;
    }
    if (*field == Comm::IOLink_SelectDevice) {
      const int variant = device_variant_index(value);
      if (variant < 0) {
        c.err << "Unknown device variant '" << value << "'\n";
        return kRefused;
      }
      value = device_variants()[static_cast<std::size_t>(variant)];
    }
    const int max = comm_max_length(*field);
    if (max > 0 && characters(value) > static_cast<std::size_t>(max)) {
      c.err << element << " takes at most " << max << " characters\n";
      return kRefused;
    }
    (*params)[*field] = value;
  }
  if (const auto failure = Controllo_Dati(*params)) return c.refuse(*failure);
  const fs::path file = AppPaths::par_gen_file(*folder);
  std::string error;
  if (!write_par_gen(file, *params, &error)) return c.refuse(write_failed_message(file, error));
  return 0;
}

int cmd_iodd(const std::string& file, const fs::path& standard_definitions, std::ostream& out, std::ostream& err) {
  TIODD iodd;
  iodd.StandardDef_Path = standard_definitions;
  const DecodeResult r = iodd.Decode_IODD(utf8_path(file), false);
  if (r.status == DecodeResult::Status::Missing) {
    err << "No such file: " << file << '\n';
    return kRefused;
  }
  if (!r.ok()) {
    err << r.error << '\n';
    return kRefused;
  }
  describe_iodd(iodd, out);
  return 0;
}

// The channel editor's model opened on a configuration; nothing when it cannot be
// edited safely (reported).
std::unique_ptr<ChannelSet> open_channels(Context& c, const fs::path& folder) {
  auto set = std::make_unique<ChannelSet>(c.paths, folder);
  const std::vector<Message> problems = set->open();
  for (const Message& m : problems) c.err << c.texts.render(m) << '\n';
  // A channel file that cannot be read would be overwritten by an empty one.
  if (set->file_unreadable()) return nullptr;
  return set;
}

int port_index(Context& c, const ChannelSet& set, int port) {
  if (port < 1 || port > set.Num_Channels) {
    c.err << "PORT must be from 1 to " << set.Num_Channels << " for this device variant\n";
    return -1;
  }
  return port - 1;
}

// OK of the channel editor: check (warnings printed), fill the names, save.
int check_and_save(Context& c, ChannelSet& set, bool save) {
  const CheckResult check = Check_Configuration(set);
  for (const Message& m : check.messages) c.err << c.texts.render(m) << '\n';
  if (!check.passed) return kRefused;
  if (!save) return 0;
  set.fill_names();
  std::string error;
  if (!set.Save_Configuration(&error)) return c.refuse(write_failed_message(set.file(), error));
  return 0;
}

// Opens the channels of a configuration and runs `edit` on one port, then OK.
template <typename Edit>
int edit_port(Context& c, const std::string& name, int port, Edit&& edit) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  auto set = open_channels(c, *folder);
  if (!set) return kRefused;
  const int ch = port_index(c, *set, port);
  if (ch < 0) return kUsage;
  if (const int refused = edit(*set, ch)) return refused;
  return check_and_save(c, *set, true);
}

int cmd_bind(Context& c, const std::string& name, int port, const std::string& catalog_file) {
  return edit_port(c, name, port, [&](ChannelSet& set, int ch) {
    std::optional<Message> failure;
    switch (set.bind(ch, fs::path(catalog_file).filename().string(), &failure)) {
      case ChannelSet::BindResult::NotInCatalog:
        c.err << "No file " << catalog_file << " in the IODD catalog (" << c.paths.iodd_catalog().string() << ")\n";
        return kRefused;
      case ChannelSet::BindResult::Failed:
        return c.refuse(*failure);
      case ChannelSet::BindResult::Bound:
        break;
    }
    set.Channels[static_cast<std::size_t>(ch)].Pin4Mode = "IO-Link";
    return 0;
  });
}

int cmd_unbind(Context& c, const std::string& name, int port) {
  return edit_port(c, name, port, [](ChannelSet& set, int ch) {
    set.remove_device(ch);
    // A port without a device cannot stay an IO-Link port.
    TChannel_IOLink& channel = set.Channels[static_cast<std::size_t>(ch)];
    if (channel.Pin4Mode == "IO-Link") channel.Pin4Mode = "Disable";
    return 0;
  });
}

int cmd_mode(Context& c, const std::string& name, int port, const std::string& mode) {
  return edit_port(c, name, port, [&](ChannelSet& set, int ch) {
    set.Channels[static_cast<std::size_t>(ch)].Pin4Mode = mode;
    return 0;
  });
}

int cmd_check(Context& c, const std::string& name) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  auto set = open_channels(c, *folder);
  if (!set) return kRefused;
  return check_and_save(c, *set, false);
}

int cmd_build(Context& c, const std::string& name) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  const BuildResult built = build_images(c.paths, *folder);
  if (built.refusal) return c.refuse(*built.refusal);
  if (const auto failure = write_bank_files(*folder, built.images)) return c.refuse(*failure);
  c.out << "bin/bank1.bin: " << built.images.bank1.size() << " bytes, bin/bank2.bin: " << built.images.bank2.size()
        << " bytes\n";
  return 0;
}

int cmd_new(Context& c, const std::string& name) {
  c.paths.ensure_folders();
  if (const auto refusal = create_configuration(c.paths, name)) return c.refuse(*refusal);
  c.out << "Created configuration " << name << '\n';
  return 0;
}

int cmd_list(Context& c) {
  for (const std::string& name : list_configurations(c.paths)) c.out << name << '\n';
  return 0;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"CF52816 configurator - command line", "cf52816-cli"};
  app.require_subcommand(1);
  std::string program_dir;
  app.add_option("--program-dir", program_dir, "Program folder (default: the folder of this executable)");

  std::string name;
  CLI::App* new_cmd = app.add_subcommand("new", "Create a new configuration");
  new_cmd->add_option("NAME", name, "Configuration name")->required();
  CLI::App* list_cmd = app.add_subcommand("list", "List the configurations");
  CLI::App* show_cmd = app.add_subcommand("show", "Print the communication parameters as ELEMENT=VALUE lines");
  show_cmd->add_option("NAME", name, "Configuration name")->required();
  std::vector<std::string> assignments;
  CLI::App* set_cmd = app.add_subcommand("set", "Set communication parameters, validated like OK in the editor");
  set_cmd->add_option("NAME", name, "Configuration name")->required();
  set_cmd->add_option("ELEMENT=VALUE", assignments, "Values to set")->required();
  int port = 0;
  std::string catalog_file, mode;
  CLI::App* bind_cmd = app.add_subcommand(
      "bind", "Bind a catalog IODD to a port, as the channel editor does (mode IO-Link), check and save");
  bind_cmd->add_option("NAME", name, "Configuration name")->required();
  bind_cmd->add_option("PORT", port, "Port, from 1")->required();
  bind_cmd->add_option("CATALOG_FILE", catalog_file, "File name in IODD_Catalog")->required();
  CLI::App* unbind_cmd =
      app.add_subcommand("unbind", "Remove the device of a port (an IO-Link port becomes Disable), check and save");
  unbind_cmd->add_option("NAME", name, "Configuration name")->required();
  unbind_cmd->add_option("PORT", port, "Port, from 1")->required();
  CLI::App* mode_cmd = app.add_subcommand("mode", "Set the mode of a port, check and save");
  mode_cmd->add_option("NAME", name, "Configuration name")->required();
  mode_cmd->add_option("PORT", port, "Port, from 1")->required();
  mode_cmd->add_option("MODE", mode, "Disable, IO-Link, DIn or DOut")
      ->required()
      ->check(CLI::IsMember({"Disable", "IO-Link", "DIn", "DOut"}));
  CLI::App* check_cmd = app.add_subcommand("check", "Run the configuration check: warnings and the first error");
  check_cmd->add_option("NAME", name, "Configuration name")->required();
  CLI::App* build_cmd = app.add_subcommand("build", "Compile bin/bank1.bin and bin/bank2.bin");
  build_cmd->add_option("NAME", name, "Configuration name")->required();
  std::string iodd_file, standard_dir;
  CLI::App* iodd_cmd = app.add_subcommand("iodd", "Print a decoded IODD device description");
  iodd_cmd->add_option("FILE", iodd_file, "IODD file")->required();
  iodd_cmd->add_option("--standard-definitions", standard_dir,
                       "Folder of the IO-Link standard definitions (default: IOLink_StaDef of the program folder)");
  CLI::App* lang_cmd = app.add_subcommand("lang", "UI texts");
  lang_cmd->require_subcommand(1);
  CLI::App* lang_export = lang_cmd->add_subcommand("export", "Print the built-in texts as a .lng file");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    err << e.what() << '\n';
    for (const CLI::App* sub : app.get_subcommands()) err << sub->help();
    return kUsage;
  }

  if (*lang_export) {
    out << export_language_file();
    return 0;
  }

  const fs::path program = program_dir.empty() ? executable_folder() : utf8_path(program_dir);
  if (*iodd_cmd)
    return cmd_iodd(iodd_file, standard_dir.empty() ? AppPaths(program).iolink_stadef() : utf8_path(standard_dir), out,
                    err);
  Context ctx(program, out, err);
  if (*new_cmd) return cmd_new(ctx, name);
  if (*list_cmd) return cmd_list(ctx);
  if (*show_cmd) return cmd_show(ctx, name);
  if (*bind_cmd) return cmd_bind(ctx, name, port, catalog_file);
  if (*unbind_cmd) return cmd_unbind(ctx, name, port);
  if (*mode_cmd) return cmd_mode(ctx, name, port, mode);
  if (*check_cmd) return cmd_check(ctx, name);
  if (*build_cmd) return cmd_build(ctx, name);
  if (*set_cmd) return cmd_set(ctx, name, assignments);
  return kUsage;
}

}  // namespace cf
