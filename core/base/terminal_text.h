#pragma once
// Text for a terminal: outside text (a description's names, a file name) may carry
// control characters, and an escape sequence printed raw can retitle the window, clear
// the screen or set the clipboard. Output that ends in a pipe ends in a terminal too.
#include <ostream>
#include <streambuf>
#include <string>

namespace cf {

// Passes text on with each control character but line feed and tab replaced by its
// picture (ESC by U+241B, DEL by U+2421), the C1 controls and every byte that is no
// UTF-8 by U+FFFD, and the marks and overrides of text direction by their code ("<U+202E>").
class ControlPictureBuf : public std::streambuf {
 public:
  explicit ControlPictureBuf(std::streambuf* target) : target_(target) {}
  ~ControlPictureBuf() override;

 protected:
  int_type overflow(int_type c) override;
  // Runs of bytes that pass unchanged go to the target at once.
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void put(const char* bytes, std::streamsize n) { target_->sputn(bytes, n); }
  void finish_sequence();
  void flush_pending_as_broken();
  std::streambuf* target_;
  std::string pending_;  // a UTF-8 sequence begun, held until it is whole or broken
};

// An output stream that shows control characters as pictures; the target stays usable
// for output that must pass unchanged (a file's bytes printed to standard output).
class TerminalStream : public std::ostream {
 public:
  explicit TerminalStream(std::ostream& target) : std::ostream(nullptr), buf_(target.rdbuf()) { rdbuf(&buf_); }

 private:
  ControlPictureBuf buf_;
};

}  // namespace cf
