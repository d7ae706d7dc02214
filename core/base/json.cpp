/*
 * Builds a tree of values and writes it in one recursive pass. A scalar becomes finished JSON text
 * when it is constructed, so text() returns it untouched; objects and arrays share one list of key
 * and value pairs, and each container applies its own layout while handing the depth down to its
 * children.
 */
#include "core/base/json.h"

#include "core/base/text_util.h"

namespace cf {

Json::Json(std::string_view text) : raw_(json_string(text)) {}

Json Json::raw(std::string text) {
  Json j;
  j.raw_ = std::move(text);
  return j;
}

// Text such as "007" or "+7" is written as 7, so its spelling is lost; a number beyond 32 bits
// stays a quoted string.
Json Json::number_or_text(const std::string& text) {
  const auto n = parse_int32(text);
  return n ? Json(*n) : Json(text);
}

Json Json::object(Layout layout) {
  Json j;
  j.kind_ = Kind::Object;
  j.layout_ = layout;
  return j;
}

Json Json::array(Layout layout) {
  Json j;
  j.kind_ = Kind::Array;
  j.layout_ = layout;
  return j;
}

Json& Json::add(std::string key, Json value) {
  // Keys are not compared with earlier ones: a repeated key is written twice, in the order added.
  entries_.emplace_back(std::move(key), std::move(value));
  return *this;
}

Json& Json::push(Json value) {
  entries_.emplace_back(std::string(), std::move(value));
  return *this;
}

std::string Json::text(int depth) const {
  if (kind_ == Kind::Raw) return raw_;
  const bool object = kind_ == Kind::Object;
  const char open = object ? '{' : '[';
  const char close = object ? '}' : ']';
  if (entries_.empty()) return {open, close};
  const auto indent = [](int levels) { return std::string(2 * static_cast<std::size_t>(levels), ' '); };
  // Where the entries go and at what depth their own values are written.
  const int inner = layout_ == Layout::Lines || layout_ == Layout::Hanging ? depth + 1 : depth;
  std::string out(1, open);
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const auto& [key, value] = entries_[k];
    switch (layout_) {
      case Layout::Line:
        if (k) out += ", ";
        break;
      case Layout::Compact:
        if (k) out += ',';
        break;
      case Layout::Lines:
      case Layout::Flush:
        out += k ? ",\n" : "\n";
        out += indent(inner);
        break;
      case Layout::Hanging:
        if (k) out += ",\n" + indent(inner);
        break;
    }
    if (object) (out += json_string(key)) += layout_ == Layout::Compact ? ":" : ": ";
    out += value.text(inner);
  }
  // Only Lines puts the closing bracket on a line of its own, at the container's outer depth.
  if (layout_ == Layout::Lines) out += "\n" + indent(depth);
  out += close;
  return out;
}

}  // namespace cf
