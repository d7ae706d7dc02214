#pragma once
// The catalog index: what the catalog shows of each file, kept between listings so that
// a file unchanged since is not read again. It is a cache: the files stay the truth,
// deleting it loses nothing, and one that cannot be read is made anew.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/message.h"
#include "core/iodd/catalog.h"
#include "core/platform/platform.h"

struct sqlite3;

namespace cf {

// A catalog file as the index remembers it: its identity when it was read and what was read.
struct IndexedFile {
  platform::FileStamp stamp;
  std::optional<std::uint64_t> hash;  // of the content, when the stamp alone cannot be trusted
  CatalogEntry entry;
  platform::FileStamp language;  // of the language file its texts came from; zero: none
};

class CatalogIndex {
 public:
  // Opens the index (made when missing). A damaged or foreign file is made anew and
  // notice() says so; when none can be used the index is empty, keeps nothing, and
  // notice() says why. Listings go on either way.
  // Writers take the catalog's lock, `lock_file`.
  CatalogIndex(std::filesystem::path file, std::filesystem::path lock_file);
  ~CatalogIndex();
  CatalogIndex(const CatalogIndex&) = delete;
  CatalogIndex& operator=(const CatalogIndex&) = delete;

  const std::optional<Message>& notice() const { return notice_; }
  const std::filesystem::path& file() const { return file_; }

  // Every row as read when it was opened: by its folder (UTF-8, as the entries' folder
  // gives it), then by its file name.
  using Rows = std::unordered_map<std::string, std::unordered_map<std::string, IndexedFile>>;
  Rows take_rows() { return std::move(rows_); }
  // Writes the rows and forgets those of `gone` (folder, file name) in one transaction;
  // false (and the notice set once) when it cannot. The caller holds the catalog's lock.
  bool store(const std::vector<IndexedFile>& rows, const std::vector<std::pair<std::string, std::string>>& gone);

  // The content hash the index compares for a file written close to its own write.
  static std::uint64_t content_hash(std::string_view bytes);

 private:
  Failure open_file();
  Failure read_rows();
  void close();

  std::filesystem::path file_, lock_file_;
  Rows rows_;
  sqlite3* db_ = nullptr;
  bool stale_ = false;  // its rows are another program version's
  std::optional<Message> notice_;
};

}  // namespace cf
