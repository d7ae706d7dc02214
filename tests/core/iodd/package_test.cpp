// Vendors' IODD packages: what is taken from a zip, and what makes one refused.
#include "core/iodd/package.h"

#include <gtest/gtest.h>

#include <random>

#include "core/base/text_ids.h"
#include "core/iodd/catalog.h"
#include "core/lang/ui_texts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

const fs::path kDemo = fs::path(CF_DATA_DIR) / "IODD_Catalog";
const fs::path kStandard = fs::path(CF_DATA_DIR) / "IOLink_StaDef";
const std::string kPs200 = "Demo-Devices-PS200-20261212-IODD1.1.xml";
const std::string kAh4 = "Demo-Devices-AH4-20261212-IODD1.1.xml";

// The folder goes only into the entry's name inside the zip, while the bytes come straight from
// the demo catalog: demo(kPs200, "PS200/") stores "PS200/" + kPs200 but reads kDemo / kPs200.
ZipEntry demo(const std::string& name, const std::string& folder = "") {
  return {folder + name, read_text(kDemo / name)};
}

// Sorted by byte value, so the tests do not depend on the order in which files are taken. Capitals
// come before small letters, which is why "Demo-Devices-PS200-pic.png" precedes
// "Demo-Devices-logo.png" in the expected lists. Duplicates are kept, so a file taken twice fails
// the comparison.
std::vector<std::string> names(const std::vector<PackageFile>& files) {
  std::vector<std::string> v;
  for (const auto& f : files) v.push_back(f.name);
  std::sort(v.begin(), v.end());
  return v;
}

// dir must be declared before paths and zip, because members are initialised in order of
// declaration and both are built from it. The one package object serves repeated reads within a
// test, so leftovers of a refused read would show.
struct PackageFixture : ::testing::Test {
  TempDir dir;
  AppPaths paths{dir / "program"};
  fs::path zip = dir / "package.zip";
  IoddPackage package;

  // An empty result means the package was accepted; a message tells why it was refused.
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed make_zip is
  // recorded and the read still runs.
  std::optional<Message> read(const std::vector<ZipEntry>& entries, const PackageLimits& limits = {}) {
    EXPECT_TRUE(make_zip(zip, entries));
    return read_iodd_package(zip, kStandard, package, limits);
  }
  std::string text(const std::optional<Message>& m) { return m ? UiTexts().render(*m) : std::string("(accepted)"); }
  // Counts regular files at any depth below the temporary folder, leaving out the package itself.
  // Zero after a refusal shows that nothing was unpacked there; folders do not count.
  std::size_t files_written() const {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file() && e.path() != zip) ++n;
    return n;
  }
};

}  // namespace

TEST_F(PackageFixture, OneDeviceWithItsPicturesFromSubFolders) {
  // The text file and the XML with another root element are passed over without refusing the
  // package.
  ASSERT_FALSE(read({demo(kPs200, "PS200/"),
                     demo("Demo-Devices-PS200-icon.png", "PS200/pictures/"),
                     demo("Demo-Devices-PS200-pic.png", "PS200/pictures/"),
                     demo("Demo-Devices-logo.png"),
                     {"readme.txt", "not a description"},
                     {"PS200/old.xml", "<Other/>"}}));
  // The bare name is expected although the entry lies in "PS200/": sub-folders are dropped when a
  // file is taken.
  EXPECT_EQ(names(package.descriptions), std::vector<std::string>{kPs200});
  EXPECT_EQ(names(package.pictures), (std::vector<std::string>{"Demo-Devices-PS200-icon.png",
                                                               "Demo-Devices-PS200-pic.png", "Demo-Devices-logo.png"}));
  EXPECT_EQ(package.descriptions[0].bytes, read_text(kDemo / kPs200));

  paths.ensure_folders();
  const std::vector<PackageTarget> targets = package_targets(paths, package);
  // These pointers refer to elements of targets, so that vector must stay alive and unchanged
  // until write_into_catalog returns.
  std::vector<const PackageTarget*> all;
  for (const PackageTarget& t : targets) {
    EXPECT_FALSE(t.add.exists);
    all.push_back(&t);
  }
  ASSERT_FALSE(write_into_catalog(all));
  const std::vector<CatalogEntry> listed = list_catalog(paths);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].icon(), paths.iodd_catalog() / "Demo-Devices-PS200-icon.png");
  EXPECT_EQ(listed[0].pictures.size(), 3u);
  EXPECT_EQ(read_text(paths.iodd_catalog() / "Demo-Devices-PS200-pic.png"),
            read_text(kDemo / "Demo-Devices-PS200-pic.png"));
  // Adding it again finds every file there.
  for (const PackageTarget& t : package_targets(paths, package)) EXPECT_TRUE(t.add.exists);
}

TEST_F(PackageFixture, TwoDevicesShareTheirLogo) {
  // The logo is packed once and must be listed once; names() would show a second copy if it were
  // taken per device.
  ASSERT_FALSE(read({demo(kPs200), demo(kAh4), demo("Demo-Devices-logo.png"), demo("Demo-Devices-AH4-pic.png"),
                     demo("Demo-Devices-AH4-icon.png")}));
  EXPECT_EQ(names(package.descriptions), (std::vector<std::string>{kAh4, kPs200}));
  // The PS200's own pictures are not in this package: only what is there is taken.
  EXPECT_EQ(names(package.pictures), (std::vector<std::string>{"Demo-Devices-AH4-icon.png", "Demo-Devices-AH4-pic.png",
                                                               "Demo-Devices-logo.png"}));
}

TEST_F(PackageFixture, UnsafeEntriesRefuseTheWholePackage) {
  struct Case {
    const char* what;
    ZipEntry entry;
    const char* reason;
  };
  // "a/../../evil.xml" enters one folder and climbs two, ending above the root, so looking only at
  // the start of a name is not enough. The last case has a different path but the same bare name
  // as the valid description, and without their folders both would land on one catalog file.
  const Case cases[] = {
      {"parent folder", {"../evil.xml", "x"}, "leads outside the catalog folder"},
      {"deeper parent", {"a/../../evil.xml", "x"}, "leads outside the catalog folder"},
      {"absolute path", {"/tmp/evil.xml", "x"}, "leads outside the catalog folder"},
      {"drive letter", {"C:evil.xml", "x"}, "leads outside the catalog folder"},
      {"link", {"Demo-Devices-logo.png", "/etc/passwd", true}, "is a link"},
      {"same name twice", {"other/" + kPs200, "x"}, "two entries are named"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The valid description comes first, so the empty list checked below shows that the good part
    // of a refused package is not handed over either.
    const auto m = read({demo(kPs200), k.entry});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, ui::kPackageRefused);
    EXPECT_NE(text(m).find(k.reason), std::string::npos) << text(m);
    EXPECT_NE(text(m).find("package.zip"), std::string::npos);
    EXPECT_TRUE(package.descriptions.empty());
    EXPECT_EQ(files_written(), 0u);
  }
}

TEST_F(PackageFixture, LimitsAgainstHostilePackages) {
  // 50 MB of zeros deflate to a few dozen kilobytes: refused before anything is expanded.
  auto m = read({demo(kPs200), {"bomb.png", std::string(50 * 1024 * 1024, '\0')}});
  ASSERT_TRUE(m);
  EXPECT_NE(text(m).find("'bomb.png' expands more than 100 times"), std::string::npos) << text(m);

  // The fixed seed gives the same bytes on each run. Random bytes hardly deflate, so the ratio
  // limit of 100 stays out of play and the size limit must answer: 2,621,440 bytes against
  // 2,097,152.
  std::mt19937 random(7);
  std::string noise(5 * 1024 * 1024 / 2, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  m = read({demo(kPs200), {"noise.png", noise}}, PackageLimits{500, 2 * 1024 * 1024, 100});
  ASSERT_TRUE(m);
  EXPECT_NE(text(m).find("more than 2 MB uncompressed"), std::string::npos) << text(m);

  // One description and 500 text files make 501 entries, one more than the default limit allows.
  std::vector<ZipEntry> many{demo(kPs200)};
  for (int i = 0; i < 500; ++i) many.push_back({"f" + std::to_string(i) + ".txt", "x"});
  m = read(many);
  ASSERT_TRUE(m);
  EXPECT_NE(text(m).find("more than 500 entries"), std::string::npos);
  EXPECT_EQ(files_written(), 0u);
}

TEST_F(PackageFixture, CorruptOrEmptyPackagesSayWhy) {
  ASSERT_TRUE(make_zip(zip, {demo(kPs200), demo("Demo-Devices-logo.png")}));
  std::string bytes = read_text(zip);
  struct Case {
    const char* what;
    std::string bytes;
    int message;
  };
  std::string flipped = bytes;
  flipped[bytes.size() / 3] ^= 0x55;  // inside the deflated description: CRC or inflate fails
  // Cutting the file in half loses the zip's central directory, which stands at its end. The empty
  // file is told apart from these: it counts as readable but without a description.
  const Case cases[] = {
      {"not a zip", "this is not a zip file at all", ui::kPackageUnreadable},
      {"cut short", bytes.substr(0, bytes.size() / 2), ui::kPackageUnreadable},
      {"damaged data", flipped, ui::kPackageUnreadable},
      {"empty file", "", ui::kPackageWithoutIodd},  // an empty archive
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The bytes are written directly, since read() would pack a well-formed zip over them.
    write_text(zip, k.bytes);
    const auto m = read_iodd_package(zip, kStandard, package);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, k.message) << text(m);
  }
  // An XML file with an IODevice root is not enough: "IODD1.1-de.xml" does not count as a device
  // description here.
  const auto none = read({{"readme.txt", "x"}, {"IODD1.1-de.xml", "<IODevice/>"}, {"picture.png", "png"}});
  ASSERT_TRUE(none);
  EXPECT_EQ(text(none), "Error!! The IODD package package.zip holds no device description");
  EXPECT_EQ(files_written(), 0u);

  // A file far larger than a package may hold is refused before it is read.
  write_text(zip, std::string(4 * 1024 * 1024, 'x'));
  // The content is no zip, so reading it first would give the unreadable message instead. At 4 MB
  // it is twice the limit, whereas the noise package above, only slightly over 2 MB, is expected
  // to reach the check of the uncompressed size.
  const auto large = read_iodd_package(zip, kStandard, package, PackageLimits{500, 2 * 1024 * 1024, 100});
  // text() turns an accepted package into "(accepted)", so an empty result fails here without
  // being dereferenced.
  EXPECT_NE(text(large).find("larger than the 2 MB a package may hold"), std::string::npos) << text(large);
}

// Plain names with a picture's extension: never a path, and never another description.
TEST(PackagePictures, OnlyPlainPictureNamesAreTaken) {
  const std::string xml =
      "<IODevice><ProfileBody><DeviceIdentity><VendorLogo name=\"logo.png\"/><DeviceVariantCollection>"
      "<DeviceVariant deviceSymbol=\"a.png\" deviceIcon=\"../../etc/passwd\"/><DeviceVariant deviceSymbol=\"a.png\"/>"
      "<DeviceVariant deviceSymbol=\"Other-IODD1.1.xml\" deviceIcon=\"b.JPEG\"/><DeviceVariant deviceIcon=\".png\"/>"
      "</DeviceVariantCollection></DeviceIdentity></ProfileBody><CommNetworkProfile><Connection "
      "connectionSymbol=\"con.png\"/><Connection connectionSymbol=\"/abs.png\"/></CommNetworkProfile></IODevice>";
  // The order is that of first appearance, and the repeated "a.png" is listed once. Names with a
  // slash, the XML name and the bare ".png" drop out, while the extension is matched whatever its
  // case, as "b.JPEG" shows.
  EXPECT_EQ(referenced_pictures(xml), (std::vector<std::string>{"logo.png", "a.png", "b.JPEG", "con.png"}));
}

// A package naming a description as a picture does not carry it as one.
TEST_F(PackageFixture, ADescriptionNamedAsAPictureIsNotTaken) {
  std::string ps200 = read_text(kDemo / kPs200);
  // 27 is the length of "Demo-Devices-PS200-icon.png". Only its first occurrence is replaced; if
  // the demo file no longer held the name, find would return npos and replace would throw.
  ps200.replace(ps200.find("Demo-Devices-PS200-icon.png"), 27, kAh4);
  ASSERT_FALSE(read({{kPs200, ps200}, {kAh4, "not an iodd"}, demo("Demo-Devices-PS200-pic.png")}));
  EXPECT_EQ(names(package.descriptions), std::vector<std::string>{kPs200});
  EXPECT_EQ(names(package.pictures), std::vector<std::string>{"Demo-Devices-PS200-pic.png"});
}
