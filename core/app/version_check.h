#pragma once
// Is there a newer version of this program? The reply of the maker's version service
// read against the built-in version.
#include <cstddef>
#include <string>
#include <string_view>

namespace cf {

// "1.016" -> 1016, "VER. 1.020" -> 1020: the text after the first blank, its first,
// third, fourth and fifth characters as a decimal number; -1 when that is not one.
int version_number(std::string_view ver);

// Replies longer than this are not a version number.
inline constexpr std::size_t kVersionReplyLimit = 256;

// True when the service's reply names a version above the built-in one. An empty,
// over-long or non-text reply, or "VER. 0.000", names none.
bool reply_names_newer_version(std::string_view reply);

}  // namespace cf
