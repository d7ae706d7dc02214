#pragma once
// The realistic worst case of a full gateway: the eight largest real descriptions bound
// to the eight ports of one configuration, in a program folder with our standard definitions.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/app/configurations.h"
#include "core/channels/channel_set.h"

namespace cf::bench {

// Returns the descriptions as copied into the configuration's IODD folder.
inline std::vector<std::filesystem::path> bind_eight_largest(const AppPaths& paths, const std::string& name) {
  namespace fs = std::filesystem;
  paths.ensure_folders();
  for (const auto& e : fs::directory_iterator(fs::path(CF_DATA_DIR) / "IOLink_StaDef"))
    fs::copy_file(e.path(), paths.iolink_stadef() / e.path().filename());
  std::vector<fs::path> corpus;
  for (const auto& e : fs::directory_iterator(fs::path(CF_TEST_IODD_DIR)))
    if (e.path().extension() == ".xml") corpus.push_back(e.path());
  std::sort(corpus.begin(), corpus.end(),
            [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
  corpus.resize(8);
  create_configuration(paths, name);
  const fs::path conf = paths.configuration_folder(name);
  ChannelSet set(paths, conf);
  set.open();
  std::vector<fs::path> copies;
  for (int c = 0; c < 8; ++c) {
    const fs::path& f = corpus[static_cast<std::size_t>(c)];
    fs::copy_file(f, paths.iodd_catalog() / f.filename());
    set.bind_io_link(c, f.filename().string());
    copies.push_back(conf / "IODD" / f.filename());
  }
  set.save_channel_file();
  return copies;
}

// A program folder of its own, in the temporary folder, with the eight bound in the
// configuration "Bench"; removed at the end.
struct EightLargestFolder {
  std::filesystem::path dir;
  AppPaths paths;
  std::vector<std::filesystem::path> files;  // the descriptions as bound
  std::filesystem::path configuration;

  EightLargestFolder()
      : dir(std::filesystem::temp_directory_path() / ("cf52816_bench_" + std::to_string(std::random_device{}()))),
        paths(dir) {
    std::filesystem::create_directories(dir);
    files = bind_eight_largest(paths, "Bench");
    configuration = paths.configuration_folder("Bench");
  }
  ~EightLargestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The one folder of a benchmark program, made at its first use.
inline EightLargestFolder& eight_largest_folder() {
  static EightLargestFolder folder;
  return folder;
}

}  // namespace cf::bench
