#pragma once
// Set Communication (ParGen.xml): open, OK, and the command line's `set`.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/actions/outcome.h"
#include "core/comm/comm_params.h"

namespace cf {

// The values as the editor shows them, and the file's bytes as they were read (none:
// no file), to tell at OK whether another program changed it meanwhile.
struct CommunicationFile {
  CommParams values;
  std::optional<std::string> bytes;
};

// Reads ParGen.xml under the configuration lock, released again before returning: the
// refusal when the lock is busy or the file cannot be parsed.
std::optional<Message> open_communication(const std::filesystem::path& configuration, std::chrono::milliseconds wait,
                                          CommunicationFile& out);

// OK: the check, the lock, the question when the file changed since `opened`, the
// write. On success `opened` holds what was written.
Outcome save_communication(const std::filesystem::path& configuration, const CommParams& values,
                           CommunicationFile& opened, std::chrono::milliseconds wait, const Prompts& prompts);

// ELEMENT=VALUE edits in one step: lock, read, apply each as the editor's controls
// would allow, check, write. Nothing is written when one is refused.
std::optional<Message> set_communication(const std::filesystem::path& configuration,
                                         const std::vector<std::pair<std::string, std::string>>& assignments,
                                         std::chrono::milliseconds wait);

}  // namespace cf
