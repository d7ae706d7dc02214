/*
 * Text helpers that do not depend on the locale: trimming, strict decimal parsing, ASCII case
 * folding, a check for plain folder names and conversion between UTF-8 strings and paths. Parsing
 * yields nothing for malformed or out-of-range input instead of a partial value.
 */
#include "app/text_util.h"

#include <charconv>
#include <limits>

namespace cf {

std::string trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

std::optional<std::int64_t> parse_int64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  std::size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying so that the unsigned value cannot wrap: with digit 6 the largest
    // magnitude let through is 1844674407370955160.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign and
  // refused without one.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (magnitude > limit) return std::nullopt;
  // Negating in unsigned arithmetic avoids signed overflow for the smallest int64 value.
  if (negative) return static_cast<std::int64_t>(0 - magnitude);
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int32_t> parse_int32(std::string_view s) {
  const auto v = parse_int64(s);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

// Changes only a to z; the bytes of non-ASCII UTF-8 letters stay as they are, so
// equals_ignore_case tells é from É.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool equals_ignore_case(std::string_view a, std::string_view b) { return a.size() == b.size() && upper(a) == upper(b); }

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the zero byte in the set; a plain literal would end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::filesystem::path utf8_path(std::string_view s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

std::string path_utf8(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

}  // namespace cf
