#pragma once
// New and Open Configuration, and the language the program speaks.
#include <filesystem>
#include <optional>
#include <string>

#include "core/app/app_paths.h"
#include "core/base/message.h"
#include "core/lang/ui_texts.h"

namespace cf {

// New Configuration: PROJECTS/<name> with its bin folder, made the active one. The
// refusal when the name is empty, not a plain folder name, or taken; nothing changes then.
std::optional<Message> new_configuration(const AppPaths& paths, const std::string& name, ActiveProject& project);

// Open Configuration: the configuration becomes the active one; the refusal when its
// folder does not exist (none is active then, the name stays remembered), or a warning
// (it is open) when Windows could not use its name.
std::optional<Message> open_configuration(const AppPaths& paths, const std::string& name, ActiveProject& project);

// The texts of the language file `name` of LANGUAGE, the built-in English when there is
// none; `name` becomes the language in use.
void change_language(const AppPaths& paths, UiTexts& texts, std::string& name);

// The built-in texts written as a .lng file in one step (`lang export --output`); never
// over a file the program keeps.
std::optional<Message> export_builtin_language(const AppPaths& paths, const std::filesystem::path& file);

}  // namespace cf
