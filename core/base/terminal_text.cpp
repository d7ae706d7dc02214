#include "core/base/terminal_text.h"

#include <cstdio>
#include <string>

#include "core/base/text_util.h"

namespace cf {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of a UTF-8 sequence its first byte starts, and the range of its second byte
// (no overlong forms, surrogates or values past U+10FFFF); 0 for a byte no sequence starts with.
struct Lead {
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
};
Lead lead(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2};
  if (b >= 0xE0 && b <= 0xEF)
    return {3, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
  if (b >= 0xF0 && b <= 0xF4)
    return {4, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
  return {};
}

// A byte shown as it is without looking further: printable ASCII, a line break or a tab.
bool passes(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t'; }

}  // namespace

ControlPictureBuf::~ControlPictureBuf() { sync(); }

void ControlPictureBuf::flush_pending_as_broken() {
  for (std::size_t i = 0; i < pending_.size(); ++i) put(kReplacement, 3);
  pending_.clear();
}

void ControlPictureBuf::finish_sequence() {
  const char32_t c = utf8_code_point(pending_);
  if (c >= 0x80 && c <= 0x9F) {
    put(kReplacement, 3);  // CSI, OSC and the like in eight bits
  } else if (is_direction_mark(c)) {
    char picture[16];
    const int n = std::snprintf(picture, sizeof picture, "<U+%04X>", static_cast<unsigned>(c));
    put(picture, n);
  } else {
    put(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  }
  pending_.clear();
}

ControlPictureBuf::int_type ControlPictureBuf::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
  if (!pending_.empty()) {
    const Lead l = lead(static_cast<unsigned char>(pending_[0]));
    const bool second = pending_.size() == 1;
    if (second ? c >= l.low && c <= l.high : c >= 0x80 && c <= 0xBF) {
      pending_ += static_cast<char>(c);
      if (pending_.size() == l.length) finish_sequence();
      return ch;
    }
    flush_pending_as_broken();  // and the byte that broke it starts afresh
  }
  if (c < 0x80) {
    std::string shown;
    append_shown(shown, static_cast<char>(c));
    put(shown.data(), static_cast<std::streamsize>(shown.size()));
  } else if (lead(c).length) {
    pending_ = static_cast<char>(c);
  } else {
    put(kReplacement, 3);  // a byte no UTF-8 sequence starts with: 0x9B is CSI to some terminals
  }
  return ch;
}

std::streamsize ControlPictureBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize i = 0;
  while (i < n) {
    if (!pending_.empty() || !passes(static_cast<unsigned char>(s[i]))) {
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
  flush_pending_as_broken();  // a sequence cut short by the end of the output
  return target_->pubsync();
}

}  // namespace cf
