#pragma once
// The channel editor's file (IOLink_SetAccess.xml): open, OK, and the command line's
// one-step edits of a port.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/actions/outcome.h"
#include "core/app/app_paths.h"
#include "core/app/load_status.h"
#include "core/channels/channel_set.h"

namespace cf {

// Opening the editor: the channels read under the configuration lock, released again.
// The refusal when the lock is busy; otherwise `status` tells how the channel file read
// (a malformed file is shown, and replaced only with the user's consent at OK).
std::optional<Message> open_channels(const AppPaths& paths, const std::filesystem::path& configuration,
                                     std::chrono::milliseconds wait, std::unique_ptr<ChannelSet>& out,
                                     LoadStatus& status);

// The channels for a report (check, map, export) without the lock: refused when
// ParGen.xml or the channel file cannot be read, since both would give a wrong picture.
std::optional<Message> read_channels(const AppPaths& paths, const std::filesystem::path& configuration,
                                     std::unique_ptr<ChannelSet>& out);

// The configuration check: warnings in order, then the error if any; when it passes,
// also the warnings of OK (a device on a disabled port, items sharing bits).
std::vector<Message> check_channels(const ChannelSet& set);

// OK of the editor: the check (warnings told one by one, the error refuses), a device on a
// disabled port told, items sharing bits asked about (No goes back), the lock, the
// question before replacing a file that was unreadable or changed meanwhile, save.
Outcome save_channels(ChannelSet& set, std::chrono::milliseconds wait, const Prompts& prompts);

// One edit of the command line in one step: lock, read (refused as read_channels is),
// `edit`, check (warnings, and those of OK, told), save. Declined when `edit` stops it.
Outcome edit_channels(const AppPaths& paths, const std::filesystem::path& configuration, std::chrono::milliseconds wait,
                      const Prompts& prompts, const std::function<Outcome(ChannelSet&)>& edit);

}  // namespace cf
