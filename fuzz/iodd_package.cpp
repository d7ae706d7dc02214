// A vendor's IODD package: either arbitrary bytes as the zip, or (mostly) a well-formed
// zip built here from fuzzed entry names and fuzzed contents, so that the reader behind
// the zip checks (names, limits, the description decode) is what gets explored. Read or
// refused, within the limits, and a package never names a file outside the catalog.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/text_util.h"
#include "core/iodd/package.h"

namespace {

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

struct Entry {
  std::string name, bytes;
};

// A zip of stored (uncompressed) entries, as any packer writes it.
std::string stored_zip(const std::vector<Entry>& entries) {
  std::string out, central;
  for (const Entry& e : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(e.bytes);
    const auto size = static_cast<std::uint32_t>(e.bytes.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0x0800);  // names in UTF-8
    put16(out, 0);       // stored
    put16(out, 0);
    put16(out, 0x21);  // 1 Jan 1980
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<unsigned>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += e.bytes;
    put32(central, 0x02014b50);
    put16(central, 0x031E);  // made on Unix
    put16(central, 20);
    put16(central, 0x0800);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<unsigned>(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0100644u << 16);  // a regular file
    put32(central, offset);
    central += e.name;
  }
  const std::uint32_t central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, static_cast<unsigned>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_at);
  put16(out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path standard = std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef";
  FuzzedDataProvider in(data, size);
  std::string zip;
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
    zip = in.ConsumeRemainingBytesAsString();  // the bytes as the zip itself
  } else {
    std::vector<Entry> entries(in.ConsumeIntegralInRange<std::size_t>(1, 5));
    for (Entry& e : entries) {
      e.name = in.ConsumeRandomLengthString(80);
      if (in.ConsumeBool()) e.name += in.ConsumeBool() ? ".xml" : ".png";
      e.bytes = in.ConsumeRandomLengthString(300000);
    }
    zip = stored_zip(entries);
  }
  cf::IoddPackage package;
  const cf::PackageLimits limits{50, 4 * 1024 * 1024, 100};
  if (cf::read_iodd_package_bytes(zip, "fuzz.zip", standard, package, limits)) return 0;
  std::size_t total = 0;
  for (const auto* list : {&package.descriptions, &package.pictures})
    for (const cf::PackageFile& f : *list) {
      if (!cf::is_plain_name(f.name)) __builtin_trap();
      total += f.bytes.size();
    }
  for (const cf::PackageFile& p : package.pictures)
    if (!cf::is_picture_name(p.name)) __builtin_trap();
  if (total > limits.max_total_bytes || package.descriptions.empty()) __builtin_trap();
  return 0;
}
