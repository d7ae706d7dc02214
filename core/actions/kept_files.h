#pragma once
// The files the program keeps for itself, which no export may replace: a configuration's
// stored files, images, description copies, locks and records, and the program's
// settings and state.
#include <filesystem>
#include <optional>

#include "core/app/app_paths.h"
#include "core/base/message.h"

namespace cf {

// The refusal when `target`, or where its links lead, is such a file; nothing for any
// other path, a new file beside them included.
std::optional<Message> kept_file_refusal(const AppPaths& paths, const std::filesystem::path& target);

}  // namespace cf
