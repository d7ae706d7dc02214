/*
 * Turns the bytes of a language file into UTF-8 and picks the entries out of its lines. The
 * byte-order mark chooses the decoder, and both decoders write their code points through one UTF-8
 * encoder. Line parsing is a separate step that expects text already decoded; it passes over lines
 * that set nothing and hands each entry to the callback.
 */
#include "core/lang/lng_file.h"

#include "core/base/file_util.h"
#include "core/base/text_util.h"

namespace cf {

namespace {

// The lead byte tells the length and each further byte carries six bits: 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  auto unit = [&](std::size_t i) -> char32_t {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (char32_t{b0} << 8 | b1) : (char32_t{b1} << 8 | b0);
  };
  // An odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // A surrogate pair carries ten bits in each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The low half is then stepped over.
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else {
        // Only the lone high surrogate is replaced; the unit after it is decoded on its own in the
        // next round.
        u = 0xFFFD;
      }
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    append_utf8(out, u);
  }
  return out;
}

// Windows-1252 code points of the bytes 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string decode_cp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out += c;
    else if (b < 0xA0)
      append_utf8(out, kCp1252High[b - 0x80]);
    else
      append_utf8(out, b);
  }
  return out;
}

// substr clamps to the input's length, so an input shorter than the prefix compares unequal.
bool starts_with_bytes(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kPilcrow = "\xC2\xB6";

}  // namespace

// The mark itself is not part of the result. UTF-8 without a mark goes through the Windows-1252
// decoder, so C3 A9 comes out as two characters.
std::string decode_text_bytes(std::string_view bytes) {
  if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (starts_with_bytes(bytes, "\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
  if (starts_with_bytes(bytes, "\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
  return decode_cp1252(bytes);
}

LoadStatus read_language_file(const std::filesystem::path& file, std::string& utf8_text) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  LoadStatus status = read_whole_file(file, bytes, size);
  // When the read fails, `utf8_text` keeps what it held.
  if (status) utf8_text = decode_text_bytes(std::string_view(bytes.get(), size));
  return status;
}

void for_each_language_line(std::string_view text, const std::function<void(int, std::string)>& apply) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Either character ends a line, so CR LF yields an extra empty line, which the STR test drops.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    pos = end + 1;

    if (line.rfind("STR", 0) != 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The index runs from the fourth character up to the second before "=": the
    // character right before "=" is the blank of "STRn = text", never a digit.
    const std::string field = eq >= 4 ? trim(std::string_view(line).substr(3, eq - 4)) : std::string();
    // In "STR12 = Open" the "=" stands at 6, so two characters from position 3 are taken: "12".
    const auto index = parse_int32(field);
    if (!index || *index < 0 || *index > 3999) continue;

    std::string value = trim(std::string_view(line).substr(eq + 1));
    // An empty value is no entry: `apply` is not called and the index stays as the caller has it.
    if (value.empty()) continue;
    // "/#/" starts a remark: "Open /#/ note" gives "Open".
    if (const std::size_t c = value.find("/#/"); c != std::string::npos) {
      value = trim(std::string_view(value).substr(0, c));
      if (value.empty()) continue;
    }
    // The leading pilcrow must go first, or the search for the closing one would find it and cut
    // the whole text. Nothing is trimmed afterwards, so pilcrows keep outer blanks: "¶ Open ¶"
    // gives " Open ". Two pilcrows with nothing between them set an empty text.
    if (value.rfind(kPilcrow, 0) == 0) value.erase(0, kPilcrow.size());
    if (const std::size_t p = value.find(kPilcrow); p != std::string::npos) value.erase(p);
    apply(*index, std::move(value));
  }
}

}  // namespace cf
