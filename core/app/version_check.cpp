#include "core/app/version_check.h"

#include <algorithm>
#include <cctype>

#include "core/app/app_paths.h"
#include "core/base/text_util.h"

namespace cf {

int version_number(std::string_view ver) {
  const std::size_t blank = ver.find(' ');
  const std::string t = trim(blank == std::string_view::npos ? ver : ver.substr(blank + 1));
  if (t.size() < 5) return -1;
  const std::string digits{t[0], t[2], t[3], t[4]};  // the separator is skipped
  int v = 0;
  for (const char ch : digits) {
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
  }
  return v;
}

bool reply_names_newer_version(std::string_view reply) {
  if (reply.size() > kVersionReplyLimit) return false;
  const bool text = std::all_of(reply.begin(), reply.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n';
  });
  if (!text) return false;
  std::string r = trim(reply);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (r.empty() || r == "VER. 0.000") return false;
  const int local = version_number(ProductIdentity::software_version);
  const int remote = version_number(r);
  return local != -1 && remote != -1 && remote > local;
}

}  // namespace cf
