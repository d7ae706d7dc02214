/*
 * Splits dotted text into four string parts and checks them as numbers, in two separate steps:
 * split_ip only cuts at dots, while remembered_ip_parts and ip_host pass the parts through
 * byte_value and give up at the first bad one.
 */
#include "core/base/ip_address.h"

#include "core/base/text_util.h"

namespace cf {

namespace {

// A part of an address: decimal digits only (after trimming) worth 0-255.
std::optional<int> byte_value(const std::string& part) {
  const std::string t = trim(part);
  // Three digits cap the value at 999, so v cannot overflow; leading zeros pass, and "007" gives
  // 7.
  if (t.empty() || t.size() > 3) return std::nullopt;
  int v = 0;
  for (const char ch : t) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + (ch - '0');
  }
  if (v > 255) return std::nullopt;
  return v;
}

}  // namespace

std::optional<IpParts> split_ip(std::string_view text) {
  IpParts parts;
  std::size_t from = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.', from);
    if (dot == std::string_view::npos) return std::nullopt;
    parts[i] = std::string(text.substr(from, dot - from));
    from = dot + 1;
  }
  // Further dots stay in the fourth part: "1.2.3.4.5" yields "4.5" here, which byte_value refuses.
  parts[3] = std::string(text.substr(from));
  return parts;
}

std::optional<IpParts> remembered_ip_parts(const std::string& text) {
  auto parts = split_ip(trim(text));
  if (!parts) return std::nullopt;
  for (std::string& p : *parts) {
    p = trim(p);
    if (!byte_value(p)) return std::nullopt;
  }
  return parts;
}

std::optional<std::string> ip_host(const IpParts& parts) {
  std::string host;
  for (const std::string& p : parts) {
    const auto v = byte_value(p);
    if (!v) return std::nullopt;
    if (!host.empty()) host += '.';
    host += std::to_string(*v);
  }
  return host;
}

std::string joined_ip(const IpParts& parts) { return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3]; }

// Without three dots the whole text lands in the first part and the other three stay empty.
IpParts address_parts(std::string_view text) { return split_ip(text).value_or(IpParts{std::string(text)}); }

}  // namespace cf
