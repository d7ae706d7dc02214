#pragma once
// The table of every user-interface text, addressed by index, and language files over it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/load_status.h"
#include "core/base/message.h"

namespace cf {

class UiTexts {
 public:
  static constexpr int kCount = 4000;

  UiTexts();  // built with the built-in English texts

  // Empties the table and fills it with the built-in texts in index order.
  void build_defaults();

  // Applies one .lng file over the table.
  LoadStatus load_language_file(const std::filesystem::path& file);
  // Applies .lng text (already decoded to UTF-8 lines) over the table.
  void apply_language_text(std::string_view utf8_text);

  // Built-in texts, then LANGUAGE/<language>.lng; when that file is missing the
  // language becomes "English" and English.lng applies if present. A language name
  // that is not a plain file name counts as missing.
  void select_language(const std::filesystem::path& language_folder, std::string& language);
  // The code of the selected language for device texts ("de"): named by the language
  // file on a line "IODD_LANGUAGE = es", else known from its name (Deutsch, Italiano,
  // English); empty when unknown (devices then show their primary language).
  const std::string& device_language() const { return device_language_; }

  const std::string& get(int index) const;
  const std::string& operator[](int index) const { return get(index); }
  int size() const { return static_cast<int>(entries_.size()); }

  // The message's text with its arguments filled in.
  std::string render(const Message& m) const;

 private:
  std::vector<std::string> entries_;
  std::string device_language_;
};

// The language files of the folder ("*.lng", regular files only), sorted without regard
// to case: the languages a user can choose.
std::vector<std::string> language_files(const std::filesystem::path& language_folder);

// The built-in English text of an index (" " where none is defined).
const std::string& builtin_text(int index);

// Entries this program adds to the table: messages for failures the dialogs never reported.
struct AddedText {
  int index;
  const char* text;
};
const std::vector<AddedText>& added_texts();

// printf-like filling of "%.2d", "%4d", "%s" with the arguments in order.
std::string format_text(std::string_view format, const std::vector<MessageArg>& args);

// The built-in table as .lng text (UTF-8 with byte-order mark): one "STRn = text"
// line per entry that is not " ", with pilcrows protecting leading/trailing blanks.
std::string export_language_file();

}  // namespace cf
