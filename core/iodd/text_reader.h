#pragma once
// The texts of a description's language blocks, all of them or those a decode names.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/base/text_util.h"
#include "core/iodd/iodd_model.h"

namespace cf::iodd_xml {

// The ids of the texts a decode keeps, letter case ignored as texts are looked up. A
// description may name a hundred ids among thousands of texts: most are told apart by
// their length alone.
class TextIds {
 public:
  explicit TextIds(std::vector<XmlText> ids) : ids_(std::move(ids)) {
    for (XmlText id : ids_) lengths_ |= id.size() < 64 ? std::uint64_t{1} << id.size() : 0;
  }
  bool holds(const char* text_id) const {
    const std::size_t n = std::strlen(text_id);
    if (n < 64 && !(lengths_ >> n & 1)) return false;
    return std::any_of(ids_.begin(), ids_.end(), [&](XmlText id) { return equals_ignore_case(id, {text_id, n}); });
  }

 private:
  std::vector<XmlText> ids_;
  std::uint64_t lengths_ = 0;
};

// The texts to keep; all of them when there is no such list.
using TextFilter = const TextIds*;

// Appends the texts of one language block. Every text is checked for its id and value,
// kept or not.
void read_texts(pugi::xml_node language, IoddTexts& into, bool only_text_elements, TextFilter wanted = nullptr);
// The primary language block of an ExternalTextCollection, in place of what `into` held.
void read_text_collection(pugi::xml_node collection, IoddTexts& into, bool only_text_elements,
                          TextFilter wanted = nullptr);

}  // namespace cf::iodd_xml
