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

int ControlPictureBuf::sync() {
  if (after_c2_) {
    after_c2_ = false;
    put("\xC2", 1);
  }
  return target_->pubsync();
}

}  // namespace cf
