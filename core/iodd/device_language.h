#pragma once
// The language device texts are shown in, and the language files vendors ship beside a
// description: "<description name without .xml>-<code>.xml", one language each.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

// The language descriptions decoded from now on show their texts in ("de"); empty: each
// description's primary language. The program sets it from the user's language.
void set_shown_device_language(std::string code);
std::string shown_device_language();

// Whether two xml:lang codes name one language: "de", "DE" and "de-AT" do.
bool same_language(std::string_view a, std::string_view b);

// The language code of a file named like a language file ("Dev-IODD1.1-de.xml" gives
// "de": two or three letters after the last dash), and the name of the description it
// belongs to ("Dev-IODD1.1.xml"); none when the name does not look like one.
struct LanguageFileName {
  std::string code;
  std::string description;
};
std::optional<LanguageFileName> language_file_name(std::string_view file_name);

// The names a language file of `code` for the description `stem` may have, in the order
// they are tried: the code in lower then upper case, ".xml" then ".XML".
std::vector<std::string> language_file_candidates(const std::string& stem, const std::string& code);
// The language file of `code` for the description, in `folder` (empty: the description's
// own folder); none when there is none.
std::optional<std::filesystem::path> language_file_for(const std::filesystem::path& description,
                                                       const std::filesystem::path& folder, const std::string& code);
// Every language file of the description in its folder, letter case of the names ignored.
std::vector<std::filesystem::path> language_files_beside(const std::filesystem::path& description);

}  // namespace cf
