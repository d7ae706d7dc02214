#pragma once
// An update program may outlive the front end that started it (a killed window, a
// command past its wait). It is recorded from its start by process id and start time,
// once for the program (one job file for all) and once in its configuration's folder:
// whoever finds a live record leaves the job and that configuration alone until it ends.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace cf {

// Records the process as running; false when it has ended already or nothing could be
// written.
bool write_updater_record(const std::filesystem::path& record, std::int64_t process_id);
// The recorded process id while that process still runs; a record of one that ended,
// or of a later process given the same id, or one nobody can read, is removed.
std::optional<std::int64_t> recorded_updater(const std::filesystem::path& record);
void remove_updater_record(const std::filesystem::path& record);

// The record of the updater that reads this configuration's images.
std::filesystem::path configuration_updater_record(const std::filesystem::path& configuration);

}  // namespace cf
