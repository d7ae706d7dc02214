// Arbitrary bytes as a .lng language file: decoded by byte-order mark, applied over the table.
#include <cstdint>
#include <string_view>

#include "core/lang/lng_file.h"
#include "core/lang/ui_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = cf::decode_text_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  cf::UiTexts texts;
  texts.apply_language_text(text);
  if (texts.size() != cf::UiTexts::kCount) __builtin_trap();
  // Every entry is used as a format: none may read past its arguments.
  for (int i : {9, 11, 1286, 1705, 1707}) (void)texts.render(cf::error_message(i, {std::int64_t{3}, std::string("x")}));
  return 0;
}
