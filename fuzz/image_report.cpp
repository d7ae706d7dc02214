// Arbitrary bytes as a bank image for `inspect` and `diff`: the first byte picks bank 1
// or bank 2, the rest is the image. Damage must be reported, never read past the end.
#include <cstdint>
#include <span>

#include "core/image/image_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> image(data + 1, size - 1);
  cf::DecodedBank2 decoded;
  const cf::ImageReport r = (data[0] & 1) ? cf::inspect_bank1(image) : cf::inspect_bank2(image, &decoded);
  (void)cf::report_text(r);
  (void)cf::report_json(r);
  if (!cf::diff_reports(r, r).empty()) __builtin_trap();  // an image equals itself
  return 0;
}
