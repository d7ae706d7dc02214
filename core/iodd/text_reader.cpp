// The texts of a description's language blocks.
#include "core/iodd/text_reader.h"

#include <algorithm>
#include <cstring>

#include "core/iodd/xml_reading.h"

namespace cf::iodd_xml {

void read_texts(pugi::xml_node language, IoddTexts& into, bool only_text_elements, TextFilter wanted) {
  // The child count is an upper bound, so both lists are reserved at once; with a filter it would
  // claim room for texts that are then dropped.
  if (!wanted) {
    const std::size_t count = into.ids.size() + children(language);
    into.ids.reserve(count);
    into.primary_texts.reserve(count);
  }
  for_each_element(language, [&](pugi::xml_node t) {
    if (only_text_elements && !named(t, "Text")) return;
    const char *id = nullptr, *value = nullptr;
    read_attrs(t, {AttrField{"id", &id}, AttrField{"value", &value}});
    // Called for its throw alone: the attribute is known to be absent, and the DecodeError names
    // it.
    if (!id) required(t, "id");
    if (!value) required(t, "value");
    if (wanted && !wanted->holds(id)) return;
    // The two lists run in parallel: an id and its text share one position.
    into.ids.push_back(id);
    into.primary_texts.push_back(value);
  });
}

void read_text_collection(pugi::xml_node collection, IoddTexts& into, bool only_text_elements, TextFilter wanted) {
  const pugi::xml_node primary = child(collection, "PrimaryLanguage");
  if (!primary) return;
  // Throws when xml:lang is missing, before clear_texts has run.
  into.Lang_Code_Primary = required(primary, "xml:lang");
  into.clear_texts();
  read_texts(primary, into, only_text_elements, wanted);
}

}  // namespace cf::iodd_xml
