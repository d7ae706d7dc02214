#pragma once
// Safe file writing and the common way of reading the program's own XML files.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace cf {

// Writes the bytes to a temporary file in the same folder and renames it over the
// target, so an interrupted save never leaves a half-written file. On failure the
// target is untouched and `error` says why.
bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);

bool read_file(const std::filesystem::path& path, std::string& bytes);

// Reads a whole regular file into a buffer one byte longer than the file (a zero ends
// it), with as few system calls as the platform allows.
enum class ReadStatus { Ok, Missing, Failed };
ReadStatus read_whole_file(const std::filesystem::path& path, std::unique_ptr<char[]>& bytes, std::size_t& size);

enum class XmlLoadStatus { Ok, Missing, Malformed };

struct XmlLoad {
  XmlLoadStatus status = XmlLoadStatus::Missing;
  std::string reason;  // parser's description and position when malformed
  explicit operator bool() const { return status == XmlLoadStatus::Ok; }
};

// Loads a file into `doc` (comments kept). A missing file is not an error of its own.
XmlLoad load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc);

// The first top-level element: a declaration or a comment before the root is skipped.
pugi::xml_node first_element(const pugi::xml_document& doc);

// Serialises without declaration, indented, UTF-8, and writes it atomically.
bool save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path, std::string* error = nullptr);

// Calls f(element) for every element child, in document order (comments and text skipped).
template <typename F>
void for_each_element(pugi::xml_node parent, F&& f) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) f(c);
}

}  // namespace cf
