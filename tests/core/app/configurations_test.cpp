/*
 * Checks how configuration folders are created, listed, searched and activated, and where the
 * program's folders lie in a portable and in an installed layout. The configuration tests each
 * build a fresh Program over a temporary folder and look at the disk as well as at the returned
 * message. The layout tests change HOME or XDG_DATA_HOME, which the whole process shares, so they
 * note the former values first and put them back at the end.
 */
#include "core/app/configurations.h"
#include "core/base/text_ids.h"
#include "core/platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::TempDir;
namespace fs = std::filesystem;

namespace {
// The order of the members matters: paths is built from dir.path(), so dir has to be declared
// first. The constructor creates the folders, so a test can write into PROJECTS at once.
struct Program {
  TempDir dir;
  AppPaths paths{dir.path()};
  Program() { paths.ensure_folders(); }
};
}  // namespace

TEST(Configurations, FirstStartCreatesTheFiveFolders) {
  Program p;
  for (const char* sub : {"MASTER", "PROJECTS", "LANGUAGE", "IODD_Catalog", "IOLink_StaDef"})
    EXPECT_TRUE(fs::is_directory(p.dir / sub)) << sub;
}

TEST(Configurations, CreateRefusals) {
  Program p;
  // A configuration that was created gives no message, so ASSERT_FALSE stands for success. This
  // one also has to exist for the duplicate case below.
  ASSERT_FALSE(create_configuration(p.paths, "Plant A"));
  EXPECT_TRUE(fs::is_directory(p.dir / "PROJECTS" / "Plant A" / "bin"));
  // A plain file that already holds the name. It gets 105, while 106 is kept for a configuration
  // folder that exists.
  test::write_text(p.dir / "PROJECTS" / "afile", "x");

  struct Case {
    std::string name;
    int message;
  };
  // An empty name gives 107 and an existing folder 106. The rest give 105, because the name has to
  // be a single folder directly under PROJECTS: separators of either kind and the two dot names
  // are refused on every system.
  const Case cases[] = {
      {"", 107},    {"Plant A", 106}, {"afile", 105}, {"../outside", 105},
      {"a/b", 105}, {"a\\b", 105},    {".", 105},     {"..", 105},
  };
  for (const Case& c : cases) {
    const auto refusal = create_configuration(p.paths, c.name);
    ASSERT_TRUE(refusal) << c.name;
    EXPECT_EQ(refusal->index, c.message) << c.name;
    EXPECT_EQ(refusal->severity, Severity::Error);
  }
  // A refusal must leave nothing behind. "../outside" would have landed beside PROJECTS, and "a/b"
  // would have left at least the folder "a" inside it.
  EXPECT_FALSE(fs::exists(p.dir / "outside"));
  EXPECT_FALSE(fs::exists(p.dir / "PROJECTS" / "a"));
}

TEST(Configurations, NameIsUsedExactlyAsTyped) {
  Program p;
  ASSERT_FALSE(create_configuration(p.paths, " Line 2"));
  EXPECT_TRUE(fs::is_directory(p.dir / "PROJECTS" / " Line 2"));
  EXPECT_FALSE(fs::exists(p.dir / "PROJECTS" / "Line 2"));
  // A blank at the end is one Windows drops: refused rather than changed.
  const auto refusal = create_configuration(p.paths, "Line 3 ");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->index, ui::kNameNotPortable);
  EXPECT_FALSE(fs::exists(p.dir / "PROJECTS" / "Line 3 "));
}

TEST(Configurations, ListKeepsFoldersOnlyAndSearchIgnoresCase) {
  Program p;
  for (const char* n : {"Alpha", "beta", "Gamma"}) ASSERT_FALSE(create_configuration(p.paths, n));
  // A file among the folders, which the listing has to leave out.
  test::write_text(p.dir / "PROJECTS" / "notes.txt", "x");
  std::vector<std::string> names = list_configurations(p.paths);
  // The order of the listing is not part of the check, so a copy is sorted. The comparison is by
  // bytes, which puts "Gamma" before "beta". The names themselves stay as listed, because the
  // search below returns a position in that list.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"Alpha", "Gamma", "beta"}));
  EXPECT_EQ(search_configuration(names, "GAMMA"), std::find(names.begin(), names.end(), "Gamma") - names.begin());
  // Only the whole name matches. A beginning of it or an empty text gives -1, the value for not
  // found.
  EXPECT_EQ(search_configuration(names, "Gam"), -1);
  EXPECT_EQ(search_configuration(names, ""), -1);
}

TEST(Configurations, ActivationNeedsTheFolder) {
  Program p;
  ActiveProject project;
  // The name is kept even though its folder is missing; only active() tells whether the project
  // can be used.
  activate_configuration(p.paths, project, "Gone");
  EXPECT_FALSE(project.active());
  EXPECT_EQ(project.name, "Gone");
  ASSERT_FALSE(create_configuration(p.paths, "Here"));
  activate_configuration(p.paths, project, "Here");
  EXPECT_TRUE(project.active());
  EXPECT_EQ(project.folder, p.dir / "PROJECTS" / "Here");
  // From PROJECTS, ".." leads to a folder that does exist, so finding a folder is not enough to
  // activate a name. The project active until now must not stay active either.
  activate_configuration(p.paths, project, "..");
  EXPECT_FALSE(project.active());
}

TEST(AppPathsLayout, PortableBesideTheDataInstalledUnderAPrefix) {
  test::TempDir dir;
  fs::create_directories(dir / "portable" / "IOLink_StaDef");
  fs::create_directories(dir / "usr" / "bin");
  fs::create_directories(dir / "usr" / "share" / "cf52816");
  fs::create_directories(dir / "lonely");

  // The argument is the folder that holds the executable, not the executable itself. Here the data
  // lies right beside it, so every path stays in that folder.
  const AppPaths portable = *AppPaths::for_executable(dir / "portable");
  EXPECT_FALSE(portable.installed());
  EXPECT_EQ(portable.projects(), dir / "portable" / "PROJECTS");
  EXPECT_EQ(portable.iolink_stadef(), dir / "portable" / "IOLink_StaDef");
  EXPECT_EQ(portable.iodd_catalogs(), std::vector<fs::path>{dir / "portable" / "IODD_Catalog"});
  EXPECT_FALSE(AppPaths::for_executable(dir / "lonely")->installed());
  if (!platform::kInstalledLayout) {  // no installer yet: every program folder is portable
    EXPECT_FALSE(AppPaths::for_executable(dir / "usr" / "bin")->installed());
    return;
  }

  // getenv may return a pointer that a later change of the environment invalidates, so the text is
  // copied before the variable is set. The pointer afterwards only tells whether the variable
  // existed.
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  cf::test::set_env("XDG_DATA_HOME", (dir / "xdg").string());
  // Seen from usr/bin, the shared data lies in usr/share/cf52816. What the program writes goes
  // under XDG_DATA_HOME, while the languages are read from the shared folder.
  const AppPaths installed = *AppPaths::for_executable(dir / "usr" / "bin");
  EXPECT_TRUE(installed.installed());
  EXPECT_EQ(installed.projects(), dir / "xdg" / "cf52816" / "PROJECTS");
  EXPECT_EQ(installed.settings_file(), dir / "xdg" / "cf52816" / "Diredurave.xml");
  EXPECT_EQ(installed.updater(), dir / "xdg" / "cf52816" / "Ethernet_Update");
  EXPECT_EQ(installed.language(), dir / "usr" / "share" / "cf52816" / "LANGUAGE");
  // The order counts in this comparison: the user's own catalog comes first, then the shared one.
  EXPECT_EQ(installed.iodd_catalogs(), (std::vector<fs::path>{dir / "xdg" / "cf52816" / "IODD_Catalog",
                                                              dir / "usr" / "share" / "cf52816" / "IODD_Catalog"}));
  installed.ensure_folders();
  EXPECT_TRUE(fs::is_directory(dir / "xdg" / "cf52816" / "PROJECTS"));
  EXPECT_FALSE(fs::exists(dir / "usr" / "share" / "cf52816" / "LANGUAGE"));  // never created under the prefix
  cf::test::set_env("XDG_DATA_HOME", "relative/path");  // not absolute: ignored, as the XDG rules say
  // Had the relative base been used, the parent folder would be "path". "share" shows the fallback
  // to the usual .local/share.
  EXPECT_EQ(user_data_folder()->filename(), "cf52816");
  EXPECT_EQ(user_data_folder()->parent_path().filename(), "share");
  if (old)
    cf::test::set_env("XDG_DATA_HOME", saved.c_str());
  else
    cf::test::unset_env("XDG_DATA_HOME");
}

// Where another local user could write, the installed program never keeps its data (nor
// looks for the updater): no HOME falls back to the user database, a world-writable or
// relative base is passed over.
TEST(AppPathsLayout, TheUserFolderIsNeverWhereOthersCanWrite) {
  if (!platform::kInstalledLayout) GTEST_SKIP() << "only an installed program keeps a user data folder";
  test::TempDir dir;
  // An empty optional means the variable was not set, which differs from set but empty. The
  // restoring loop needs the difference to choose between set_env and unset_env.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  fs::create_directories(dir / "open");
  // The umask can take write permission from a newly created folder, so the permissions are set
  // explicitly afterwards.
  fs::permissions(dir / "open", fs::perms::all);  // like /tmp
  fs::create_directories(dir / "mine");
  const auto system_home = cf::platform::user_home_from_system();
  ASSERT_TRUE(system_home);
  const fs::path from_system = *system_home / ".local" / "share" / "cf52816";
  // XDG_DATA_HOME is tried first and takes only "cf52816" below it; HOME adds ".local/share"
  // before that. With HOME "mine" and XDG "open", the open base is passed over and the result is
  // mine/.local/share/cf52816. With the two swapped it is mine/cf52816. If neither can be used,
  // the home from the system's user database decides.
  const struct {
    std::optional<std::string> home, xdg;
    std::optional<fs::path> expected;
  } cases[] = {
      {std::nullopt, std::nullopt, from_system},
      {"", "", from_system},
      {(dir / "open").string(), std::nullopt, from_system},
      {"relative", (dir / "open").string(), from_system},
      {(dir / "mine").string(), (dir / "open").string(), dir / "mine" / ".local" / "share" / "cf52816"},
      {(dir / "open").string(), (dir / "mine").string(), dir / "mine" / "cf52816"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home.value_or("(no HOME)") + " " + c.xdg.value_or("(no XDG_DATA_HOME)"));
    // Both variables are set or removed in every round, so no value of the round before can decide
    // the result.
    for (const auto& [name, value] : {std::pair{"HOME", c.home}, std::pair{"XDG_DATA_HOME", c.xdg}})
      if (value)
        cf::test::set_env(name, value->c_str());
      else
        cf::test::unset_env(name);
    // EXPECT rather than ASSERT: a failed case must not leave the test before the loop below has
    // restored the environment.
    EXPECT_EQ(user_data_folder(), c.expected);
  }
  for (const Saved& s : saved)
    if (s.value)
      cf::test::set_env(s.name, s.value->c_str());
    else
      cf::test::unset_env(s.name);
}
