#pragma once
// What the core needs from the operating system, in one place; one source file per
// system implements it.
#include <filesystem>
#include <optional>

namespace cf::platform {

// Whether this process may write the file that stands at `path` (a file read-only for
// everyone is not writable, even for an administrator).
bool may_write(const std::filesystem::path& path);

// The home folder of the user running the program, from the system's user database:
// for when the environment does not say it. None when the user has no entry.
std::optional<std::filesystem::path> user_home_from_system();

// Whether the file belongs to the user running the program or to the administrator,
// so that no other local user can have put it there.
bool owned_by_user_or_admin(const std::filesystem::path& path);

}  // namespace cf::platform
