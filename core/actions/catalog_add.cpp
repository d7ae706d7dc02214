#include "core/actions/catalog_add.h"

#include <vector>

#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/iodd/catalog.h"
#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"
#include "core/iodd/package.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// A single description as a package of one, with the pictures it names and its language
// files that lie beside it.
std::optional<Message> read_single_description(const AppPaths& paths, const fs::path& source, IoddPackage& out) {
  const std::string name = path_utf8(source.filename());
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  if (const LoadStatus read = read_whole_file(source, data, size); !read)
    return error_message(ui::kCatalogCopyFailed, {name, read.description()});
  const std::string bytes(data.get(), size);
  Iodd iodd;
  iodd.standard_definitions = paths.iolink_stadef();
  std::vector<std::string> pictures;
  if (const LoadStatus decoded = iodd.read_bytes(bytes, source, true, Iodd::Parse::Whole, &pictures); !decoded)
    return error_message(ui::kCatalogCopyFailed, {name, decoded.what()});
  out.descriptions.push_back({name, bytes});
  // Only files themselves travel with it: a link would copy whatever it points to.
  std::string companion;
  for (const std::string& picture : pictures) {
    const CompanionRead read = read_companion_file(source.parent_path() / utf8_path(picture), companion);
    if (read == CompanionRead::Link) return error_message(ui::kCompanionIsLink, {picture, name});
    if (read == CompanionRead::Read) out.pictures.push_back({picture, companion});
  }
  for (const fs::path& language : language_files_beside(source)) {
    const std::string language_name = path_utf8(language.filename());
    const CompanionRead read = read_companion_file(language, companion);
    if (read == CompanionRead::Link) return error_message(ui::kCompanionIsLink, {language_name, name});
    if (read == CompanionRead::Read) out.languages.push_back({language_name, companion});
  }
  return std::nullopt;
}

// Every name must be one Windows takes, never one of our temporaries, and never one that
// differs from another of the package or a file of the catalog only in case (Windows
// would take one for the other).
std::optional<Message> names_refusal(const AppPaths& paths, const std::vector<PackageTarget>& targets) {
  std::vector<std::string> present;
  for (const PackageTarget& t : targets) present.push_back(path_utf8(t.add.target.filename()));
  const std::size_t package_names = present.size();
  for (const fs::path& folder : paths.iodd_catalogs()) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      present.push_back(path_utf8(it->path().filename()));
  }
  for (std::size_t i = 0; i < package_names; ++i) {
    const std::string& name = present[i];
    if (!is_windows_name(name)) return error_message(ui::kNameNotPortable, {name});
    // The next writer in a configuration would take its copy for a stale temporary.
    if (is_temporary_name(name)) return error_message(ui::kNameOfTemporary, {name});
    for (const std::string& other : present)
      if (other != name && equals_ignore_case(other, name)) return error_message(ui::kNameCaseClash, {name, other});
  }
  return std::nullopt;
}

}  // namespace

CatalogAddResult add_to_catalog(const AppPaths& paths, const fs::path& source, const ReplaceQuestion& ask,
                                std::chrono::milliseconds wait) {
  CatalogAddResult r;
  IoddPackage package;
  const bool zip = upper(path_utf8(source.extension())) == ".ZIP";
  const auto refusal =
      zip ? read_iodd_package(source, paths.iolink_stadef(), package) : read_single_description(paths, source, package);
  if (refusal) {
    r.outcome = Outcome::refused(*refusal);
    return r;
  }
  paths.ensure_folders();
  std::vector<PackageTarget> targets = package_targets(paths, package);
  if (auto names = names_refusal(paths, targets)) {
    r.outcome = Outcome::refused(*names);
    return r;
  }
  // What each target held when it was decided on: the questions are asked without the
  // lock (another program's add must not wait for the user), so the lock checks it again.
  std::vector<std::optional<std::string>> seen(targets.size());
  // A single description keeps its own question; every other file is named.
  const auto question_for = [&](std::size_t i) {
    return !zip && i == 0
               ? Message{ui::kCatalogOverwrite, {}, Severity::Question}
               : Message{ui::kCatalogOverwriteFile, {path_utf8(targets[i].add.target.filename())}, Severity::Question};
  };
  std::vector<bool> write(targets.size(), true), same(targets.size(), false);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!targets[i].add.exists) continue;
    seen[i] = file_bytes(targets[i].add.target);
    // The same bytes are there already (vendors ship one logo in every package): nothing to
    // ask. Still written with the rest under the lock, so that another add meanwhile never
    // leaves a mix of two packages.
    if (seen[i] == *targets[i].bytes) {
      same[i] = true;
      continue;
    }
    const Answer a = ask(question_for(i), targets[i].add.target);
    if (a == Answer::Cancel) {
      r.outcome = Outcome::declined();
      return r;
    }
    write[i] = a == Answer::Yes;
  }
  FileLock lock(catalog_lock_file(paths));
  if (auto busy = take_lock(lock, wait, error_message(ui::kCatalogBusy))) {
    r.outcome = Outcome::refused(*busy);
    return r;
  }
  recover_catalog(paths);
  // Another add may have taken a name meanwhile, or changed a file asked about: that one
  // is asked about now, as it is, so that nothing is replaced unasked.
  const std::vector<PackageTarget> now = package_targets(paths, package);
  if (auto names = names_refusal(paths, now)) {
    r.outcome = Outcome::refused(*names);
    return r;
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!now[i].add.exists) continue;
    const std::optional<std::string> there = file_bytes(now[i].add.target);
    if (targets[i].add.exists && there == seen[i]) continue;
    same[i] = there == *targets[i].bytes;
    if (same[i]) continue;
    const Answer a = ask(question_for(i), now[i].add.target);
    if (a == Answer::Cancel) {
      r.outcome = Outcome::declined();
      return r;
    }
    write[i] = a == Answer::Yes;
  }
  r.unchanged = static_cast<int>(std::count(same.begin(), same.end(), true));
  std::vector<const PackageTarget*> chosen;
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (write[i]) chosen.push_back(&targets[i]);
  if (auto failure = write_into_catalog(chosen)) {
    r.outcome = Outcome::refused(*failure);
    return r;
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!write[i] || same[i]) continue;
    if (i < package.descriptions.size()) {
      ++r.descriptions;
      r.added.push_back(path_utf8(targets[i].add.target.filename()));
    } else if (i < package.descriptions.size() + package.pictures.size()) {
      ++r.pictures;
    }
  }
  return r;
}

}  // namespace cf
