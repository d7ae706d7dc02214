// Arbitrary bytes, cut into arbitrary writes, through the command line's terminal
// stream: what comes out is UTF-8 a terminal only shows (no control but line feed and
// tab, no C1 control, no override of text direction), and text that needs nothing
// defused passes unchanged.
#include <cstdint>
#include <sstream>
#include <string>

#include "core/base/terminal_text.h"
#include "core/base/text_util.h"

namespace {

bool needs_nothing(const std::string& s) {
  if (!cf::is_valid_utf8(s)) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return false;
    if (c == 0xE2 || c == 0xD8) return false;  // may start a direction mark: not judged here
  }
  return true;
}

bool shown_only(const std::string& s) {
  if (!cf::is_valid_utf8(s)) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return false;
    const auto next = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return false;
    if (c == 0xD8 && next(1) == 0x9C) return false;  // U+061C
    if (c == 0xE2 && next(1) == 0x80 && ((next(2) >= 0xAA && next(2) <= 0xAE) || next(2) == 0x8E || next(2) == 0x8F))
      return false;
    if (c == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says how long each write is (1 to 16 bytes).
  const std::size_t step = data[0] % 16 + 1;
  const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
  std::ostringstream target;
  {
    cf::TerminalStream out(target);
    for (std::size_t at = 0; at < in.size(); at += step) out << in.substr(at, step);
  }
  const std::string shown = target.str();
  if (!shown_only(shown)) __builtin_trap();
  if (needs_nothing(in) && shown != in) __builtin_trap();
  return 0;
}
