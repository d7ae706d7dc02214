#pragma once
// A vendor's IODD package: a zip with one or more device descriptions and the pictures
// they name. Read whole into memory, checked, and only then copied into the catalog.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/app/app_paths.h"
#include "core/base/message.h"

namespace cf {

struct PackageFile {
  std::string name;  // the plain file name it gets in the catalog
  std::string bytes;
};

struct IoddPackage {
  std::vector<PackageFile> descriptions;  // XML files whose root is IODevice and that decode
  std::vector<PackageFile> pictures;      // files the descriptions name as pictures
  std::vector<PackageFile> languages;     // language files of the descriptions ("<name>-de.xml")
};

// Bounds against hostile packages.
struct PackageLimits {
  std::size_t max_entries = 500;
  std::uint64_t max_total_bytes = 64ull * 1024 * 1024;  // uncompressed, all entries together
  std::uint64_t max_ratio = 100;                        // uncompressed / compressed size of one entry
};

// The picture file names a description references (vendor logo, device symbols and
// icons, connection drawings), plain names with a picture's extension only, each once,
// in document order: a description naming another description as its icon must not
// get it copied over a bound device.
std::vector<std::string> referenced_pictures(std::string_view xml);
std::vector<std::string> referenced_pictures(const pugi::xml_document& doc);
// .png, .jpg, .jpeg, .gif or .bmp, in any case.
bool is_picture_name(std::string_view name);

// Reads a package; the refusal, naming the package, when it cannot be read, is unsafe
// (an entry with "..", an absolute path, a link, two entries of one name), exceeds a
// limit, or holds no device description. `standard_definitions` decodes the descriptions.
std::optional<Message> read_iodd_package(const std::filesystem::path& zip,
                                         const std::filesystem::path& standard_definitions, IoddPackage& out,
                                         const PackageLimits& limits = {});
std::optional<Message> read_iodd_package_bytes(std::string_view zip_bytes, const std::string& package_name,
                                               const std::filesystem::path& standard_definitions, IoddPackage& out,
                                               const PackageLimits& limits = {});

}  // namespace cf
