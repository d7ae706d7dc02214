/*
 * Remembers a running updater in a small file holding its process id and start time. The pair is
 * compared with the live process when read, because the system can give an old id to a new
 * process.
 */
#include "core/app/updater_record.h"

#include <string>

#include "core/base/file_util.h"
#include "core/base/text_util.h"
#include "core/platform/platform.h"

namespace cf {

bool write_updater_record(const std::filesystem::path& record, std::int64_t process_id) {
  const auto started = platform::process_start_time(process_id);
  if (!started) return false;
  return !write_file_atomic(record, std::to_string(process_id) + " " + std::to_string(*started) + "\n");
}

std::optional<std::int64_t> recorded_updater(const std::filesystem::path& record) {
  const std::optional<std::string> text = file_bytes(record, 256);
  if (!text) return std::nullopt;
  std::int64_t pid = 0, started = 0;
  const std::size_t space = text->find(' ');
  if (space != std::string::npos) {
    pid = parse_int64(text->substr(0, space)).value_or(0);
    // For "4711 98765\n" pid is 4711, and trim drops the newline that parse_int64 would refuse.
    started = parse_int64(trim(text->substr(space + 1))).value_or(0);
  }
  // An ended process has no start time to match, so its record is removed, as is one that does not
  // parse and leaves pid at 0.
  if (pid > 0 && platform::process_start_time(pid) == started) return pid;
  remove_updater_record(record);
  return std::nullopt;
}

void remove_updater_record(const std::filesystem::path& record) {
  std::error_code ec;
  std::filesystem::remove(record, ec);
}

std::filesystem::path configuration_updater_record(const std::filesystem::path& configuration) {
  return configuration / ".cf52816-updating";
}

}  // namespace cf
