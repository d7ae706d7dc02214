#include "commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/app_paths.h"
#include "app/configurations.h"
#include "app/settings.h"
#include "app/text_util.h"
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
  Context ctx(program, out, err);
  if (*new_cmd) return cmd_new(ctx, name);
  if (*list_cmd) return cmd_list(ctx);
  return kUsage;
}

}  // namespace cf
