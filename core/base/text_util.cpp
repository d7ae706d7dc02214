/*
 * Works on text byte by byte: trimming, number parsing, ASCII case, UTF-8 checking and repair,
 * JSON escaping, name checks and near matches. The number parsers reject the whole input rather
 * than read a valid prefix. The UTF-8 functions, apart from utf16_units and utf8_code_point, rest
 * on utf8_sequence, which measures one well-formed sequence and returns 0 otherwise, so their
 * loops must handle 0 themselves to move forward. The functions share no state.
 */
#include "core/base/text_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace cf {

// Strips every byte up to 0x20, so control characters and NUL go as well as blanks. The unsigned
// casts keep UTF-8 bytes from 0x80 up from counting as negative and being stripped.
std::string trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

// Checks the form only and sets no limit on size, so a digit run too long for any integer type
// still succeeds. A sign alone gives nothing.
std::optional<SignedDigits> signed_digits(std::string_view s) {
  SignedDigits r;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    r.negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  r.digits = s;
  return r;
}

// One pass: descriptions hold tens of thousands of numbers.
std::optional<std::int64_t> parse_int64(std::string_view s) {
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently and a huge number
    // could come out small.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign and
  // refused without one.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (magnitude > limit) return std::nullopt;
  // Negating while still unsigned avoids signed overflow for the lowest value, whose magnitude has
  // no positive std::int64_t.
  if (negative) return static_cast<std::int64_t>(0 - magnitude);
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int32_t> parse_int32(std::string_view s) {
  const auto v = parse_int64(s);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<double> parse_float(std::string_view text, char separator) {
  // The mark that is not the separator is refused outright, so with '.' as separator "1,234.5"
  // gives nothing instead of a misread number.
  if (text.empty() || text.find(separator == '.' ? ',' : '.') != std::string_view::npos) return std::nullopt;
  std::string t(text);
  for (char& c : t)
    if (c == separator) c = '.';
  const char* begin = t.data();
  const char* end = begin + t.size();
  // std::from_chars accepts a leading minus but no plus.
  if (*begin == '+') ++begin;
  double v = 0;
  const auto r = std::from_chars(begin, end, v);
  // Stopping before the end means trailing characters, as in "1.5x". The isfinite test is needed
  // because from_chars also reads "inf" and "nan".
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Takes either mark: "1,5" and "1.5" both give 1.5. Grouped digits fail, since "1.234,5" becomes
// "1.234.5" and parsing stops at the second point.
std::optional<double> parse_decimal(std::string_view text) {
  std::string t(text);
  for (char& c : t)
    if (c == ',') c = '.';
  return parse_float(t, '.');
}

std::u16string utf16_units(std::string_view s) {
  std::u16string units;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int extra = lead >= 0xF0 && lead < 0xF8   ? 3
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xC0 && lead < 0xE0 ? 1
                                                    : 0;
    char32_t cp = lead & (0x7F >> extra);
    // The bound must hold before the loop, which reads up to `extra` bytes past the lead.
    bool valid = extra > 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // ASCII comes through here too, as `extra` is 0. Any other byte that starts no complete
    // sequence becomes one unit of its own value, and reading resumes at the next byte.
    if (!valid) {
      units.push_back(lead);
      ++i;
      continue;
    }
    // Values past 16 bits need a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return units;
}

std::size_t utf16_length(std::string_view utf8) { return utf16_units(utf8).size(); }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper_ascii(c);
  return r;
}

// Only A to Z change, so the bytes of multi-byte UTF-8 characters stay intact.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

namespace {

std::size_t utf8_sequence(std::string_view s);  // below, with the other UTF-8 readers

// What JSON must escape, and what a terminal would obey or turn around if it came raw:
// the control characters (C0, DEL, C1) and the marks and overrides of text direction.
bool escaped_in_json(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_direction_mark(c); }

}  // namespace

std::string json_string(std::string_view s) {
  // Repairing first means each step below finds a whole sequence, and the output is valid UTF-8
  // even when the input is not.
  const std::string text = repaired_utf8(s);
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::max<std::size_t>(utf8_sequence(std::string_view(text).substr(at)), 1);
    const char c = text[at];
    const char32_t code = utf8_code_point(std::string_view(text).substr(at, n));
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (escaped_in_json(code)) {
      char escape[16];
      // Four hex digits are enough, since the highest code escaped is U+2069; no surrogate pair is
      // ever needed.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
      out += escape;
    } else {
      out.append(text, at, n);
    }
    at += n;
  }
  return out + "\"";
}

// Decodes without checking, so the caller must pass exactly one well-formed sequence. For E2 82 AC
// the parts 0x2000, 0x80 and 0x2C combine to U+20AC.
char32_t utf8_code_point(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  switch (s.size()) {
    case 0:
      return 0;
    case 1:
      return b(0);
    case 2:
      return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
      return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
      return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

bool is_direction_mark(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::size_t utf8_length_at(std::string_view s, std::size_t at) {
  // The bounds test comes first because utf8_sequence reads its first byte unconditionally.
  return at < s.size() ? utf8_sequence(s.substr(at)) : 0;
}

bool has_control_character(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

void append_shown(std::string& out, char c) {
  const auto u = static_cast<unsigned char>(c);
  if ((u >= 0x20 && u != 0x7F) || c == '\n' || c == '\t') {
    out += c;
    return;
  }
  out += "\xE2\x90";
  // The control pictures start at U+2400, so the last byte is 0x80 plus the code: ESC (0x1B) ends
  // in 0x9B, giving U+241B. DEL lies outside that run and has its own picture.
  out += static_cast<char>(u == 0x7F ? 0xA1 : 0x80 + u);
}

bool is_windows_name(std::string_view name) {
  // Windows names are UTF-16: bytes that are no UTF-8 have no name there.
  if (name.empty() || has_control_character(name) || !is_xml_text(name)) return false;
  if (name.find_first_of("<>:\"/\\|?*") != std::string_view::npos) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  // Device names count whatever the extension, so the stem ends at the first dot: "con.tar.gz" is
  // refused as CON. Blanks before the dot are dropped too, which catches "nul .txt".
  std::string stem = upper(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
    if (stem == device) return false;
  if (stem.starts_with("COM") || stem.starts_with("LPT")) {
    // Only a single digit is reserved: "COM1" is refused, while "COM10" passes.
    const std::string_view number = std::string_view(stem).substr(3);
    // COM0 to COM9, and COM¹, COM², COM³ (Windows reads the superscripts as digits).
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return false;
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return false;
  }
  return true;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`; 0 when there is none.
std::size_t utf8_sequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = byte(0);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The size test must stay first: it keeps the reads of the later bytes inside the view when a
  // sequence is cut short.
  if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return n;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t n = utf8_sequence(s.substr(at));
    if (n == 0) return false;
    at += n;
  }
  return true;
}

namespace {

// U+FFFE and U+FFFF: well-formed UTF-8, but no character of XML 1.0.
bool is_xml_noncharacter(std::string_view sequence) {
  return sequence.size() == 3 && sequence[0] == '\xEF' && sequence[1] == '\xBF' &&
         (sequence[2] == '\xBE' || sequence[2] == '\xBF');
}

}  // namespace

// Control characters pass this test, so a caller that must exclude them has to check separately,
// as is_windows_name does.
bool is_xml_text(std::string_view s) {
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t n = utf8_sequence(s.substr(at));
    if (n == 0 || is_xml_noncharacter(s.substr(at, n))) return false;
    at += n;
  }
  return true;
}

std::string repaired_utf8(std::string_view s) {
  if (is_xml_text(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t n = utf8_sequence(s.substr(at));
    if (n == 0 || is_xml_noncharacter(s.substr(at, n))) {
      out += "\xEF\xBF\xBD";
      // A malformed byte is replaced alone, so a cut-off E2 82 yields two replacement characters;
      // a noncharacter is replaced as a whole.
      at += n == 0 ? 1 : n;
    } else {
      out.append(s.substr(at, n));
      at += n;
    }
  }
  return out;
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || has_control_character(name)) return false;
  return name.find_first_of("/\\") == std::string_view::npos;
}

// Going through std::u8string makes the path read the bytes as UTF-8 instead of the platform's
// narrow encoding.
std::filesystem::path utf8_path(std::string_view s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

std::string path_utf8(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

// Levenshtein distance in bytes, keeping a single row of the table: row[j] is the cost of turning
// the part of `a` read so far into the first j bytes of `b`. "kitten" to "sitting" costs 3.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, because the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Keeps the candidates' own order and spelling; nothing is ranked by distance. The prefix rule
// lets "ve" find "version", five edits away, and its two-byte minimum stops a single letter from
// matching every name it begins.
std::vector<std::string> closest(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string typed = lower(word);
  std::vector<std::string> near;
  for (const std::string& c : candidates) {
    const std::string name = lower(c);
    if (edit_distance(typed, name) <= 2 || (typed.size() >= 2 && name.starts_with(typed))) near.push_back(c);
  }
  return near;
}

}  // namespace cf
