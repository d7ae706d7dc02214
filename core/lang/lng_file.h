#pragma once
// Language files: decoding by byte-order mark and the line rules of the .lng format.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/load_status.h"

namespace cf {

// Bytes of a text file as UTF-8: a byte-order mark selects UTF-8, UTF-16 LE or BE;
// without one the ANSI code page applies, taken as Windows-1252.
std::string decode_text_bytes(std::string_view bytes);

// Every line format is accepted, so a file that can be read is never malformed.
LoadStatus read_language_file(const std::filesystem::path& file, std::string& utf8_text);

// Calls `apply(index, text)` for every line that sets an entry, in file order.
void for_each_language_line(std::string_view utf8_text, const std::function<void(int, std::string)>& apply);

}  // namespace cf
