#pragma once
// A program folder for a test: the shipped folders it needs, copied from the
// repository's data/ (or the built program folder) into a temporary folder.
#include <filesystem>
#include <initializer_list>

namespace cf::test {

inline void copy_shipped(const std::filesystem::path& program, std::initializer_list<const char*> folders,
                         const std::filesystem::path& source) {
  for (const char* sub : folders) {
    std::filesystem::create_directories(program / sub);
    for (const auto& e : std::filesystem::directory_iterator(source / sub))
      std::filesystem::copy_file(e.path(), program / sub / e.path().filename());
  }
}

}  // namespace cf::test
