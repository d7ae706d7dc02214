/*
 * Reads an IODD package, a zip held in memory or on disk, into its device descriptions, their
 * language files and the pictures they refer to. Control runs from the path to the bytes to the
 * open archive, and a failure comes back as a message while success is an empty optional. Entries
 * are first checked by their zip metadata alone, and contents are unpacked only once the whole
 * list has passed. The descriptions are then picked out, and they decide which language files and
 * pictures are read after them. The caller's package is filled only when everything succeeded.
 */
#include "core/iodd/package.h"

#include <zip.h>

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"

namespace cf {

namespace fs = std::filesystem;

// The name must be longer than the extension, so "a.png" counts and a bare ".png" does not. Case
// is ignored.
bool is_picture_name(std::string_view name) {
  const std::string u = upper(name);
  for (const char* extension : {".PNG", ".JPG", ".JPEG", ".GIF", ".BMP"})
    if (u.size() > std::string_view(extension).size() && u.ends_with(extension)) return true;
  return false;
}

// Returns each picture once, in order of first mention. The walk uses parent and sibling links
// instead of recursion, so deep nesting costs no call stack.
std::vector<std::string> referenced_pictures(const pugi::xml_document& doc) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  // Every element in document order: the attributes that name a picture.
  for (pugi::xml_node n = doc.first_child(); n;) {
    const std::string_view element = n.name();
    const bool logo = element == "VendorLogo" || element.ends_with(":VendorLogo");
    for (const pugi::xml_attribute a : n.attributes()) {
      const std::string_view attr = a.name();
      // `name` counts only on a vendor logo; on other elements it is passed over. The three other
      // attributes count on whatever element carries them.
      if (attr != "deviceSymbol" && attr != "deviceIcon" && attr != "connectionSymbol" && !(logo && attr == "name"))
        continue;
      const std::string name = trim(a.value());
      // The insert into `seen` comes last, so only names that passed both checks are remembered.
      if (is_plain_name(name) && is_picture_name(name) && seen.insert(name).second) names.push_back(name);
    }
    if (n.first_child()) {
      n = n.first_child();
    } else {
      while (n && !n.next_sibling()) n = n.parent();
      // `n` is null here once the climb has gone past the document node, which has no sibling and
      // no parent; that ends the outer loop. In <a><b/></a><c/> the walk goes a, b, climbs back to
      // a, then moves on to c.
      if (n) n = n.next_sibling();
    }
  }
  return names;
}

// Text that does not parse gives an empty list, the same result as a document without pictures.
std::vector<std::string> referenced_pictures(std::string_view xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return {};
  return referenced_pictures(doc);
}

namespace {

// A zip's Unix attributes carry the file type as st_mode does, whatever system reads them.
constexpr zip_uint32_t kUnixFileType = 0170000;
constexpr zip_uint32_t kUnixLink = 0120000;

// Discarding closes the archive without writing anything back.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// For packages that cannot be read or contradict themselves; `refused` is for those that break a
// limit or a naming rule.
Message unreadable(const std::string& package, const std::string& why) {
  return error_message(ui::kPackageUnreadable, {package, why});
}
Message refused(const std::string& package, const std::string& why) {
  return error_message(ui::kPackageRefused, {package, why});
}

// An entry name that could lead anywhere but into the catalog folder.
bool unsafe_name(const std::string& name) {
  // Catches absolute paths with either slash and drive forms such as "C:x". The empty name is
  // rejected first, which makes `name[0]` valid.
  if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return true;
  std::size_t from = 0;
  // Only a whole part equal to ".." counts: "a/../b" is caught, "a..b" is not. With "a/" the last
  // round starts at the end of the name, which `substr` allows, and sees an empty part.
  while (from <= name.size()) {
    const std::size_t to = name.find_first_of("/\\", from);
    const std::string part = name.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (part == "..") return true;
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return false;
}

std::string base_name(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// On failure `out` may already hold some files, so the caller passes a scratch package.
std::optional<Message> read_entries(zip_t* z, const std::string& package, const fs::path& standard_definitions,
                                    IoddPackage& out, const PackageLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(z, 0);
  if (count < 0) return unreadable(package, "no entry list");
  // The cast relies on the check above: a negative count would turn into a huge one.
  if (static_cast<std::uint64_t>(count) > limits.max_entries)
    return refused(package, "more than " + std::to_string(limits.max_entries) + " entries");

  struct Entry {
    zip_uint64_t index;
    std::string name;
    zip_uint64_t size;
  };
  std::map<std::string, Entry> files;  // by plain file name
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      return unreadable(package, "entry " + std::to_string(i + 1) + " cannot be read");
    const std::string name = st.name;
    if (unsafe_name(name)) return refused(package, "the entry '" + name + "' leads outside the catalog folder");
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixFileType) == kUnixLink)
      return refused(package, "the entry '" + name + "' is a link");
    // Folders are skipped only after the path and link checks, so "../" is still refused. They
    // have to go before `base_name`, which would return an empty name for them.
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
    const std::string file = base_name(name);
    if (!is_plain_name(file)) return refused(package, "the entry '" + name + "' has no usable file name");
    const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const zip_uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // Taking at least 1 for the packed size keeps an empty entry acceptable and still bounds one
    // stated as 0 bytes packed. With a ratio of 100, 10 packed bytes may state up to 1000.
    if (size > limits.max_ratio * std::max<zip_uint64_t>(packed, 1))
      return refused(package,
                     "the entry '" + name + "' expands more than " + std::to_string(limits.max_ratio) + " times");
    total += size;
    if (total > limits.max_total_bytes)
      return refused(package,
                     "more than " + std::to_string(limits.max_total_bytes / (1024 * 1024)) + " MB uncompressed");
    // Folders are dropped from the key, so "a/x.png" and "b/x.png" collide. Refusing them means a
    // picture name can stand for one entry only.
    if (!files.emplace(file, Entry{static_cast<zip_uint64_t>(i), name, size}).second)
      return refused(package, "two entries are named '" + file + "'");
  }

  // Reads one entry whole; never more than its stated size.
  const auto read = [&](const Entry& e, std::string& bytes) -> std::optional<Message> {
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, e.index, 0));
    if (!f) return unreadable(package, "the entry '" + e.name + "': " + zip_strerror(z));
    bytes.resize(static_cast<std::size_t>(e.size));
    zip_uint64_t done = 0;
    while (done < e.size) {
      const zip_int64_t n = zip_fread(f.get(), bytes.data() + done, e.size - done);
      if (n < 0) return unreadable(package, "the entry '" + e.name + "': " + zip_file_strerror(f.get()));
      // An early end of data leaves the loop here and is reported by the size check below.
      if (n == 0) break;
      done += static_cast<zip_uint64_t>(n);
    }
    if (done != e.size) return unreadable(package, "the entry '" + e.name + "' is shorter than stated");
    // Asks for one byte past the stated size; only a clean end of data returns 0. An error, being
    // negative, is turned down here too.
    char extra = 0;
    if (zip_fread(f.get(), &extra, 1) != 0)
      return unreadable(package, "the entry '" + e.name + "' is longer than stated");
    return std::nullopt;
  };

  std::set<std::string> wanted;
  // The map is sorted, so descriptions come out in file name order whatever their order in the
  // zip.
  for (const auto& [file, entry] : files) {
    if (file.size() < 5 || upper(file.substr(file.size() - 4)) != ".XML") continue;
    std::string bytes;
    // An entry that cannot be read fails the whole package, while XML that is no description is
    // merely passed over.
    if (auto failure = read(entry, bytes)) return failure;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) continue;
    const std::string_view root = first_element(doc).name();
    if (root != "IODevice" && !root.ends_with(":IODevice")) continue;
    Iodd iodd;
    iodd.standard_definitions = standard_definitions;
    // A description names its device; a bare IODevice (a language file, say) does not.
    if (!iodd.read_bytes(bytes, utf8_path(file), true) || iodd.ProfileBody.DeviceIdentity.VendorId.empty()) continue;
    // Reached only for accepted descriptions, so other XML files cannot ask for pictures. The set
    // merges pictures that several descriptions share.
    for (const std::string& picture : referenced_pictures(doc)) wanted.insert(picture);
    out.descriptions.push_back({file, std::move(bytes)});
  }
  if (out.descriptions.empty()) return error_message(ui::kPackageWithoutIodd, {package});
  // A description's language files travel with it; one of no description stays behind.
  for (const auto& [file, entry] : files) {
    const auto language = language_file_name(file);
    if (!language || std::none_of(out.descriptions.begin(), out.descriptions.end(), [&](const PackageFile& d) {
          return equals_ignore_case(d.name, language->description);
        }))
      continue;
    PackageFile l{file, {}};
    if (auto failure = read(entry, l.bytes)) return failure;
    out.languages.push_back(std::move(l));
  }
  // Pictures in the zip that no description mentions are never unpacked, though their sizes
  // counted towards the total.
  for (const std::string& picture : wanted) {
    const auto it = files.find(picture);
    if (it == files.end()) continue;  // a picture the vendor did not ship
    PackageFile p{picture, {}};
    if (auto failure = read(it->second, p.bytes)) return failure;
    out.pictures.push_back(std::move(p));
  }
  return std::nullopt;
}

}  // namespace

std::optional<Message> read_iodd_package_bytes(std::string_view zip_bytes, const std::string& package_name,
                                               const fs::path& standard_definitions, IoddPackage& out,
                                               const PackageLimits& limits) {
  out = {};
  zip_error_t error;
  zip_error_init(&error);
  // The 0 means libzip does not take over the buffer, so `zip_bytes` must stay valid until the
  // archive is closed, which happens before this function returns.
  zip_source_t* source = zip_source_buffer_create(zip_bytes.data(), zip_bytes.size(), 0, &error);
  if (!source) {
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return unreadable(package_name, why);
  }
  std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!z) {
    // A successful open takes over the source; after a failed one it still belongs to this
    // function.
    zip_source_free(source);
    // Copied before `zip_error_fini`, since the text belongs to the error object.
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return unreadable(package_name, why);
  }
  zip_error_fini(&error);
  IoddPackage read;
  if (auto failure = read_entries(z.get(), package_name, standard_definitions, read, limits)) return failure;
  out = std::move(read);
  return std::nullopt;
}

std::optional<Message> read_iodd_package(const fs::path& zip, const fs::path& standard_definitions, IoddPackage& out,
                                         const PackageLimits& limits) {
  const std::string name = path_utf8(zip.filename());
  // A zip larger than everything it may hold need not be read to be refused.
  std::error_code ec;
  // On failure `file_size` returns the largest possible value, so the comparison holds and `!ec`
  // must be tested after it. A missing file then goes on to the "cannot be read" message instead
  // of being called too large.
  if (fs::file_size(zip, ec) > limits.max_total_bytes + 1024 * 1024 && !ec)
    return refused(name, "the file is larger than the " + std::to_string(limits.max_total_bytes / (1024 * 1024)) +
                             " MB a package may hold");
  const auto bytes = file_bytes(zip, limits.max_total_bytes + 1024 * 1024);
  if (!bytes) return unreadable(name, "the file cannot be read");
  return read_iodd_package_bytes(*bytes, name, standard_definitions, out, limits);
}

}  // namespace cf
