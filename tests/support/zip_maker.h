#pragma once
// Zip packages made in the test, with libzip: plain entries, links and hostile names.
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cf::test {

// A symbolic link's type bits in a zip entry's Unix attributes (the format's, on every system).
inline constexpr zip_uint32_t kZipUnixLink = 0120000;

struct ZipEntry {
  std::string name;
  std::string bytes;
  bool link = false;  // stored as a symbolic link
};

// Writes the entries (deflated) to `file`; false when libzip refused.
inline bool make_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* z = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  for (const ZipEntry& e : entries) {
    zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t i = s ? zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
    if (i < 0) {
      zip_source_free(s);
      zip_discard(z);
      return false;
    }
    if (e.link)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, (kZipUnixLink | 0777) << 16);
  }
  return zip_close(z) == 0;
}

}  // namespace cf::test
