// The catalog index: unchanged files come from it, changed ones are read again, and a
// damaged index never costs the catalog.
#include "core/iodd/catalog_index.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/lang/ui_texts.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

// A description whose device name is `name` and whose vendor logo is logo.png.
std::string device(const std::string& name) {
  std::string t = iodd_text("");
  t.replace(t.find("Test device"), 11, name);
  t.insert(t.find("</DeviceIdentity>"), "<VendorLogo name=\"logo.png\"/>");
  return t;
}

// What a listing shows of each file, in order.
std::vector<std::string> shown(const std::vector<CatalogEntry>& entries) {
  std::vector<std::string> out;
  for (const CatalogEntry& e : entries) {
    std::string line = e.file + ": " + e.vendor + " / " + e.device + " " + e.problem + " [";
    for (const std::string& p : e.pictures) line += p + " ";
    out.push_back(line + "]");
  }
  return out;
}

// The listing as the files give it: without an index.
std::vector<std::string> truth(const AppPaths& paths) {
  std::vector<CatalogEntry> entries;
  for (const fs::path& f : catalog_files(paths)) entries.push_back(read_catalog_entry(paths, f));
  return shown(entries);
}

void set_time(const fs::path& f, fs::file_time_type t) { fs::last_write_time(f, t); }

}  // namespace

TEST(CatalogIndex, ChangedRemovedAndAddedFilesShowAsTheyAreNowUnchangedOnesComeFirst) {
  Workspace w;
  for (const char* name : {"a", "b", "c"}) w.catalog(std::string(name) + ".xml", device(std::string("Device ") + name));
  // Written long before the index: their stamps alone tell them apart.
  for (const char* name : {"a.xml", "b.xml", "c.xml"})
    set_time(w.paths.iodd_catalog() / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::optional<Message> notice;
  EXPECT_EQ(shown(list_catalog(w.paths, nullptr, &notice)), truth(w.paths));
  EXPECT_FALSE(notice);
  EXPECT_TRUE(fs::is_regular_file(w.paths.catalog_index()));

  w.catalog("a.xml", device("Device a, second version"));
  fs::remove(w.paths.iodd_catalog() / "b.xml");
  w.catalog("d.xml", device("Device d"));
  write_text(w.paths.iodd_catalog() / "logo.png", "a picture added beside them");
  std::vector<std::string> delivered;
  const std::vector<CatalogEntry> now = list_catalog(
      w.paths,
      [&](const CatalogEntry& e, std::size_t total) {
        EXPECT_EQ(total, 3u);
        delivered.push_back(e.file);
        return true;
      },
      &notice);
  EXPECT_FALSE(notice);
  EXPECT_EQ(shown(now), truth(w.paths));
  ASSERT_EQ(now.size(), 3u);
  for (const CatalogEntry& e : now) EXPECT_EQ(e.pictures, std::vector<std::string>{"logo.png"}) << e.file;
  // The unchanged file comes from the index before the others are read.
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered.front(), "c.xml");
  for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].order, i);
}

// A file rewritten within the file system's time resolution of the index's own write,
// same size and same time: the content hash still tells the versions apart.
TEST(CatalogIndex, AFileRewrittenUnderTheSameStampIsReadAgain) {
  Workspace w;
  const fs::path f = w.paths.iodd_catalog() / "a.xml";
  w.catalog("a.xml", device("Device AAAA"));
  const fs::file_time_type written = fs::last_write_time(f);
  ASSERT_EQ(list_catalog(w.paths).at(0).device, "Device AAAA");
  w.catalog("a.xml", device("Device BBBB"));
  set_time(f, written);
  EXPECT_EQ(list_catalog(w.paths).at(0).device, "Device BBBB");
  EXPECT_EQ(list_catalog(w.paths).at(0).device, "Device BBBB");

  // Listed again once its time is well past, the row keeps its file and drops the hash.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  EXPECT_EQ(list_catalog(w.paths).at(0).device, "Device BBBB");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_utf8(w.paths.catalog_index()).c_str(), &db), SQLITE_OK);
  std::vector<std::string> rows;
  sqlite3_exec(
      db, "SELECT path || ' ' || ifnull(hash, 'no hash') FROM files",
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(rows, std::vector<std::string>{path_utf8(f) + " no hash"});
}

// A same-size replacement given the old file's time (`touch -r`) is not taken for the old
// file: what no program sets by hand (the file's inode and change time) differs.
TEST(CatalogIndex, AFileReplacedUnderItsOldTimeIsReadAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows gives a file's size and time only";
#endif
  Workspace w;
  const fs::path f = w.paths.iodd_catalog() / "a.xml";
  w.catalog("a.xml", device("Device AAAA"));
  ASSERT_EQ(list_catalog(w.paths).at(0).device, "Device AAAA");
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));  // past the time the hash guards
  ASSERT_EQ(list_catalog(w.paths).at(0).device, "Device AAAA");  // the row now trusts the stamp alone
  const fs::file_time_type written = fs::last_write_time(f);
  const fs::path replacement = w.paths.iodd_catalog() / "replacement.tmp";
  write_text(replacement, device("Device BBBB"));
  ASSERT_EQ(fs::file_size(replacement), fs::file_size(f));
  set_time(replacement, written);
  fs::rename(replacement, f);  // a new file with the old size and time
  EXPECT_EQ(list_catalog(w.paths).at(0).device, "Device BBBB");
}

// A link where the index or its journal belongs (dangling, or to a file elsewhere) is never
// followed: the index is made anew in its place and nothing is written where it pointed.
TEST(CatalogIndex, ALinkInTheIndexPlaceIsNeverFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
  for (const char* suffix : {"", "-wal", "-shm"}) {
    SCOPED_TRACE(suffix);
    Workspace w;
    w.catalog("a.xml", device("Device AAAA"));
    TempDir elsewhere;
    fs::path link = w.paths.catalog_index();
    link += suffix;
    fs::create_directories(link.parent_path());
    std::error_code ec;
    fs::create_symlink(elsewhere / "target", link, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::optional<Message> notice;
    EXPECT_EQ(list_catalog(w.paths, nullptr, &notice).at(0).device, "Device AAAA");
    EXPECT_FALSE(fs::exists(elsewhere / "target"));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(w.paths.catalog_index()));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->index, ui::kCatalogIndexRebuilt);
    EXPECT_EQ(list_catalog(w.paths, nullptr, &notice).at(0).device, "Device AAAA");  // and it works
  }
}

// The first listing after installing, before the user's folder exists: the index makes
// its folder and nothing is said.
TEST(CatalogIndex, TheFirstListingMakesTheIndexFolder) {
  TempDir dir;
  const AppPaths paths(dir / "not yet");
  std::optional<Message> notice;
  EXPECT_TRUE(list_catalog(paths, nullptr, &notice).empty());
  EXPECT_FALSE(notice) << UiTexts().render(*notice);
  EXPECT_TRUE(fs::is_regular_file(paths.catalog_index()));
}

// Rows another program version wrote are not taken for ours: with the version tag
// changed, a row's forged name gives way to the file's, and the index is written anew.
TEST(CatalogIndex, RowsOfAnotherVersionAreReadAgain) {
  Workspace w;
  w.catalog("a.xml", device("Device a"));
  set_time(w.paths.iodd_catalog() / "a.xml", fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_EQ(list_catalog(w.paths).at(0).device, "Device a");
  const auto sql = [&](const std::string& statement) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_utf8(w.paths.catalog_index()).c_str(), &db), SQLITE_OK);
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_exec(
                  db, statement.c_str(),
                  [](void* out, int, char** values, char**) {
                    static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
                    return 0;
                  },
                  &rows, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return rows;
  };
  const std::vector<std::string> ours = sql("SELECT value FROM meta WHERE key = 'version'");
  sql("UPDATE meta SET value = '0 0.001 English' WHERE key = 'version'; UPDATE files SET device = 'Forged'");
  EXPECT_EQ(list_catalog(w.paths).at(0).device, "Device a");
  EXPECT_EQ(sql("SELECT value FROM meta WHERE key = 'version'"), ours);
  EXPECT_EQ(sql("SELECT device FROM files"), std::vector<std::string>{"Device a"});
}

// Whatever stands where the index belongs, the catalog lists what its files hold and a
// notice says what became of the index.
TEST(CatalogIndex, ADamagedOrForeignIndexGivesAWorkingCatalogAndANotice) {
  const auto foreign = [](const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_utf8(file).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  };
  const struct {
    const char* damage;
    int notice;     // the text of the notice
    bool repaired;  // the next listing finds a working index
  } cases[] = {
      {"truncated", ui::kCatalogIndexRebuilt, true},
      {"random bytes", ui::kCatalogIndexRebuilt, true},
      {"another program's database", ui::kCatalogIndexRebuilt, true},
      {"an empty folder", ui::kCatalogIndexRebuilt, true},
      {"a folder with a file", ui::kCatalogIndexUnusable, false},
      {"read-only", ui::kCatalogIndexUnusable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    Workspace w;
    // Enough rows for the index to span several pages.
    for (int i = 0; i < 120; ++i)
      w.catalog("device-" + std::to_string(i) + ".xml", device("Device " + std::to_string(i)));
    w.catalog("broken.xml", "<IODevice>");
    const std::vector<std::string> files = truth(w.paths);
    const fs::path index = w.paths.catalog_index();
    ASSERT_EQ(shown(list_catalog(w.paths)), files);
    const std::string damage = c.damage;
    if (damage == "truncated") {
      ASSERT_GT(fs::file_size(index), 8192u);
      fs::resize_file(index, fs::file_size(index) / 2);
    } else if (damage == "random bytes") {
      std::mt19937 random(7);
      std::string bytes(16384, '\0');
      for (char& b : bytes) b = static_cast<char>(random());
      write_text(index, bytes);
    } else if (damage == "another program's database") {
      fs::remove(index);
      foreign(index);
    } else if (damage == "read-only") {
      fs::remove(index);
      write_text(index, "");
      fs::permissions(index, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      fs::permissions(w.paths.program_folder(), fs::perms::owner_write, fs::perm_options::remove);
      // An administrator (root; Wine run by root) writes read-only files anyway.
      if (std::ofstream(index, std::ios::app)) {
        fs::permissions(w.paths.program_folder(), fs::perms::owner_all, fs::perm_options::add);
        continue;
      }
    } else {
      fs::remove(index);
      fs::create_directory(index);
      if (damage == "a folder with a file") write_text(index / "kept.txt", "the user's");
    }
    std::optional<Message> notice;
    EXPECT_EQ(shown(list_catalog(w.paths, nullptr, &notice)), files);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->index, c.notice);
    EXPECT_EQ(notice->severity, Severity::Warning);
    std::optional<Message> next;
    EXPECT_EQ(shown(list_catalog(w.paths, nullptr, &next)), files);
    EXPECT_EQ(next.has_value(), !c.repaired);
    if (damage == "a folder with a file") EXPECT_EQ(read_text(index / "kept.txt"), "the user's");
    fs::permissions(w.paths.program_folder(), fs::perms::owner_all, fs::perm_options::add);
  }
}
