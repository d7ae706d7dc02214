#pragma once
// The IODD catalog: the program-wide folder of device descriptions the user picks from.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/app_paths.h"
#include "core/base/message.h"

namespace cf {

// Between the names of a list kept as one text (no file name holds it).
inline constexpr char kNameSeparator = '\x1f';

struct CatalogEntry {
  std::string vendor;  // the vendor name text, in the user's language where the file has it
  std::string device;  // the device name text, likewise
  std::string file;    // file name without folder
  std::shared_ptr<const std::filesystem::path> folder;  // where it is, shared by the folder's entries
  std::int64_t vendor_id = -1;                          // -1: none or not a number
  std::int64_t device_id = -1;
  std::vector<std::string> product_ids;  // of its variants, in order
  std::string problem;                   // why the file cannot be decoded; empty when it can
  std::string revision;                  // "1.1, V1.0.0": the profile revision and the document version
  std::string icon_file;                 // the first device icon, when its file is beside the description
  std::vector<std::string> pictures;     // the pictures it names that are beside it
  // Every picture it names (the vendor's logo, each variant's icon and symbol) and the
  // variants' icons, plain file names once each, joined by kNameSeparator: which of them
  // are beside it is looked at each listing.
  std::string named_pictures, icon_names;
  std::size_t order = 0;  // its place in the listing's order

  std::filesystem::path path() const;
  std::filesystem::path icon() const;  // empty when there is none
};

// Fills `pictures` and `icon` from the names it gives that `present` finds beside it.
void place_pictures(CatalogEntry& e, const std::function<bool(std::string_view)>& present);

// The "*.xml" files of the catalog folders in the order the file system lists them; a
// user's file hides a shipped one of the same name.
std::vector<std::filesystem::path> catalog_files(const AppPaths& paths);
// The catalog file of that name (the user's first); nothing when there is none or the
// name is not a plain file name.
std::optional<std::filesystem::path> catalog_file(const AppPaths& paths, const std::string& name);

// One file read with the simple decode (identity, texts, revision). A file that cannot be
// decoded is listed with empty names and the reason, so one broken file never hides the others.
CatalogEntry read_catalog_entry(const AppPaths& paths, const std::filesystem::path& file);

// What a catalog filter matches: every word of the text (case does not count) is found
// in the vendor, device or file name or a product id, or starts the vendor or device id
// written in decimal or as 0x hex.
class CatalogSearch {
 public:
  explicit CatalogSearch(std::string_view text);
  bool empty() const { return words_.empty(); }
  bool matches(const CatalogEntry& e) const;

 private:
  struct Word {
    std::string text;  // upper-case
    std::string hex;   // the digits after "0x" without leading zeros, when it is one
    bool is_hex = false;
    bool is_decimal = false;
  };
  std::vector<Word> words_;
};

// Every file, returned in order. Files unchanged since the catalog index last saw them
// come from the index at once; the others are read next and the index updated. `each`
// gets every entry as soon as it is known (its `order` says where it belongs) and the
// count of files, and returns false to stop the listing (the entries so far are
// returned). It may take the entry (move from it), as one that shows the entries as they
// come and drops the returned list does; the list then holds what it left. `notice`,
// when given, receives what is wrong with the index.
std::vector<CatalogEntry> list_catalog(const AppPaths& paths,
                                       const std::function<bool(CatalogEntry&, std::size_t total)>& each = nullptr,
                                       std::optional<Message>* notice = nullptr);

// Adding a file to the catalog (Add IODD).
struct CatalogAdd {
  std::filesystem::path target;  // where it goes: the catalog folder and its file name
  bool exists = false;           // the user is asked before it is replaced or a shipped one hidden
};
CatalogAdd catalog_target(const AppPaths& paths, const std::filesystem::path& source);
// Copies the file byte for byte over the target in one step; the refusal when it cannot.
std::optional<Message> copy_into_catalog(const std::filesystem::path& source, const std::filesystem::path& target);

struct IoddPackage;
// Where each file of a package goes (its descriptions, its pictures, then its language
// files) and whether the catalog has it already.
struct PackageTarget {
  const std::string* bytes = nullptr;  // into the package
  CatalogAdd add;
};
std::vector<PackageTarget> package_targets(const AppPaths& paths, const IoddPackage& package);

// Writers of the user's catalog take this lock, one at a time.
std::filesystem::path catalog_lock_file(const AppPaths& paths);
// Writes the files of a package as one step: first all into a staging folder in the
// catalog, then a mark that they are complete, then each under its name. Killed
// before the mark, none appears; after it, the next write finishes the rest. Call it
// holding the catalog lock, after recover_catalog.
std::optional<Message> write_into_catalog(const std::vector<const PackageTarget*>& files);
// What an interrupted write left in the user's catalog: a marked staging folder is
// finished, an unmarked one and stray temporaries removed. Call it holding the lock.
void recover_catalog(const AppPaths& paths);

}  // namespace cf
