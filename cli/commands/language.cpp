// The texts of the program: lang export and lang list.
#include "cli/commands/groups.h"

#include "cli/commands/common.h"
#include "core/base/text_ids.h"
#include "core/lang/ui_texts.h"

namespace cf {

namespace fs = std::filesystem;

int cmd_lang_export(Context& c, const CommandArgs& a) {
  if (a.output.empty()) {
    c.bytes_out() << export_language_file();
    return 0;
  }
  if (const auto failure = export_builtin_language(c.paths, utf8_path(a.output))) {
    c.err << UiTexts().render(*failure) << '\n';
    return kRefused;
  }
  c.say(ui::kCliTextsWritten, {path_utf8(fs::absolute(utf8_path(a.output)).lexically_normal())});
  return 0;
}

int cmd_lang_list(Context& c, const CommandArgs&) {
  for (const std::string& file : language_files(c.paths.language())) c.out << file.substr(0, file.size() - 4) << '\n';
  return 0;
}

}  // namespace cf
