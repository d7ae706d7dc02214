/*
 * Keeps one process-wide language code behind a mutex and pairs a description file with its
 * language files purely by file name. A language file is named as the description's stem, a dash
 * and a two or three letter code. One direction takes such a name apart, the other builds the
 * possible names and looks for them on disk. No file content is read.
 */
#include "core/iodd/device_language.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "core/base/text_util.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

std::mutex& language_mutex() {
  static std::mutex m;
  return m;
}
std::string& language_code() {
  static std::string code;
  return code;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void set_shown_device_language(std::string code) {
  std::lock_guard<std::mutex> hold(language_mutex());
  language_code() = lower(code);
}

// Returns a copy made under the lock, so no caller holds a reference that a later set could
// change.
std::string shown_device_language() {
  std::lock_guard<std::mutex> hold(language_mutex());
  return language_code();
}

// Compares only the part before the first dash or underscore: "de-AT" and "DE" match. An empty
// code matches nothing, not even another empty one.
bool same_language(std::string_view a, std::string_view b) {
  const auto primary = [](std::string_view s) { return s.substr(0, std::min(s.find_first_of("-_"), s.size())); };
  return !primary(a).empty() && equals_ignore_case(primary(a), primary(b));
}

// Splits at the last dash, as the stem may hold others: "Pump-IODD1.1-DE.xml" gives "de" and
// "Pump-IODD1.1.xml". The shortest name that fits, such as "a-de.xml", has 8 characters.
std::optional<LanguageFileName> language_file_name(std::string_view name) {
  if (name.size() < 8 || upper(name.substr(name.size() - 4)) != ".XML") return std::nullopt;
  const std::string_view stem = name.substr(0, name.size() - 4);
  const std::size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  const std::string_view code = stem.substr(dash + 1);
  if (code.size() < 2 || code.size() > 3 || !std::all_of(code.begin(), code.end(), is_letter)) return std::nullopt;
  return LanguageFileName{lower(code), std::string(stem.substr(0, dash)) + std::string(name.substr(name.size() - 4))};
}

std::vector<std::string> language_file_candidates(const std::string& stem, const std::string& code) {
  std::vector<std::string> names;
  // Both cases are tried because a file system may tell them apart.
  for (const std::string& c : {lower(code), upper(code)})
    for (const char* extension : {".xml", ".XML"}) names.push_back(stem + "-" + c + extension);
  return names;
}

std::optional<fs::path> language_file_for(const fs::path& description, const fs::path& folder,
                                          const std::string& code) {
  if (code.empty()) return std::nullopt;
  const fs::path where = folder.empty() ? description.parent_path() : folder;
  for (const std::string& name : language_file_candidates(path_utf8(description.stem()), code)) {
    const fs::path f = where / utf8_path(name);
    std::error_code ec;
    if (fs::is_regular_file(f, ec)) return f;
  }
  return std::nullopt;
}

std::vector<fs::path> language_files_beside(const fs::path& description) {
  std::vector<fs::path> found;
  const std::string wanted = path_utf8(description.filename());
  std::error_code ec;
  // An unreadable folder ends the loop and gives an empty or partial list, not an exception. Entry
  // checks use their own error code, so one bad entry does not stop the listing.
  for (fs::directory_iterator it(description.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = language_file_name(path_utf8(it->path().filename()));
    std::error_code type_ec;
    // A link is listed too, for the copy to refuse by name rather than take what it points to.
    if (name && equals_ignore_case(name->description, wanted) &&
        (it->is_symlink(type_ec) || it->is_regular_file(type_ec)))
      found.push_back(it->path());
  }
  return found;
}

}  // namespace cf
