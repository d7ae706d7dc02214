/*
 * Ties a scratch directory's life to an object, and adds helpers that write and read whole files
 * as raw bytes.
 */
#pragma once
// A fresh folder for one test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace cf::test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // create_directories accepts an existing folder, so only the two random numbers keep runs
    // apart.
    path_ = std::filesystem::temp_directory_path() / ("cf52816_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which in a destructor would
    // terminate the program.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder while the other object still used it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_text(const std::filesystem::path& p, const std::string& bytes) {
  // ofstream does not create missing parent folders.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace cf::test
