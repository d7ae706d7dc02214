#include "cli/terminal_text.h"

#include <string>

#include "core/app/text_util.h"

namespace cf {

ControlPictureBuf::~ControlPictureBuf() { sync(); }

ControlPictureBuf::int_type ControlPictureBuf::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
  if (after_c2_) {
    after_c2_ = false;
    if (c >= 0x80 && c <= 0x9F) {  // U+0080..U+009F: CSI, OSC and the like in eight bits
      put("\xEF\xBF\xBD", 3);
      return ch;
    }
    put("\xC2", 1);
  }
  if (c == 0xC2) {
    after_c2_ = true;
    return ch;
  }
  std::string shown;
  append_shown(shown, static_cast<char>(c));
  put(shown.data(), static_cast<std::streamsize>(shown.size()));
  return ch;
}

namespace {

// A byte shown as it is: printable ASCII, a line break, a tab, or part of a UTF-8
// sequence other than 0xC2 (which may start a C1 control).
bool passes(unsigned char c) { return (c >= 0x20 && c != 0x7F && c != 0xC2) || c == '\n' || c == '\t'; }

}  // namespace

std::streamsize ControlPictureBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize i = 0;
  while (i < n) {
    if (after_c2_ || !passes(static_cast<unsigned char>(s[i]))) {
      overflow(traits_type::to_int_type(s[i++]));
      continue;
    }
    std::streamsize run = i + 1;
    while (run < n && passes(static_cast<unsigned char>(s[run]))) ++run;
    put(s + i, run - i);
    i = run;
  }
  return n;
}

int ControlPictureBuf::sync() {
  if (after_c2_) {
    after_c2_ = false;
    put("\xC2", 1);
  }
  return target_->pubsync();
}

}  // namespace cf
