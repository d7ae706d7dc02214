#pragma once
// What every command that works on the program folder needs: the paths, the texts in
// the language of the run, and the streams it prints on.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/actions/configuration.h"
#include "core/actions/outcome.h"
#include "core/app/app_paths.h"
#include "core/app/settings.h"
#include "core/base/text_util.h"
#include "core/lang/ui_texts.h"
#include "core/platform/platform.h"

namespace cf {

inline constexpr int kRefused = 1;
inline constexpr int kUsage = 2;
inline constexpr auto kWait = kCommandLockWait;

struct Context {
  AppPaths paths;
  UiTexts texts;
  std::ostream& out;  // text: control characters shown as pictures
  std::ostream& err;
  std::ostream& file_out;  // a file's bytes printed as they are (an export without -o)
  // `file_out` is this process's standard output, and that is a terminal.
  bool file_out_on_terminal = false;

  // `language`, when not empty, is used for this run instead of the stored one.
  Context(AppPaths p, const std::string& language, std::ostream& o, std::ostream& e, std::ostream& f)
      : paths(std::move(p)), out(o), err(e), file_out(f) {
    std::string chosen = language.empty() ? read_settings(paths.settings_file()).language : language;
    change_language(paths, texts, chosen);
    if (!language.empty() && chosen != language) {
      const std::vector<std::string> files = language_files(paths.language());
      err << "Warning: no language '" << language << "' in " << path_utf8(paths.language()) << "; it has"
          << (files.empty() ? " none" : "");
      for (const std::string& file : files) err << ' ' << file.substr(0, file.size() - 4);
      err << ". Using " << chosen << ".\n";
    }
  }

  // Where a file's bytes go without -o: as they are into a file or a pipe; on a terminal
  // shown as every other text is, their control characters never obeyed.
  std::ostream& bytes_out() { return file_out_on_terminal ? out : file_out; }

  // A success line, in the language of the run.
  void say(int index, std::vector<MessageArg> args) {
    out << texts.render(Message{index, std::move(args), Severity::Warning}) << '\n';
  }
  int refuse(const Message& m) {
    err << texts.render(m) << '\n';
    return kRefused;
  }
  // Warnings go to stderr as they come; questions are not asked on the command line.
  Prompts prompts() {
    return {[this](const Message& m) { err << texts.render(m) << '\n'; }, [](const Message&) { return Answer::No; }};
  }
  int finish(const Outcome& o, int declined = kRefused) {
    if (o.reason) return refuse(*o.reason);
    return o ? 0 : declined;
  }
};

// The folder of an existing configuration, or nothing with the refusal said.
std::optional<std::filesystem::path> configuration(Context& c, const std::string& name);

}  // namespace cf
