#pragma once
// The small readers every part of a description's decode uses: names without their
// namespace prefix, attributes read in one pass, numbers and texts with the refusal a
// required one gives. Inline: they run for every element of every description.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "core/base/file_util.h"
#include "core/base/text_util.h"
#include "core/iodd/iodd_model.h"

namespace cf::iodd_xml {

namespace fs = std::filesystem;

// Stops the decode; what was read so far stays in the model.
struct DecodeError {
  std::string reason;
  fs::path file;  // empty: the description being decoded
  std::ptrdiff_t offset = -1;
};

// Element and attribute names are compared without their namespace prefix: real
// IODDs use a default namespace, some a prefix.
inline const char* local_name(const char* name) {
  for (const char* p = name; *p; ++p)
    if (*p == ':') return p + 1;
  return name;
}

// Exact name comparison. Inline: the names are short and most comparisons fail at the
// first character, where a library call costs more than the comparison.
inline bool same(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (!*a) return true;
  return false;
}

// True when the element is called `name`, whatever its prefix. The names looked for hold
// no colon, so a prefix ends at or after the first difference: only the rest is scanned.
inline bool named(pugi::xml_node n, const char* name) {
  const char* a = n.name();
  for (const char* b = name; *a == *b; ++a, ++b)
    if (!*a) return true;
  for (; *a; ++a)
    if (*a == ':') return same(a + 1, name);
  return false;
}

inline pugi::xml_node child(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && named(c, name)) return c;
  return {};
}

// Attributes read in one pass over the element: each value, or nullptr when absent.
struct AttrField {
  const char* name;
  const char** value;
};

template <std::size_t N>
inline void read_attrs(pugi::xml_node n, const AttrField (&fields)[N]) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    for (const AttrField& f : fields)
      if (same(name, f.name)) {
        *f.value = a.value();
        break;
      }
  }
}

// The number of child nodes: a bound for the elements a list will take, reserved at once.
inline std::size_t children(pugi::xml_node parent) {
  std::size_t n = 0;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

// The attribute called `name`; pugixml's own lookup calls strcmp for every attribute.
inline pugi::xml_attribute attribute(pugi::xml_node n, const char* name) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (same(a.name(), name)) return a;
  return {};
}

inline std::int32_t int_or(const char* v, std::int32_t fallback) {
  if (!v) return fallback;
  const auto parsed = parse_int32(v);
  return parsed ? *parsed : fallback;
}

inline bool is_true(const char* v) { return v && same(v, "true"); }

inline XmlText text_of(const char* v) { return v ? XmlText(v) : XmlText(); }

inline bool boolean(pugi::xml_node n, const char* name) { return is_true(attribute(n, name).value()); }

inline std::int32_t integer(pugi::xml_node n, const char* name, std::int32_t fallback) {
  const pugi::xml_attribute a = attribute(n, name);
  return int_or(a ? a.value() : nullptr, fallback);
}

// A name or type trimmed and upper-cased, without allocating: the names compared
// this way are short, a longer one matches nothing.
class UpperKey {
 public:
  explicit UpperKey(const char* text) {
    std::string_view v(text);
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= 0x20) v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= 0x20) v.remove_suffix(1);
    if (v.size() > sizeof buf_) return;
    for (char c : v) buf_[size_++] = upper_ascii(c);
  }
  std::string_view view() const { return {buf_, size_}; }
  bool operator==(const char* literal) const { return view() == literal; }

 private:
  char buf_[24];
  std::size_t size_ = 0;
};

// Element name compared upper-cased after trimming.
inline UpperKey upper_name(pugi::xml_node n) { return UpperKey(local_name(n.name())); }

inline XmlText text_or(pugi::xml_node n, const char* name, const char* fallback = "") {
  const pugi::xml_attribute a = attribute(n, name);
  return a ? a.value() : fallback;
}

inline void guarded(pugi::xml_node n, const char* name, XmlText& field) {
  if (const pugi::xml_attribute a = attribute(n, name)) field = a.value();
}

inline XmlText required(pugi::xml_node n, const char* name) {
  const pugi::xml_attribute a = attribute(n, name);
  if (!a)
    throw DecodeError{std::string("element ") + local_name(n.name()) + " lacks the required attribute " + name, {}};
  return a.value();
}

inline std::int64_t integer64(pugi::xml_node n, const char* name) {
  const auto v = parse_int64(attribute(n, name).value());
  return v ? *v : 0;
}

inline float float32(pugi::xml_node n, const char* name) {
  const char* s = attribute(n, name).value();
  const char* end = s + std::strlen(s);
  float v = 0;
  const auto r = std::from_chars(s, end, v);
  return r.ec == std::errc() && r.ptr == end ? v : 0.0f;
}

// The xsi:type of a type element, trimmed and upper-cased.
inline UpperKey xsi_type(pugi::xml_node n) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* colon = std::strchr(name, ':');
    if (colon && same(colon + 1, "type")) return UpperKey(a.value());
  }
  return UpperKey("");
}

// "textId" of a child element such as Name: child guarded, attribute required.
inline void child_text_id(pugi::xml_node parent, const char* element, XmlText& field) {
  if (const pugi::xml_node c = child(parent, element)) field = required(c, "textId");
}

// The same where a missing attribute just leaves the field empty.
inline void child_text_id_optional(pugi::xml_node parent, const char* element, XmlText& field) {
  if (const pugi::xml_node c = child(parent, element)) guarded(c, "textId", field);
}

}  // namespace cf::iodd_xml
