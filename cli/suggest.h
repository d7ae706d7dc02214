#pragma once
// Typos on the command line: the names nearest to what was typed, said as a hint.
#include <ostream>
#include <string>
#include <vector>

namespace cf {

// The values of a list as the command line's parser writes it, "{csv,html,json}" (the
// braces and what stands before them skipped); the value "," is kept. Empty without braces.
std::vector<std::string> listed_values(const std::string& text);

// Letters to change, add or drop to make one word the other.
std::size_t edit_distance(const std::string& a, const std::string& b);

// The candidates within two letters of `word` (in any case), or that start with it.
std::vector<std::string> closest(const std::string& word, const std::vector<std::string>& candidates);

// "The most similar FIELD is\n  position\n", or nothing when none is close.
void say_closest(std::ostream& err, const std::string& what, const std::string& word,
                 const std::vector<std::string>& candidates);

}  // namespace cf
