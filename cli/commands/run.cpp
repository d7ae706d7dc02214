// Parsing a command line against the table and running its command.
#include "cli/commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/command_table.h"
#include "cli/commands/common.h"
#include "cli/suggest.h"
#include "core/base/terminal_text.h"
#include "core/base/text_ids.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// The command word of the arguments (after the global options), when it names no
// command: said with the nearest names, as version control tools do.
bool unknown_command(const CLI::App& app, const std::vector<std::string>& args, std::ostream& err) {
  // The program's own options, as the app has them: those that take a value take the next word.
  const auto takes_value = [&](const std::string& word) {
    const CLI::Option* option = app.get_option_no_throw(word);
    return option && option->get_type_size() > 0;
  };
  std::size_t i = 0;
  while (i < args.size() && args[i].starts_with("-")) i += takes_value(args[i]) ? 2 : 1;
  if (i >= args.size()) return false;
  // A group's commands are its word, a blank and theirs ("catalog list").
  std::string group;
  for (;;) {
    const std::string& word = args[i];
    std::vector<std::string> names;
    const Command* found = nullptr;
    for (const Command& c : commands()) {
      const std::string path = c.path;
      const std::size_t space = path.rfind(' ');
      if ((space == std::string::npos ? std::string() : path.substr(0, space)) != group) continue;
      names.push_back(path.substr(space == std::string::npos ? 0 : space + 1));
      if (names.back() == word) found = &c;
    }
    if (found) {
      if (found->run || i + 1 >= args.size() || args[i + 1].starts_with("-")) return false;
      group = found->path;
      ++i;
      continue;
    }
    err << "unknown command '" << (group.empty() ? word : group + " " + word) << "'\n";
    say_closest(err, "command", word, names);
    err << "cf52816-cli " << (group.empty() ? "" : group + " ") << "--help lists every command\n";
    return true;
  }
}

// A parse error with the names nearest to what was typed: an option the command does not
// have, or a value outside its list ("MODE: DIN not in {Disable,IO-Link,DIn,DOut}").
void suggest_for(const CLI::App& app, const CLI::ParseError& e, std::ostream& err) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const CLI::App* command = &app;
    while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
    std::vector<std::string> options;
    for (const CLI::App* level = command; level; level = level->get_parent())
      for (const CLI::Option* o : level->get_options())
        for (const std::string& name : o->get_lnames()) options.push_back("--" + name);
    for (const std::string& extra : app.remaining(true))
      if (extra.starts_with("-")) say_closest(err, "option", extra, options);
    return;
  }
  const std::string text = e.what();
  const std::size_t colon = text.find(": "), not_in = text.find(" not in {");
  if (colon == std::string::npos || not_in == std::string::npos || not_in < colon || text.back() != '}') return;
  say_closest(err, "value", text.substr(colon + 2, not_in - colon - 2), listed_values(text.substr(not_in)));
}

// Passes text on to standard error and keeps a copy, for the error object of a --json run.
class TeeBuf : public std::streambuf {
 public:
  TeeBuf(std::streambuf* shown, std::string& kept) : shown_(shown), kept_(kept) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    kept_ += traits_type::to_char_type(c);
    return shown_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    kept_.append(s, static_cast<std::size_t>(n));
    return shown_->sputn(s, n);
  }
  int sync() override { return shown_->pubsync(); }

 private:
  std::streambuf* shown_;
  std::string& kept_;
};

// A --json run that ends in an error without an answer on standard output still gives
// one JSON object there (docs/json/error.schema.json): the exit status and what standard
// error said, a line each.
void print_json_error(std::ostream& out, int code, const std::string& said) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < said.size();) {
    std::size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    if (end > at) lines.push_back(said.substr(at, end - at));
    at = end + 1;
  }
  out << json_document(Json::object(Json::Layout::Lines)
                           .add("error", true)
                           .add("exit_code", code)
                           .add("messages", json_array_of(lines, [](const std::string& l) { return Json(l); })));
}

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::ostream& file_out,
                bool file_out_on_terminal) {
  const std::unique_ptr<CliApp> cli = make_cli_app();
  CLI::App& app = cli->app;
  const std::string& program_dir = cli->program_dir;
  const std::string& language = cli->language;
  const CommandArgs& a = cli->args;

  if (unknown_command(app, args, err)) return kUsage;
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& e) {
    err << e.what() << '\n';
    suggest_for(app, e, err);
    for (const CLI::App* sub : app.get_subcommands()) err << sub->help();
    return kUsage;
  }

  // --program-dir is a portable program folder; without it, the folders the GUI uses.
  const std::optional<AppPaths> program = program_dir.empty()
                                              ? AppPaths::for_executable(executable_folder())
                                              : AppPaths(fs::absolute(utf8_path(program_dir)).lexically_normal());
  if (!program) {
    err << UiTexts().render(error_message(ui::kNoUserFolder, {})) << '\n';
    return 1;
  }
  // A mistyped folder would otherwise be made anew, empty, and the run look like success.
  std::error_code ec;
  if (!program_dir.empty() && !fs::is_directory(utf8_path(program_dir), ec)) {
    err << "--program-dir " << program_dir << " is no folder: name the configurator's program folder\n";
    return kUsage;
  }
  for (const auto& [sub, command] : cli->subcommands)
    if (command->run && *sub) {
      Context ctx(*program, language, out, err, file_out);
      ctx.file_out_on_terminal = file_out_on_terminal;
      return command->run(ctx, a);
    }
  return kUsage;
}

}  // namespace

std::unique_ptr<CliApp> make_cli_app() {
  auto cli = std::make_unique<CliApp>();
  CLI::App& app = cli->app;
  app.set_version_flag("--version", std::string("cf52816-cli ") + ProductIdentity::software_version);
  app.footer("Without --program-dir the folders the configurator itself uses. Each command has --help.");
  app.require_subcommand(1);
  // Options are --name on every system: a path such as /tmp/x is never taken for one.
  app.allow_windows_style_options(false);
  app.add_option("--program-dir", cli->program_dir, "Program folder (default: the folder of this executable)");
  app.add_option("--language", cli->language,
                 "Language of the messages for this run (a file of LANGUAGE, without .lng)");
  for (const Command& command : commands()) {
    const std::string path = command.path;
    const std::size_t space = path.rfind(' ');
    CLI::App* parent = space == std::string::npos ? &app : app.get_subcommand(path.substr(0, space));
    CLI::App* sub = parent->add_subcommand(path.substr(space + 1), command.summary);
    if (!command.run) sub->require_subcommand(1);
    if (command.options) command.options(*sub, cli->args);
    if (command.example) {
      const std::string own = sub->get_footer();  // what the options added, above the example
      sub->footer((own.empty() ? std::string() : own + "\n\n") + "Example:\n  " + command.example);
    }
    cli->subcommands.emplace_back(sub, &command);
  }
  return cli;
}

int run_cli(const std::vector<std::string>& args, std::ostream& file_out, std::ostream& err_out) {
  // Everything but a file's bytes may carry outside text: it reaches the terminal defused.
  TerminalStream out(file_out);
  TerminalStream err(err_out);
  // Only the process's own standard output can be the terminal (tests hand in a buffer).
  const bool on_terminal = &file_out == &std::cout && platform::stdout_is_terminal();
  if (std::find(args.begin(), args.end(), "--json") == args.end())
    return run_command(args, out, err, file_out, on_terminal);
  std::ostringstream answer;
  std::string said;
  TeeBuf tee(err.rdbuf(), said);
  std::ostream err_kept(&tee);
  const int code = run_command(args, answer, err_kept, file_out, on_terminal);
  err_kept.flush();
  if (code != 0 && answer.str().empty())
    print_json_error(out, code, said);
  else
    out << answer.str();
  return code;
}

}  // namespace cf
