/*
 * Keeps the table of interface texts and turns messages into finished strings. The table starts as
 * built-in English and a language file then overwrites single entries, so a text the file lacks
 * stays English. select_language rebuilds the table before loading, or texts of the language
 * chosen before would show through. render looks up a message's text by index and passes it to
 * format_text, a small printf that copes with templates that don't match their arguments.
 * export_language_file writes the built-in texts back out in .lng form.
 */
#include "core/lang/ui_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <system_error>

#include "core/base/text_util.h"
#include "core/lang/lng_file.h"

namespace cf {

namespace fs = std::filesystem;

UiTexts::UiTexts() { build_defaults(); }

void UiTexts::build_defaults() {
  entries_.clear();
  entries_.reserve(kCount);
  for (int i = 0; i < kCount; ++i) entries_.push_back(builtin_text(i));
}

LoadStatus UiTexts::load_language_file(const fs::path& file) {
  std::string text;
  LoadStatus status = read_language_file(file, text);
  if (status) apply_language_text(text);
  return status;
}

void UiTexts::apply_language_text(std::string_view utf8_text) {
  for_each_language_line(
      utf8_text, [this](int index, std::string text) { entries_[static_cast<std::size_t>(index)] = std::move(text); });
  // "IODD_LANGUAGE = es": the code of device texts in this language (not an STR line,
  // so older programs skip it).
  constexpr std::string_view kCodeKey = "IODD_LANGUAGE";
  // A CRLF pair yields one extra empty line, which the key test skips. Without a final line end,
  // pos becomes size + 1 and the loop stops.
  for (std::size_t pos = 0; pos < utf8_text.size();) {
    std::size_t end = utf8_text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = utf8_text.size();
    const std::string line = trim(utf8_text.substr(pos, end - pos));
    pos = end + 1;
    if (!line.starts_with(kCodeKey)) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || !trim(std::string_view(line).substr(kCodeKey.size(), eq - kCodeKey.size())).empty())
      continue;
    // A code that is empty, longer than 12 characters or not purely letters and hyphens, such as
    // "de_DE", is ignored and the earlier value stays. Of several valid lines the last wins.
    std::string code = trim(std::string_view(line).substr(eq + 1));
    if (!code.empty() && code.size() <= 12 &&
        code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") == std::string::npos)
      device_language_ = std::move(code);
  }
}

void UiTexts::select_language(const fs::path& language_folder, std::string& language) {
  build_defaults();
  std::error_code ec;
  fs::path file = language_folder / "English.lng";
  if (is_plain_name(language) && fs::is_regular_file(language_folder / utf8_path(language + ".lng"), ec))
    file = language_folder / utf8_path(language + ".lng");
  else
    language = "English";
  // The languages we ship; a file of its own may name its code.
  static const std::pair<const char*, const char*> kKnown[] = {
      {"Deutsch", "de"}, {"Italiano", "it"}, {"English", "en"}};
  // Must be settled before the file is loaded, since an IODD_LANGUAGE line in it overrides the
  // code known from the name.
  device_language_.clear();
  for (const auto& [name, code] : kKnown)
    if (language == name) device_language_ = code;
  if (fs::is_regular_file(file, ec)) load_language_file(file);
}

std::vector<std::string> language_files(const fs::path& language_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms don't throw: a folder that can't be opened gives an empty list, and an
  // error midway ends the scan with the names found so far.
  for (fs::directory_iterator it(language_folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_utf8(it->path().filename());
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".lng") != 0) continue;
    // A separate error code, so an entry whose type can't be read is skipped without ending the
    // loop through ec.
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) names.push_back(name);
  }
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // Names that differ only in case are ordered by their bytes, so the result doesn't depend on the
  // order the folder is read in.
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

const std::string& UiTexts::get(int index) const {
  static const std::string blank = " ";
  if (index < 0 || index >= size()) return blank;
  return entries_[static_cast<std::size_t>(index)];
}

std::string UiTexts::render(const Message& m) const {
  // Messages within it are rendered first, in the same language.
  std::vector<MessageArg> args = m.args;
  // Works on a copy, so the message keeps its lists. Items A and B with `before` set to ", "
  // become ", A, B".
  for (MessageArg& arg : args)
    if (const auto* list = std::get_if<MessageList>(&arg)) {
      std::string lines;
      for (const Message& item : list->items) lines += list->before + render(item);
      arg = std::move(lines);
    }
  return format_text(get(m.index), args);
}

namespace {
constexpr std::size_t kMaxWidth = 64;
}  // namespace

std::string format_text(std::string_view format, const std::vector<MessageArg>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // "%", flags, width, precision: a width or a zero padding wider than kMaxWidth (a
    // language file's typo, or worse) is cut to it, so no message grows without bound.
    std::size_t j = i + 1;
    std::string directive = "%";
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos)
      directive += format[j++];
    const auto number = [&] {
      std::size_t value = 0;
      bool any = false;
      for (; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j) {
        // Capped at 1048576 in each step, so a long run of digits can't overflow.
        value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(format[j] - '0'), 1u << 20);
        any = true;
      }
      return any ? std::optional<std::size_t>(value) : std::nullopt;
    };
    const auto width = number();
    std::optional<std::size_t> precision;
    bool dot = false;
    if (j < format.size() && format[j] == '.') {
      ++j;
      dot = true;
      precision = number().value_or(0);
    }
    if (j >= format.size()) {
      out += format.substr(i);
      break;
    }
    const char conv = format[j];
    if (conv == '%') {
      out += '%';
      i = j;
      continue;
    }
    // Unknown conversions, and directives with no argument left, are copied as written and use up
    // no argument: "%d of %d" with only 3 gives "3 of %d".
    if ((conv != 'd' && conv != 's') || next >= args.size()) {
      out += format.substr(i, j - i + 1);
      i = j;
      continue;
    }
    if (width) directive += std::to_string(std::min(*width, kMaxWidth));
    // A precision shortens a text (any is harmless) and zero-pads a number (bounded).
    if (dot) directive += "." + std::to_string(conv == 'd' ? std::min(*precision, kMaxWidth) : *precision);
    const MessageArg& arg = args[next++];
    if (conv == 'd') {
      // Under %d an argument that isn't an integer prints as 0.
      const long long v = std::holds_alternative<std::int64_t>(arg) ? std::get<std::int64_t>(arg) : 0;
      char buf[2 * kMaxWidth + 32];
      // The directive was rebuilt from the flags and the bounded numbers, so snprintf sees exactly
      // one conversion, of the type passed. The buffer's 160 bytes hold the longest result, 64
      // digits and a sign.
      std::snprintf(buf, sizeof buf, (directive + "lld").c_str(), v);
      out += buf;
    } else {
      const std::string s = std::holds_alternative<std::string>(arg)    ? std::get<std::string>(arg)
                            : std::holds_alternative<std::int64_t>(arg) ? std::to_string(std::get<std::int64_t>(arg))
                                                                        : std::string();
      if (directive == "%") {
        out += s;
      } else {
        // Padding reaches at most kMaxWidth and a precision only shortens, so the longer of text
        // and width, plus the terminator, fits.
        std::string buf(s.size() + kMaxWidth + 1, '\0');
        const int n = std::snprintf(buf.data(), buf.size(), (directive + "s").c_str(), s.c_str());
        if (n > 0) out.append(buf.data(), std::min(static_cast<std::size_t>(n), buf.size() - 1));
      }
    }
    i = j;
  }
  return out;
}

std::string export_language_file() {
  static const std::string pilcrow = "\xC2\xB6";
  std::string out = "\xEF\xBB\xBF";
  out += "/#/ CF52816 configurator - built-in English texts\r\n";
  for (int i = 0; i < UiTexts::kCount; ++i) {
    const std::string& t = builtin_text(i);
    if (t == " ") continue;
    std::string text = t;
    // Blanks at either end would be trimmed by the reader: protect them.
    if (static_cast<unsigned char>(text.front()) <= 0x20) text = pilcrow + text;
    // The unsigned cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
    // and count as blanks.
    if (static_cast<unsigned char>(text.back()) <= 0x20) text += pilcrow;
    out += "STR" + std::to_string(i) + " = " + text + "\r\n";
  }
  return out;
}

}  // namespace cf
