#pragma once
// An IPv4 address as the user types it into four boxes or a setting remembers it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace cf {

using IpParts = std::array<std::string, 4>;

// "a.b.c.d" split at its first three dots (the rest is the fourth part), untrimmed;
// nothing when it has fewer than three dots.
std::optional<IpParts> split_ip(std::string_view text);

// The remembered device address split into its four trimmed parts, when each part is a
// decimal 0-255; nothing otherwise (the dialog then keeps what its boxes show).
std::optional<IpParts> remembered_ip_parts(const std::string& text);

// The address the four parts name, as "a.b.c.d" of their numbers; nothing unless each
// part (trimmed) is a decimal 0-255. No name is ever looked up.
std::optional<std::string> ip_host(const IpParts& parts);

// "A.B.C.D" as the four boxes of the update dialog; anything that is not four parts is
// one part, refused later like a bad part.
IpParts address_parts(std::string_view text);

// The parts joined with "." exactly as typed (the job file and the remembered setting).
std::string joined_ip(const IpParts& parts);

}  // namespace cf
