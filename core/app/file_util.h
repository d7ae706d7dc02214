#pragma once
// Safe file writing and the common way of reading the program's own XML files.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "app/load_status.h"
#include "app/message.h"

namespace cf {

// Writes the bytes to a temporary file in the same folder and renames it over the
// target, so an interrupted save never leaves a half-written file. On failure the
// target is untouched and the message names it and the reason.
std::optional<Message> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Message for a file that cannot be written.
Message write_failed_message(const std::filesystem::path& file, const std::string& reason);

// Reads a whole regular file into a buffer one byte longer than the file (a zero ends
// it), with as few system calls as the platform allows. A file that cannot be read is
// reported as malformed, with the reason.
LoadStatus read_whole_file(const std::filesystem::path& path, std::unique_ptr<char[]>& bytes, std::size_t& size);

// Loads a file into `doc` (comments kept). A missing file is not an error of its own.
LoadStatus load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc);

// The first top-level element: a declaration or a comment before the root is skipped.
pugi::xml_node first_element(const pugi::xml_document& doc);

// Serialises without declaration, indented, UTF-8, and writes it atomically.
std::optional<Message> save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path);

// Calls f(element) for every element child, in document order (comments and text skipped).
template <typename F>
void for_each_element(pugi::xml_node parent, F&& f) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) f(c);
}

}  // namespace cf
