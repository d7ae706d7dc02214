#pragma once
// The gateway address each configuration was last updated at, kept per user beside the
// settings file: the update dialog offers it for that configuration only, so an address
// used with another configuration never invites updating the wrong gateway.
#include <filesystem>
#include <optional>
#include <string>

#include "core/app/app_paths.h"
#include "core/base/message.h"

namespace cf {

// The address last sent for the configuration (its folder), or nothing.
std::optional<std::string> remembered_update_address(const AppPaths& paths, const std::filesystem::path& configuration);

// Remembers `address` for the configuration; the other configurations' entries stay.
std::optional<Message> remember_update_address(const AppPaths& paths, const std::filesystem::path& configuration,
                                               const std::string& address);

}  // namespace cf
