#pragma once
// How reading an outside file went, the one shape every reader returns. Like pugixml's
// xml_parse_result it converts to bool and says what went wrong and where.
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/base/message.h"

namespace cf {

struct LoadStatus {
  enum class Kind { Ok, Missing, Malformed };

  Kind kind = Kind::Ok;
  std::filesystem::path file;  // the file the status is about
  std::string reason;          // the parser's description, or why the file cannot be read
  std::ptrdiff_t offset = -1;  // byte offset of a parse error; -1 when there is none

  static LoadStatus success(std::filesystem::path f) { return {Kind::Ok, std::move(f), {}, -1}; }
  static LoadStatus missing_file(std::filesystem::path f) { return {Kind::Missing, std::move(f), {}, -1}; }
  static LoadStatus malformed_file(std::filesystem::path f, std::string why, std::ptrdiff_t at = -1) {
    return {Kind::Malformed, std::move(f), std::move(why), at};
  }

  explicit operator bool() const { return ok(); }
  bool ok() const { return kind == Kind::Ok; }
  bool is_missing() const { return kind == Kind::Missing; }
  bool is_malformed() const { return kind == Kind::Malformed; }

  // The reason with the offset where there is one: "unexpected end of data at offset 12".
  std::string description() const;
  // "<file>: <description>", or "<file>: the file is missing".
  std::string what() const;
};

// A program file (ParGen.xml, IOLink_SetAccess.xml ...) that exists but cannot be read:
// the message naming the file and the reason.
Message malformed_file_message(const LoadStatus& status);

}  // namespace cf
