/*
 * Turns a LoadStatus into text, as one string through what() or as a Message through
 * malformed_file_message; both take their wording from description().
 */
#include "core/base/load_status.h"

#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

std::string LoadStatus::description() const {
  if (kind == Kind::Missing) return "the file is missing";
  if (offset < 0) return reason;
  return reason + " at offset " + std::to_string(offset);
}

std::string LoadStatus::what() const { return path_utf8(file) + ": " + description(); }

Message malformed_file_message(const LoadStatus& status) {
  return error_message(ui::kFileMalformed, {path_utf8(status.file), status.description()});
}

}  // namespace cf
