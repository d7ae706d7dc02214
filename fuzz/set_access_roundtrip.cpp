// Arbitrary bytes as IOLink_SetAccess.xml: whatever opens saves back, and what was
// saved opens and saves again to the same bytes (nothing is lost or changed on the
// way, also for a device that cannot be read and keeps its stored items).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/configurations.h"
#include "app/file_util.h"
#include "channels/channel_set.h"

namespace fs = std::filesystem;

namespace {

struct Program {
  fs::path dir = fs::temp_directory_path() / ("cf52816_fuzz_roundtrip_" + std::to_string(getpid()));
  cf::AppPaths paths{dir};
  fs::path conf;
  Program() {
    fs::create_directories(dir);
    paths.ensure_folders();
    for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IOLink_StaDef"))
      fs::copy_file(e.path(), paths.iolink_stadef() / e.path().filename(), fs::copy_options::overwrite_existing);
    cf::create_configuration(paths, "F");
    conf = paths.configuration_folder("F");
    fs::create_directories(conf / "IODD");
    fs::copy_file(fs::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml",
                  conf / "IODD" / "d.xml", fs::copy_options::overwrite_existing);
    if (std::FILE* f = std::fopen((conf / "IODD" / "broken.xml").c_str(), "wb")) {
      std::fputs("<IODevice><ProfileBody>", f);
      std::fclose(f);
    }
  }
};

std::string saved(const fs::path& file) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  if (!cf::read_whole_file(file, bytes, size)) __builtin_trap();
  return std::string(bytes.get(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Program program;
  const fs::path file = cf::AppPaths::set_access_file(program.conf);
  if (!cf::write_file_atomic(file, std::string_view(reinterpret_cast<const char*>(data), size))) {
    cf::ChannelSet first(program.paths, program.conf);
    if (!first.open()) return 0;               // not well-formed: refused, never saved
    if (first.Save_Configuration()) return 0;  // a value XML cannot carry: refused, file kept
    const std::string once = saved(file);
    cf::ChannelSet second(program.paths, program.conf);
    if (!second.open()) __builtin_trap();  // what we wrote must open
    if (second.Save_Configuration()) __builtin_trap();
    if (saved(file) != once) __builtin_trap();
  }
  return 0;
}
