/*
 * Expands the text table into a constexpr list and derives two views from it: an array addressed
 * by index, for single lookups, and the list of entries marked as added. Each view is built on its
 * first call and kept for the rest of the run, so the returned references stay valid.
 */
#include "core/lang/ui_texts.h"

#include <array>

namespace cf {

namespace {

struct Entry {
  int index;
  const char* text;
  bool added;
};

// Every entry of the text table; all other indexes are " ".
constexpr Entry kBuiltin[] = {
#define CF_TEXT(name, index, english) {index, english, false},
#define CF_ADDED(name, index, english) {index, english, true},
#define CF_TEXT_UNNAMED(index, english) {index, english, false},
#define CF_ADDED_UNNAMED(index, english) {index, english, true},
#include "core/base/text_table.inc"
#undef CF_TEXT
#undef CF_ADDED
#undef CF_TEXT_UNNAMED
#undef CF_ADDED_UNNAMED
};

// Two lines of the table with one index would leave one of them unseen.
constexpr bool indexes_unique() {
  // Compares each pair once; as it runs inside the static_assert, the quadratic cost falls on the
  // build alone.
  for (std::size_t i = 0; i < std::size(kBuiltin); ++i)
    for (std::size_t j = i + 1; j < std::size(kBuiltin); ++j)
      if (kBuiltin[i].index == kBuiltin[j].index) return false;
  return true;
}
static_assert(indexes_unique(), "two UI texts share an index");

const std::array<std::string, UiTexts::kCount>& builtin_table() {
  static const std::array<std::string, UiTexts::kCount> table = [] {
    std::array<std::string, UiTexts::kCount> t;
    t.fill(" ");
    // The index is a plain subscript here, so a table line must use one from 0 to kCount - 1.
    for (const Entry& e : kBuiltin) t[static_cast<std::size_t>(e.index)] = e.text;
    return t;
  }();
  return table;
}

}  // namespace

const std::string& builtin_text(int index) {
  static const std::string blank = " ";
  // An index out of range reads like an unused entry.
  if (index < 0 || index >= UiTexts::kCount) return blank;
  return builtin_table()[static_cast<std::size_t>(index)];
}

const std::vector<AddedText>& added_texts() {
  static const std::vector<AddedText> added = [] {
    std::vector<AddedText> v;
    for (const Entry& e : kBuiltin)
      if (e.added) v.push_back({e.index, e.text});
    return v;
  }();
  return added;
}

}  // namespace cf
