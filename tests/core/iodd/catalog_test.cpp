// The IODD catalog: listing, a broken file among good ones, adding a file.
#include "core/iodd/catalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/actions/catalog_add.h"
#include "core/app/configuration_lock.h"
#include "core/base/text_ids.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

TEST(Catalog, ListsEveryXmlFileInFolderOrderAndABrokenOneWithItsReason) {
  Workspace w;
  w.catalog("b.xml", iodd_text(""));
  w.catalog("broken.xml", "<IODevice><ProfileBody>");
  w.catalog("a.xml", iodd_text(""));
  write_text(w.paths.iodd_catalog() / "picture.png", "not a description");
  std::vector<std::string> order;
  for (const fs::path& f : catalog_files(w.paths)) order.push_back(f.filename().string());
  ASSERT_EQ(order.size(), 3u);  // the picture is not listed

  const std::vector<CatalogEntry> entries = list_catalog(w.paths);
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].file, order[i]);  // the order the file system gives
    if (entries[i].file == "broken.xml") {
      EXPECT_TRUE(entries[i].vendor.empty());
      EXPECT_NE(entries[i].problem.find("at offset"), std::string::npos) << entries[i].problem;
    } else {
      EXPECT_EQ(entries[i].vendor, "Demo Devices");
      EXPECT_EQ(entries[i].device, "Test device");
      EXPECT_TRUE(entries[i].problem.empty());
    }
  }
  // Stopped after the first entry, as a cancelled listing is.
  int seen = 0;
  const auto partial = list_catalog(w.paths, [&](const CatalogEntry&, std::size_t total) {
    EXPECT_EQ(total, 3u);
    return ++seen < 1;
  });
  EXPECT_EQ(partial.size(), 1u);
}

TEST(Catalog, AddingAFileAsksBeforeReplacingAndCopiesByteForByte) {
  Workspace w;
  write_text(w.dir / "download" / "dev.xml", "new bytes");
  CatalogAdd add = catalog_target(w.paths, w.dir / "download" / "dev.xml");
  EXPECT_EQ(add.target, w.paths.iodd_catalog() / "dev.xml");
  EXPECT_FALSE(add.exists);
  ASSERT_EQ(copy_into_catalog(w.dir / "download" / "dev.xml", add.target), std::nullopt);
  EXPECT_EQ(read_text(add.target), "new bytes");
  EXPECT_TRUE(catalog_target(w.paths, w.dir / "download" / "dev.xml").exists);

  const auto failure = copy_into_catalog(w.dir / "download" / "missing.xml", add.target);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->index, 1312);
  EXPECT_EQ(read_text(add.target), "new bytes");
}

// A name found free (or a file found as it was asked about) is decided on again under the
// catalog's lock: an add that took it meanwhile is never replaced unasked, whether its
// name is the same or differs only in case.
TEST(Catalog, AnAddThatTookTheNameMeanwhileIsNeverReplacedUnasked) {
  for (const char* other : {"dev.xml", "DEV.xml"}) {
    SCOPED_TRACE(other);
    Workspace w;
    write_text(w.dir / "download" / "dev.xml", iodd_text(""));
    FileLock held(catalog_lock_file(w.paths));
    ASSERT_EQ(held.acquire(std::chrono::milliseconds(0)).result, FileLock::Result::Held);
    std::vector<fs::path> asked;
    CatalogAddResult r;
    std::thread add([&] {
      r = add_to_catalog(
          w.paths, w.dir / "download" / "dev.xml",
          [&](const Message&, const fs::path& existing) {
            asked.push_back(existing);
            return Answer::Cancel;
          },
          kCommandLockWait);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it has found the name free and waits
    write_text(w.paths.iodd_catalog() / other, "the other add's file");
    held.release();
    add.join();
    ASSERT_FALSE(r.outcome);
    // Windows finds DEV.xml under the name dev.xml: taken meanwhile, as the same name.
    if (r.outcome.reason)
      EXPECT_EQ(r.outcome.reason->index, ui::kNameCaseClash);
    else
      EXPECT_EQ(asked.size(), 1u);  // asked about, and the answer was Cancel
    EXPECT_EQ(read_text(w.paths.iodd_catalog() / other), "the other add's file");
    EXPECT_EQ(list_catalog(w.paths).size(), 1u);
  }
}

// Installed, the user's catalog sits beside the shipped one: a file that would hide a
// shipped one of the same name is asked about like a file already there.
TEST(Catalog, AddingOverAShippedFileAsks) {
  TempDir dir;
  AppPaths paths(dir / "user", dir / "shared");
  write_text(dir / "shared" / "IODD_Catalog" / "dev.xml", "shipped");
  const CatalogAdd add = catalog_target(paths, dir / "download" / "dev.xml");
  EXPECT_EQ(add.target, paths.iodd_catalog() / "dev.xml");
  EXPECT_NE(add.target.parent_path(), dir / "shared" / "IODD_Catalog");
  EXPECT_TRUE(add.exists);
  EXPECT_FALSE(catalog_target(paths, dir / "download" / "other.xml").exists);
}

// The filter matches every word in names, product ids, or the start of an id in decimal
// or 0x hex; case does not count.
TEST(Catalog, SearchMatchesNamesIdsInDecimalOrHexAndProductIds) {
  CatalogEntry e;
  e.vendor = "Demo Devices";
  e.device = "PS200 pressure sensor";
  e.file = "Demo-Devices-PS200-IODD1.1.xml";
  e.vendor_id = 65534;  // 0xFFFE
  e.device_id = 200;    // 0xC8
  e.product_ids = {"PS200-10", "PS200-25"};
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"", true},          {"pressure", true}, {"demo SENSOR", true}, {"demo absent", false}, {"iodd1.1", true},
      {"65534", true},     {"655", true},      {"200", true},         {"2000", false},        {"0xfffe", true},
      {"0xFF", true},      {"0x00C8", true},   {"0xC9", false},       {"0x", true},           {"ps200-25", true},
      {"PS200-50", false}, {"534", false},  // an id matches from its first digit
  };
  for (const auto& c : cases) EXPECT_EQ(CatalogSearch(c.text).matches(e), c.found) << c.text;
  // No ids: a number finds only names.
  e.vendor_id = e.device_id = -1;
  EXPECT_FALSE(CatalogSearch("655").matches(e));
  EXPECT_TRUE(CatalogSearch("200").matches(e));
}

#ifndef _WIN32  // links made by any user
namespace {

std::string description_with_logo() {
  const std::string description = iodd_text("");
  return description.substr(0, description.find("</DeviceIdentity>")) +
         "<DeviceVariantCollection><DeviceVariant productId=\"P\" deviceSymbol=\"logo.png\"/>"
         "</DeviceVariantCollection>" +
         description.substr(description.find("</DeviceIdentity>"));
}

}  // namespace

// A picture exchanged for a link while the add runs: what is judged is what is read, so
// the link's target never reaches the catalog, nor a configuration through a bind.
TEST(Catalog, APictureSwappedForALinkMeanwhileIsNeverCopiedThrough) {
  Workspace w;
  const fs::path download = w.dir / "download";
  write_text(download / "dev.xml", description_with_logo());
  write_text(w.dir / "secret.txt", "not for the catalog");
  write_text(download / "logo.png", "png");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (int i = 0; !stop; ++i) {
      const fs::path next = download / ".next";
      std::error_code ec;
      if (i % 2)
        fs::create_symlink(w.dir / "secret.txt", next, ec);
      else
        write_text(next, "png");
      fs::rename(next, download / "logo.png", ec);
    }
  });
  const auto yes = [](const Message&, const fs::path&) { return Answer::Yes; };
  int copied = 0;
  for (int round = 0; round < 1000; ++round) {
    const CatalogAddResult r = add_to_catalog(w.paths, download / "dev.xml", yes, kCommandLockWait);
    std::error_code ec;
    if (!r.outcome || !fs::exists(w.paths.iodd_catalog() / "logo.png", ec)) continue;
    ++copied;
    EXPECT_EQ(read_text(w.paths.iodd_catalog() / "logo.png"), "png") << "round " << round;
    auto set = w.open();
    if (!set->bind(0, "dev.xml") && !set->save_channel_file() && fs::exists(w.conf / "IODD" / "logo.png", ec))
      EXPECT_EQ(read_text(w.conf / "IODD" / "logo.png"), "png") << "round " << round;
    fs::remove(w.paths.iodd_catalog() / "logo.png", ec);
  }
  stop = true;
  swapper.join();
  EXPECT_GT(copied, 0) << "the picture was never copied: the test showed nothing";
}

// A picture or a language file that is a link would copy what it points to into the
// catalog or a configuration: refused by name, nothing copied.
TEST(Catalog, ALinkedPictureOrLanguageFileIsRefusedByName) {
  const std::string with_logo = description_with_logo();
  for (const char* linked : {"logo.png", "dev-de.xml"}) {
    Workspace w;
    const fs::path download = w.dir / "download";
    write_text(download / "dev.xml", with_logo);
    write_text(w.dir / "secret.txt", "not for the catalog");
    write_text(download / "logo.png", "png");
    fs::remove(download / linked);
    fs::create_symlink(w.dir / "secret.txt", download / linked);
    const CatalogAddResult r = add_to_catalog(w.paths, download / "dev.xml", {}, kCommandLockWait);
    ASSERT_FALSE(r.outcome) << linked;
    EXPECT_EQ(r.outcome.reason->index, ui::kCompanionIsLink) << linked;
    EXPECT_FALSE(fs::exists(w.paths.iodd_catalog() / "dev.xml")) << linked;

    // The same files put into the catalog by hand: a bind refuses them as well.
    for (const char* name : {"dev.xml", "logo.png"})
      if (std::string(name) != linked) fs::copy_file(download / name, w.paths.iodd_catalog() / name);
    fs::create_symlink(w.dir / "secret.txt", w.paths.iodd_catalog() / linked);
    auto set = w.open();
    const auto refusal = set->bind(0, "dev.xml");
    ASSERT_TRUE(refusal) << linked;
    EXPECT_EQ(refusal->index, ui::kCompanionIsLink) << linked;
    EXPECT_TRUE(set->channel(0).device_file.empty());
    ASSERT_EQ(set->save_channel_file(), std::nullopt);
    EXPECT_FALSE(fs::exists(w.conf / "IODD" / linked)) << linked;
  }
}
#endif
