#pragma once
// A program folder for the configuration fuzzers: our standard definitions and one
// configuration "F" whose IODD folder holds a demo device ("d.xml") and a broken one.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/app/configurations.h"
#include "core/base/file_util.h"

struct FuzzProgram {
  std::filesystem::path dir;
  cf::AppPaths paths{std::filesystem::path()};
  std::filesystem::path conf;

  explicit FuzzProgram(const std::string& name) {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("cf52816_fuzz_" + name + "_" + std::to_string(getpid()));
    paths = cf::AppPaths(dir);
    fs::create_directories(dir);
    paths.ensure_folders();
    for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IOLink_StaDef"))
      fs::copy_file(e.path(), paths.iolink_stadef() / e.path().filename(), fs::copy_options::overwrite_existing);
    cf::create_configuration(paths, "F");
    conf = paths.configuration_folder("F");
    fs::create_directories(conf / "IODD");
    fs::copy_file(fs::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml",
                  conf / "IODD" / "d.xml", fs::copy_options::overwrite_existing);
    cf::write_file_atomic(conf / "IODD" / "broken.xml", "<IODevice><ProfileBody>");
  }
};
