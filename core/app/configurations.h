#pragma once
// Configurations are the sub-folders of PROJECTS: creating, listing and choosing them.
#include <optional>
#include <string>
#include <vector>

#include "core/app/app_paths.h"
#include "core/base/message.h"

namespace cf {

// Creates PROJECTS/<name> and its bin folder. The name is used exactly as typed; a
// name that is not a plain folder name is refused and nothing is created.
// Returns the refusal (empty name, not valid, exists; bin not created), or nothing.
std::optional<Message> create_configuration(const AppPaths& paths, const std::string& name);

// The sub-folders of PROJECTS in the order the file system lists them.
std::vector<std::string> list_configurations(const AppPaths& paths);

// Position of `name` in `names`, compared case-insensitively; -1 when absent.
int search_configuration(const std::vector<std::string>& names, const std::string& name);

// Makes the configuration active when its folder exists; otherwise none is active
// and the name stays remembered.
void activate_configuration(const AppPaths& paths, ActiveProject& project, const std::string& name);

}  // namespace cf
