#include "core/iodd/catalog_index.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>

#include "core/app/app_paths.h"
#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/iodd/device_language.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Marks the file as ours ("CF52"): another program's database is not read as an index.
constexpr int kApplicationId = 0x43463532;
// Rows of another layout or another program version are read anew.
constexpr int kLayout = 4;
// How long a writer waits for the catalog's lock or the database before it leaves the
// index as it is (the next listing writes it).
constexpr std::chrono::milliseconds kWriteWait{500};

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) (out += i ? std::string(1, kNameSeparator) : "") += items[i];
  return out;
}

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(kNameSeparator, start);
    out.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// A row's key is its file's path, written as its folder, a separator and its name, so
// that a listing finds it by folder and name without making paths.
constexpr char kFolderSeparator = static_cast<char>(fs::path::preferred_separator);

std::string row_key(const std::string& folder, std::string_view name) {
  std::string key;
  key.reserve(folder.size() + 1 + name.size());
  return ((key += folder) += kFolderSeparator) += name;
}

std::string column_text(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// One prepared statement, finalized on every path out.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

Failure exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return {};
  std::string why = error ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  return why;
}

// Rows hold device names in the user's language: another language reads them anew.
std::string version_tag() {
  return std::to_string(kLayout) + " " + ProductIdentity::software_version + " " + shown_device_language();
}

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS files(path TEXT PRIMARY KEY, size INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " hash INTEGER, vendor TEXT NOT NULL, device TEXT NOT NULL, vendor_id INTEGER NOT NULL,"
    " device_id INTEGER NOT NULL, product_ids TEXT NOT NULL, revision TEXT NOT NULL, problem TEXT NOT NULL,"
    " named_pictures TEXT NOT NULL, icon_names TEXT NOT NULL, language_size INTEGER NOT NULL,"
    " language_modified INTEGER NOT NULL, identity INTEGER NOT NULL, changed INTEGER NOT NULL,"
    " language_identity INTEGER NOT NULL, language_changed INTEGER NOT NULL) WITHOUT ROWID;";

}  // namespace

CatalogIndex::CatalogIndex(fs::path file, fs::path lock_file)
    : file_(std::move(file)), lock_file_(std::move(lock_file)) {
  Failure why = open_file();
  if (!why) why = read_rows();
  if (!why) return;
  close();
  rows_.clear();
  // Damaged or foreign: made anew, by one process at a time.
  FileLock lock(lock_file_);
  if (lock.acquire(kWriteWait).result != FileLock::Result::Held) {
    notice_ = warning_message(ui::kCatalogIndexUnusable, {path_utf8(file_), *why});
    return;
  }
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path f = file_;
    fs::remove(f += suffix, ec);
  }
  Failure again = open_file();
  if (!again) again = read_rows();
  if (!again) {
    notice_ = warning_message(ui::kCatalogIndexRebuilt, {path_utf8(file_), *why});
    return;
  }
  close();
  notice_ = warning_message(ui::kCatalogIndexUnusable, {path_utf8(file_), *again});
}

CatalogIndex::~CatalogIndex() { close(); }

void CatalogIndex::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

Failure CatalogIndex::open_file() {
  std::error_code ec;
  // SQLite would write where a link points, outside the program folder: never followed.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path f = file_;
    if (fs::is_symlink(f += suffix, ec)) return path_utf8(f) + " is a link";
  }
  if (fs::is_directory(file_, ec)) return "a folder stands in its place";
  // Right after installing, the user's folder may not be there yet: the index makes it.
  fs::create_directories(file_.parent_path(), ec);
  const int opened = sqlite3_open_v2(path_utf8(file_).c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (opened != SQLITE_OK) return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
  sqlite3_busy_timeout(db_, static_cast<int>(kWriteWait.count()));
  // Reading the header finds a file that is not a database at all.
  int application_id = 0, tables = 0;
  {
    Statement s(db_, "PRAGMA application_id");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return sqlite3_errmsg(db_);
    application_id = sqlite3_column_int(s.get(), 0);
  }
  {
    Statement s(db_, "SELECT count(*) FROM sqlite_master");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return sqlite3_errmsg(db_);
    tables = sqlite3_column_int(s.get(), 0);
  }
  if (application_id != kApplicationId && (application_id != 0 || tables != 0)) return "not a catalog index";
  if (tables == 0) {
    // New: WAL lets listings read while another writes; without it they wait.
    static_cast<void>(exec(db_, "PRAGMA journal_mode=WAL"));
    const std::string create = std::string("BEGIN IMMEDIATE;") + kCreate +
                               "PRAGMA application_id=" + std::to_string(kApplicationId) +
                               ";INSERT OR REPLACE INTO meta VALUES('version', '" + version_tag() + "');COMMIT;";
    if (Failure not_made = exec(db_, create.c_str())) {
      static_cast<void>(exec(db_, "ROLLBACK"));  // nothing was made to undo if it fails
      // Another process made it meanwhile: what it made is read below.
      Statement s(db_, "SELECT count(*) FROM sqlite_master");
      if (!s || sqlite3_step(s.get()) != SQLITE_ROW || sqlite3_column_int(s.get(), 0) == 0) return not_made;
    }
  }
  return {};
}

Failure CatalogIndex::read_rows() {
  {
    Statement s(db_, "SELECT value FROM meta WHERE key = 'version'");
    if (!s) return sqlite3_errmsg(db_);
    const int step = sqlite3_step(s.get());
    if (step != SQLITE_ROW && step != SQLITE_DONE) return sqlite3_errmsg(db_);
    // Another program version may read files differently: its rows are not used.
    stale_ = step != SQLITE_ROW || column_text(s.get(), 0) != version_tag();
    if (stale_) return {};
  }
  Statement s(db_,
              "SELECT path, size, modified, hash, vendor, device, vendor_id, device_id, product_ids, revision,"
              " problem, named_pictures, icon_names, language_size, language_modified, identity, changed,"
              " language_identity, language_changed FROM files");
  if (!s) return sqlite3_errmsg(db_);
  int step = SQLITE_ROW;
  // Rows come in the order of their paths: a folder's rows one after another.
  std::string_view folder;
  std::unordered_map<std::string, IndexedFile>* in_folder = nullptr;
  while ((step = sqlite3_step(s.get())) == SQLITE_ROW) {
    IndexedFile f;
    const std::string_view path(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                                static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos) continue;  // not a row this program wrote
    if (!in_folder || path.substr(0, cut) != folder) {
      const auto placed = rows_.try_emplace(std::string(path.substr(0, cut))).first;
      folder = placed->first;
      in_folder = &placed->second;
    }
    const std::string name(path.substr(cut + 1));
    f.stamp.size = static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 1));
    f.stamp.modified = sqlite3_column_int64(s.get(), 2);
    f.stamp.identity = static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 15));
    f.stamp.changed = sqlite3_column_int64(s.get(), 16);
    f.language.identity = static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 17));
    f.language.changed = sqlite3_column_int64(s.get(), 18);
    if (sqlite3_column_type(s.get(), 3) != SQLITE_NULL)
      f.hash = static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 3));
    // Its path and file name come from the folder's listing, which has them at hand.
    CatalogEntry& e = f.entry;
    e.vendor = column_text(s.get(), 4);
    e.device = column_text(s.get(), 5);
    e.vendor_id = sqlite3_column_int64(s.get(), 6);
    e.device_id = sqlite3_column_int64(s.get(), 7);
    e.product_ids = split(column_text(s.get(), 8));
    e.revision = column_text(s.get(), 9);
    e.problem = column_text(s.get(), 10);
    e.named_pictures = column_text(s.get(), 11);
    e.icon_names = column_text(s.get(), 12);
    f.language.size = static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 13));
    f.language.modified = sqlite3_column_int64(s.get(), 14);
    in_folder->emplace(name, std::move(f));
  }
  if (step != SQLITE_DONE) return sqlite3_errmsg(db_);
  return {};
}

bool CatalogIndex::store(const std::vector<IndexedFile>& rows,
                         const std::vector<std::pair<std::string, std::string>>& gone) {
  if (!db_ || (rows.empty() && gone.empty())) return db_ != nullptr;
  FileLock lock(lock_file_);
  if (lock.acquire(kWriteWait).result != FileLock::Result::Held) return false;  // busy: next time
  const auto failed = [&](std::string reason) {
    static_cast<void>(exec(db_, "ROLLBACK"));  // nothing was written to undo if it fails
    if (!notice_) notice_ = warning_message(ui::kCatalogIndexUnusable, {path_utf8(file_), std::move(reason)});
    return false;
  };
  if (Failure not_begun = exec(db_, "BEGIN IMMEDIATE")) return failed(*not_begun);
  // Rows another program version wrote are dropped, not taken for ours.
  // (its table may have another layout).
  if (stale_)
    if (Failure not_dropped = exec(db_, ("DROP TABLE IF EXISTS files;" + std::string(kCreate) +
                                         "INSERT OR REPLACE INTO meta VALUES('version', '" + version_tag() + "')")
                                            .c_str()))
      return failed(*not_dropped);
  {
    Statement forget(db_, "DELETE FROM files WHERE path = ?");
    Statement put(db_, "INSERT OR REPLACE INTO files VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!forget || !put) return failed(sqlite3_errmsg(db_));
    for (const auto& [folder, name] : gone) {
      const std::string path = row_key(folder, name);
      sqlite3_bind_text(forget.get(), 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
      if (sqlite3_step(forget.get()) != SQLITE_DONE) return failed(sqlite3_errmsg(db_));
      sqlite3_reset(forget.get());
    }
    for (const IndexedFile& f : rows) {
      const CatalogEntry& e = f.entry;
      const std::string path = row_key(e.folder ? path_utf8(*e.folder) : std::string(), e.file);
      const std::string texts[] = {e.vendor,  e.device,         joined(e.product_ids), e.revision,
                                   e.problem, e.named_pictures, e.icon_names};
      sqlite3_bind_text(put.get(), 1, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(put.get(), 2, static_cast<sqlite3_int64>(f.stamp.size));
      sqlite3_bind_int64(put.get(), 3, f.stamp.modified);
      if (f.hash)
        sqlite3_bind_int64(put.get(), 4, static_cast<sqlite3_int64>(*f.hash));
      else
        sqlite3_bind_null(put.get(), 4);
      sqlite3_bind_text(put.get(), 5, texts[0].data(), static_cast<int>(texts[0].size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(put.get(), 6, texts[1].data(), static_cast<int>(texts[1].size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(put.get(), 7, e.vendor_id);
      sqlite3_bind_int64(put.get(), 8, e.device_id);
      for (int i = 2; i < 7; ++i)
        sqlite3_bind_text(put.get(), 7 + i, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(put.get(), 14, static_cast<sqlite3_int64>(f.language.size));
      sqlite3_bind_int64(put.get(), 15, f.language.modified);
      sqlite3_bind_int64(put.get(), 16, static_cast<sqlite3_int64>(f.stamp.identity));
      sqlite3_bind_int64(put.get(), 17, f.stamp.changed);
      sqlite3_bind_int64(put.get(), 18, static_cast<sqlite3_int64>(f.language.identity));
      sqlite3_bind_int64(put.get(), 19, f.language.changed);
      if (sqlite3_step(put.get()) != SQLITE_DONE) return failed(sqlite3_errmsg(db_));
      sqlite3_reset(put.get());
      // A kill from here to the commit leaves the index as it was before.
      if (!write_step_done(WriteStep::IndexRow, file_)) return failed("stopped");
    }
  }
  if (Failure not_committed = exec(db_, "COMMIT")) return failed(*not_committed);
  stale_ = false;
  return true;
}

std::uint64_t CatalogIndex::content_hash(std::string_view bytes) {
  // FNV-1a, 64 bits: tells one version of a file from the next, not an adversary's.
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

}  // namespace cf
