#pragma once
// Typos on the command line: the names nearest to what was typed, said as a hint.
#include <ostream>
#include <string>
#include <vector>

#include "core/base/text_util.h"

namespace cf {

// The values of a list as the command line's parser writes it, "{csv,html,json}" (the
// braces and what stands before them skipped); the value "," is kept. Empty without braces.
std::vector<std::string> listed_values(const std::string& text);

// "The most similar FIELD is\n  position\n", or nothing when none is close.
void say_closest(std::ostream& err, const std::string& what, const std::string& word,
                 const std::vector<std::string>& candidates);

}  // namespace cf
