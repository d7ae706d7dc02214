// Arbitrary bytes as ParGen.xml and as IOLink_SetAccess.xml of a configuration whose IODD
// folder holds a demo device: opened by the channel editor's model and built into images.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/configurations.h"
#include "channels/channel_check.h"
#include "channels/channel_set.h"
#include "image/image_build.h"

namespace fs = std::filesystem;

namespace {

struct Program {
  fs::path dir = fs::temp_directory_path() / ("cf52816_fuzz_conf_" + std::to_string(getpid()));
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
  }
};

void write(const fs::path& p, const std::uint8_t* data, std::size_t size) {
  if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Program program;
  // The first byte chooses the file the rest becomes.
  if (size == 0) return 0;
  const bool par_gen = data[0] & 1;
  fs::remove(program.conf / "ParGen.xml");
  fs::remove(program.conf / "IOLink_SetAccess.xml");
  write(program.conf / (par_gen ? "ParGen.xml" : "IOLink_SetAccess.xml"), data + 1, size - 1);
  cf::ChannelSet set(program.paths, program.conf);
  set.open();
  (void)cf::Check_Configuration(set, [] { return '.'; });
  set.fill_names();
  cf::Images images;
  if (!cf::build_images(program.paths, program.conf, images) && images.bank1.size() != 2048) __builtin_trap();
  return 0;
}
