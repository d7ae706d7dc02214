#pragma once
// Small text helpers shared by the readers: the program keeps every value as text,
// so parsing rules live in one place.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

// Removes blanks and control characters (every byte up to 0x20) at both ends.
std::string trim(std::string_view s);

// A decimal integer's parts: an optional sign and one or more digits, nothing else
// (no blanks, no hex); nothing when the text is not one.
struct SignedDigits {
  bool negative = false;
  std::string_view digits;
};
std::optional<SignedDigits> signed_digits(std::string_view s);

// A decimal integer in the signed 64-bit range.
std::optional<std::int64_t> parse_int64(std::string_view s);
// The same, limited to the signed 32-bit range.
std::optional<std::int32_t> parse_int32(std::string_view s);

// A floating-point number written with `separator` as its decimal mark (the other
// mark is refused); an optional sign, no blanks, finite.
std::optional<double> parse_float(std::string_view text, char separator);
// A gradient as the channel editor takes it: a point or a comma as the decimal mark.
std::optional<double> parse_decimal(std::string_view text);

// How many UTF-16 code units a UTF-8 text takes (the unit edit boxes count in and the
// gateway stores one byte of); a byte that does not start a valid sequence counts as one.
std::u16string utf16_units(std::string_view utf8);
std::size_t utf16_length(std::string_view utf8);
// The length of the well-formed UTF-8 sequence at `at` of `s`; 0 when none starts there.
std::size_t utf8_length_at(std::string_view s, std::size_t at);
// The code point of one whole UTF-8 sequence.
char32_t utf8_code_point(std::string_view sequence);
// The marks and overrides that turn the text after them around on a screen.
bool is_direction_mark(char32_t c);

// ASCII upper-casing and case-insensitive equality.
inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view s);
std::string lower(std::string_view s);  // ASCII letters only
bool equals_ignore_case(std::string_view a, std::string_view b);
// A JSON string of the text: quoted, escaped, and valid UTF-8 (a broken sequence repaired).
std::string json_string(std::string_view s);

// True when the text holds a control character (below 0x20, or 0x7F): XML 1.0 cannot
// carry most of them, and none belongs in a one-line value or a name.
bool has_control_character(std::string_view s);
// Whether Windows takes the name as it stands for a file or folder: none of
// < > : " / \ | ? * or a control character, no dot or blank at its end, and not a device
// name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension). Checked on
// every system, so what is made here opens there.
bool is_windows_name(std::string_view name);

// Appends `c`, or its picture when it is a control character other than line feed and
// tab (ESC as U+241B, DEL as U+2421): outside text shown, never obeyed, by a terminal or a
// spreadsheet.
void append_shown(std::string& out, char c);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view s);
// Well-formed UTF-8 without U+FFFE and U+FFFF, which XML 1.0 does not allow (control
// characters are for has_control_character to say).
bool is_xml_text(std::string_view s);
// The text with every byte that does not start or continue a well-formed UTF-8
// sequence, and every U+FFFE and U+FFFF, replaced by U+FFFD: for outside text (a
// description's) on its way into a file that says it is UTF-8 or XML.
std::string repaired_utf8(std::string_view s);

// A name that becomes part of a path: no separator, not "." or "..", no control character.
bool is_plain_name(std::string_view name);

// UTF-8 text <-> file system path.
std::filesystem::path utf8_path(std::string_view s);
std::string path_utf8(const std::filesystem::path& p);

// Letters to change, add or drop to make one word the other.
std::size_t edit_distance(const std::string& a, const std::string& b);

// The candidates within two letters of `word` (in any case), or that start with it.
std::vector<std::string> closest(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace cf
