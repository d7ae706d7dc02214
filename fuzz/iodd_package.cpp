// Arbitrary bytes as a vendor's IODD package: refused or read, within the limits, and a
// package never names a file outside the catalog folder.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/app/text_util.h"
#include "core/iodd/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path standard = std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef";
  cf::IoddPackage package;
  const cf::PackageLimits limits{50, 4 * 1024 * 1024, 100};
  if (cf::read_iodd_package_bytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.zip", standard,
                                  package, limits))
    return 0;
  std::size_t total = 0;
  for (const auto* list : {&package.descriptions, &package.pictures})
    for (const cf::PackageFile& f : *list) {
      if (!cf::is_plain_name(f.name)) __builtin_trap();
      total += f.bytes.size();
    }
  if (total > limits.max_total_bytes || package.descriptions.empty()) __builtin_trap();
  return 0;
}
