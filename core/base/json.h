#pragma once
// JSON as every output of the program writes it. A value is built, then written with its
// objects and arrays laid out as each output has always been: on one line
// ({"a": 1, "b": [2]}), one entry a line indented two spaces a level, hanging (the first
// entry on the brace's line, the others below it, the closing brace after the last),
// flush (one entry a line at the object's own indent), or compact for JSON lines
// ({"a":1,"b":[2]}). Texts are escaped as json_string.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cf {

class Json {
 public:
  enum class Layout { Line, Lines, Hanging, Flush, Compact };

  Json() : raw_("null") {}
  Json(bool b) : raw_(b ? "true" : "false") {}
  Json(int n) : raw_(std::to_string(n)) {}
  Json(long n) : raw_(std::to_string(n)) {}
  Json(long long n) : raw_(std::to_string(n)) {}
  Json(unsigned n) : raw_(std::to_string(n)) {}
  Json(unsigned long n) : raw_(std::to_string(n)) {}
  Json(unsigned long long n) : raw_(std::to_string(n)) {}
  Json(std::string_view text);
  Json(const char* text) : Json(std::string_view(text)) {}
  Json(const std::string& text) : Json(std::string_view(text)) {}
  // A value written already: a number in its own format, or a whole document.
  static Json raw(std::string text);
  // A whole number where the text is one (in 32 bits), else the text.
  static Json number_or_text(const std::string& text);
  static Json object(Layout layout = Layout::Line);
  static Json array(Layout layout = Layout::Line);

  Json& add(std::string key, Json value);  // an object's next member
  Json& push(Json value);                  // an array's next entry
  bool empty() const { return entries_.empty(); }

  // The text at `depth` (the indent of the line it starts on, in levels), without a
  // closing line break.
  std::string text(int depth = 0) const;

 private:
  enum class Kind { Raw, Object, Array };
  Kind kind_ = Kind::Raw;
  Layout layout_ = Layout::Line;
  std::string raw_;
  std::vector<std::pair<std::string, Json>> entries_;  // an array's keys are empty
};

// An array of `items`, each made a value by `each`.
template <typename Items, typename Each>
Json json_array_of(const Items& items, Each&& each, Json::Layout layout = Json::Layout::Lines) {
  Json a = Json::array(layout);
  for (const auto& item : items) a.push(each(item));
  return a;
}

}  // namespace cf
