#pragma once
// Our own small per-user files beside the settings (what updates and windows remember):
// read as one root element, rewritten whole under a lock so that each writer keeps the
// entries of the others. A file that cannot be read only remembers nothing.
#include <filesystem>
#include <functional>
#include <optional>
#include <pugixml.hpp>

#include "core/base/message.h"

namespace cf {

// The file's `root` element, or an empty node when the file is missing, unreadable or
// holds something else.
pugi::xml_node read_user_file(const std::filesystem::path& file, const char* root, pugi::xml_document& doc);

// Reads the file again under its lock, lets `change` edit its root element (made when
// there is none) and writes it back atomically.
std::optional<Message> change_user_file(const std::filesystem::path& file, const char* root,
                                        const std::function<void(pugi::xml_node root)>& change);

// Sets an attribute, adding it where the element has none.
void set_attribute(pugi::xml_node element, const char* name, const char* value);

}  // namespace cf
