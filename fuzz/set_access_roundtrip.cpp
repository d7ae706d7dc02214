// Arbitrary bytes as IOLink_SetAccess.xml: whatever opens saves back, and what was
// saved opens and saves again to the same bytes (nothing is lost or changed on the
// way, also for a device that cannot be read and keeps its stored items).
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/file_util.h"
#include "core/channels/channel_set.h"
#include "fuzz/fuzz_program.h"

namespace fs = std::filesystem;

namespace {

std::string saved(const fs::path& file) {
  const auto bytes = cf::file_bytes(file);
  if (!bytes) __builtin_trap();
  return *bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzProgram program("roundtrip");
  const fs::path file = cf::AppPaths::set_access_file(program.conf);
  if (!cf::write_file_atomic(file, std::string_view(reinterpret_cast<const char*>(data), size))) {
    cf::ChannelSet first(program.paths, program.conf);
    if (!first.open()) return 0;              // not well-formed: refused, never saved
    if (first.save_channel_file()) return 0;  // a value XML cannot carry: refused, file kept
    const std::string once = saved(file);
    cf::ChannelSet second(program.paths, program.conf);
    if (!second.open()) __builtin_trap();  // what we wrote must open
    if (second.save_channel_file()) __builtin_trap();
    if (saved(file) != once) __builtin_trap();
  }
  return 0;
}
