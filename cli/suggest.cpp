#include "cli/suggest.h"

#include <algorithm>

#include "core/base/text_util.h"

namespace cf {

std::vector<std::string> listed_values(const std::string& text) {
  const std::size_t open = text.find('{'), close = text.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  std::vector<std::string> pieces;
  const std::string list = text.substr(open + 1, close - open - 1);
  // Running up to and including the end keeps an empty last piece, so "{}" yields one empty value.
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    pieces.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  std::vector<std::string> values;
  // For "{;,,,|}" the pieces are ";", two empty ones and "|", which become ";", "," and "|".
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The value "," itself leaves two empty pieces.
    if (pieces[i].empty() && i + 1 < pieces.size() && pieces[i + 1].empty()) {
      values.emplace_back(",");
      ++i;
    } else {
      values.push_back(pieces[i]);
    }
  }
  return values;
}

void say_closest(std::ostream& err, const std::string& what, const std::string& word,
                 const std::vector<std::string>& candidates) {
  const std::vector<std::string> near = closest(word, candidates);
  if (near.empty()) return;
  err << "The most similar " << what << (near.size() == 1 ? " is" : "s are") << '\n';
  for (const std::string& n : near) err << "  " << n << '\n';
}

}  // namespace cf
