#include "core/iodd/catalog.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/iodd/catalog_index.h"
#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"
#include "core/iodd/package.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// A description the catalog lists: which folder it is in, its name, its stamp as the
// folder's read gave it.
struct ListedFile {
  std::size_t folder = 0;
  std::string name;
  std::optional<platform::FileStamp> stamp;
};

// A folder's files by platform::file_name_key, looked up without a copy where the key is the name.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using FolderNames = std::unordered_map<std::string, std::optional<platform::FileStamp>, NameHash, std::equal_to<>>;

const std::optional<platform::FileStamp>* find_name(const FolderNames& names, std::string_view name) {
  const auto found =
      platform::kFileNamesIgnoreCase ? names.find(platform::file_name_key(std::string(name))) : names.find(name);
  return found == names.end() ? nullptr : &found->second;
}

// The catalog folders as one listing: the descriptions in the order the file system
// gives them (a user's file hides a shipped one of the same name; a language file
// beside its description is no row), and each folder's files, which tell which
// pictures and language files are there without asking the file system for each.
struct CatalogFolders {
  std::vector<std::shared_ptr<const fs::path>> folders;
  std::vector<ListedFile> files;
  // Of each folder: platform::file_name_key of each file, with the stamp of the descriptions and language files.
  std::vector<FolderNames> names;
  bool interrupted_add = false;  // a complete staging folder is there
};

// The mark of a staging folder whose files are all written: no description or picture
// can carry this name (neither extension fits).
constexpr const char* kCompleteMark = ".complete";

bool is_staging(const fs::path& p) {
  const std::string name = path_utf8(p.filename());
  return name.starts_with(".add") && is_temporary_name(name);
}

bool is_complete_staging(const fs::path& p) {
  std::error_code ec;
  return is_staging(p) && fs::exists(p / kCompleteMark, ec);
}

// An add killed while it moved its files into place leaves a complete staging folder:
// a reader finishes it as the next add would, so nobody sees a mix of two versions. An
// add holding the lock right now finishes its own.
void finish_interrupted_add(const AppPaths& paths) {
  FileLock lock(catalog_lock_file(paths));
  if (lock.acquire(std::chrono::milliseconds(0)).result == FileLock::Result::Held) recover_catalog(paths);
}

bool is_description_name(std::string_view name) { return name.ends_with(".xml"); }

CatalogFolders read_catalog_folders(const AppPaths& paths) {
  CatalogFolders out;
  for (const fs::path& folder : paths.iodd_catalogs()) {
    out.folders.push_back(std::make_shared<const fs::path>(folder));
    auto& names = out.names.emplace_back();
    std::vector<platform::FolderEntry> entries = platform::read_folder(folder, is_description_name);
    std::unordered_set<std::string> descriptions;  // upper-cased: a language file names its own in any case
    for (const platform::FolderEntry& e : entries) {
      if (e.regular) names.emplace(platform::file_name_key(e.name), e.stamp);
      if (e.folder && e.name.starts_with(".add") && is_complete_staging(folder / utf8_path(e.name)))
        out.interrupted_add = true;
      if (is_description_name(e.name)) descriptions.insert(upper(e.name));
    }
    for (platform::FolderEntry& e : entries) {
      if (!is_description_name(e.name)) continue;
      const auto language = language_file_name(e.name);
      if (language && descriptions.count(upper(language->description))) continue;
      const auto in_earlier = [&](const FolderNames& earlier) {
        return &earlier != &names && find_name(earlier, e.name) != nullptr;
      };
      if (std::any_of(out.names.begin(), out.names.end(), in_earlier)) continue;
      out.files.push_back({out.folders.size() - 1, std::move(e.name), e.stamp});
    }
  }
  return out;
}

// The catalog's folders as a reader sees them, an interrupted add finished first.
CatalogFolders settled_catalog_folders(const AppPaths& paths) {
  CatalogFolders folders = read_catalog_folders(paths);
  if (!folders.interrupted_add) return folders;
  finish_interrupted_add(paths);
  return read_catalog_folders(paths);
}

}  // namespace

std::vector<fs::path> catalog_files(const AppPaths& paths) {
  const CatalogFolders folders = settled_catalog_folders(paths);
  std::vector<fs::path> files;
  files.reserve(folders.files.size());
  for (const ListedFile& f : folders.files) files.push_back(*folders.folders[f.folder] / utf8_path(f.name));
  return files;
}

fs::path CatalogEntry::path() const { return folder ? *folder / utf8_path(file) : utf8_path(file); }

fs::path CatalogEntry::icon() const {
  if (icon_file.empty()) return {};
  return folder ? *folder / utf8_path(icon_file) : utf8_path(icon_file);
}

std::optional<fs::path> catalog_file(const AppPaths& paths, const std::string& name) {
  if (!is_plain_name(name)) return std::nullopt;
  // What a bind copies must be one version: an interrupted add is finished first.
  std::error_code read_ec;
  for (fs::directory_iterator it(paths.iodd_catalog(), read_ec), end; !read_ec && it != end; it.increment(read_ec))
    if (is_complete_staging(it->path())) {
      finish_interrupted_add(paths);
      break;
    }
  for (const fs::path& folder : paths.iodd_catalogs()) {
    std::error_code ec;
    const fs::path f = folder / utf8_path(name);
    if (fs::is_regular_file(f, ec)) return f;
  }
  return std::nullopt;
}

namespace {

template <typename Each>
void for_each_name(std::string_view names, Each&& each) {
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = std::min(names.find(kNameSeparator, start), names.size());
    each(names.substr(start, end - start));
    start = end + 1;
  }
}

std::int64_t id_number(std::string_view text) {
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() ? std::int64_t{n} : -1;
}

// Whether `text` holds `word` (upper-case) with ASCII case not counting; no copy, as the
// filter runs over every row at each keystroke.
bool holds(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && upper_ascii(text[i + k]) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

}  // namespace

CatalogSearch::CatalogSearch(std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    if (end > start) {
      Word w;
      w.text = upper(text.substr(start, end - start));
      w.is_decimal = w.text.find_first_not_of("0123456789") == std::string::npos;
      if (w.text.starts_with("0X") && w.text.find_first_not_of("0123456789ABCDEF", 2) == std::string::npos) {
        w.is_hex = true;
        w.hex = w.text.substr(std::min(w.text.find_first_not_of('0', 2), w.text.size()));
      }
      words_.push_back(std::move(w));
    }
    start = end + 1;
  }
}

bool CatalogSearch::matches(const CatalogEntry& e) const {
  const auto id_matches = [](const Word& w, std::int64_t id) {
    if (id < 0) return false;
    char digits[24];
    if (w.is_decimal) {
      const auto r = std::to_chars(digits, digits + sizeof digits, id);
      return std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)).starts_with(w.text);
    }
    if (!w.is_hex) return false;
    const auto r = std::to_chars(digits, digits + sizeof digits, id, 16);
    std::string_view hex(digits, static_cast<std::size_t>(r.ptr - digits));
    if (hex == "0") hex = {};
    return hex.size() >= w.hex.size() && equals_ignore_case(hex.substr(0, w.hex.size()), w.hex);
  };
  return std::all_of(words_.begin(), words_.end(), [&](const Word& w) {
    if (holds(e.vendor, w.text) || holds(e.device, w.text) || holds(e.file, w.text)) return true;
    if (id_matches(w, e.vendor_id) || id_matches(w, e.device_id)) return true;
    return std::any_of(e.product_ids.begin(), e.product_ids.end(),
                       [&](const std::string& p) { return holds(p, w.text); });
  });
}

namespace {

// `present`: whether a picture of that name lies beside the description.
CatalogEntry read_entry(const AppPaths& paths, std::shared_ptr<const fs::path> folder, std::string name,
                        const std::function<bool(std::string_view)>& present) {
  CatalogEntry e;
  e.file = std::move(name);
  e.folder = std::move(folder);
  const fs::path file = e.path();
  Iodd iodd;
  iodd.standard_definitions = paths.iolink_stadef();
  const LoadStatus decoded = iodd.read_description(file, true);
  if (!decoded) {
    e.problem = decoded.description();
    return e;
  }
  const IoddDeviceIdentity& id = iodd.ProfileBody.DeviceIdentity;
  e.vendor = iodd.shown_description_text(false, id.VendorName);
  e.device = iodd.shown_description_text(false, id.DeviceName);
  e.vendor_id = id_number(id.VendorId);
  e.device_id = id_number(id.DeviceId);
  for (const auto& v : id.variants)
    if (!v->ProductId.empty()) e.product_ids.emplace_back(v->ProductId);
  e.revision = std::string(iodd.ProfileHeader.ProfileRevision == IoddRevision::V11 ? "1.1" : "1.0") + ", " +
               std::string(iodd.DocumentInfo.Version);
  // Only names a file beside it can have, each once.
  const auto add_name = [](std::string& names, std::string_view picture) {
    if (picture.empty() || !is_plain_name(picture)) return;
    bool known = false;
    for_each_name(names, [&](std::string_view n) { known = known || n == picture; });
    if (!known) (names.empty() ? names : names += kNameSeparator) += picture;
  };
  add_name(e.named_pictures, id.VendorLogo);
  for (const auto& v : id.variants) {
    add_name(e.named_pictures, v->DeviceIcon);
    add_name(e.named_pictures, v->DeviceSymbol);
    add_name(e.icon_names, v->DeviceIcon);
  }
  place_pictures(e, present);
  return e;
}

}  // namespace

CatalogEntry read_catalog_entry(const AppPaths& paths, const fs::path& file) {
  const auto folder = std::make_shared<const fs::path>(file.parent_path());
  return read_entry(paths, folder, path_utf8(file.filename()), [&](std::string_view n) {
    std::error_code ec;
    return fs::is_regular_file(*folder / utf8_path(n), ec);
  });
}

void place_pictures(CatalogEntry& e, const std::function<bool(std::string_view)>& present) {
  e.pictures.clear();
  e.icon_file.clear();
  for_each_name(e.named_pictures, [&](std::string_view n) {
    if (present(n)) e.pictures.emplace_back(n);
  });
  for_each_name(e.icon_names, [&](std::string_view icon) {
    if (e.icon_file.empty() && std::find(e.pictures.begin(), e.pictures.end(), icon) != e.pictures.end())
      e.icon_file = icon;
  });
}

namespace {

// Whether a file read now may differ from what the index says while its stamp does not:
// a write within the file system's time resolution of the index's own goes unseen.
bool stamp_is_close(const platform::FileStamp& stamp) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::llabs(now - stamp.modified) < std::int64_t{2'000'000'000};
}

std::optional<std::uint64_t> file_hash(const fs::path& file) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  if (!read_whole_file(file, bytes, size)) return std::nullopt;
  return CatalogIndex::content_hash(std::string_view(bytes.get(), size));
}

}  // namespace

std::vector<CatalogEntry> list_catalog(const AppPaths& paths,
                                       const std::function<bool(CatalogEntry&, std::size_t)>& each,
                                       std::optional<Message>* notice) {
  platform::keep_freed_memory();
  CatalogFolders folders = settled_catalog_folders(paths);
  std::vector<ListedFile>& files = folders.files;
  const auto& folder_files = folders.names;
  const std::size_t total = files.size();

  CatalogIndex index(paths.catalog_index(), catalog_lock_file(paths));
  CatalogIndex::Rows rows = index.take_rows();
  std::vector<std::string> folder_texts;  // as the index keys them
  std::vector<std::unordered_map<std::string, IndexedFile>*> folder_rows;
  for (const auto& folder : folders.folders) {
    const auto known = rows.find(folder_texts.emplace_back(path_utf8(*folder)));
    folder_rows.push_back(known == rows.end() ? nullptr : &known->second);
  }
  std::vector<std::optional<CatalogEntry>> listed(total);
  std::vector<IndexedFile> fresh;
  std::vector<std::pair<std::string, std::string>> gone;
  const auto present_in = [&](std::size_t i) {
    return [&, i](std::string_view n) { return find_name(folder_files[files[i].folder], n) != nullptr; };
  };
  const auto finish = [&] {
    index.store(fresh, gone);
    if (notice) *notice = index.notice();
    std::vector<CatalogEntry> entries;
    entries.reserve(total);
    for (auto& e : listed)
      if (e) entries.push_back(std::move(*e));
    return entries;
  };

  // A description's texts in the user's language may come from its language file: a
  // row stands for both files as they were.
  const std::string code = shown_device_language();
  std::vector<platform::FileStamp> language_stamps(total);
  if (!code.empty())
    for (std::size_t i = 0; i < total; ++i) {
      for (const std::string& name : language_file_candidates(path_utf8(utf8_path(files[i].name).stem()), code))
        if (const auto* found = find_name(folder_files[files[i].folder], name)) {
          language_stamps[i] = found->value_or(platform::FileStamp{});
          break;
        }
    }

  // What the index knows of unchanged files, at once. Each file takes its row out: the
  // rows left over are of files gone.
  for (std::size_t i = 0; i < total; ++i) {
    ListedFile& file = files[i];
    auto* known = folder_rows[file.folder];
    if (!known) continue;
    auto taken = known->extract(file.name);
    if (taken.empty()) continue;
    IndexedFile& row = taken.mapped();
    if (!file.stamp || row.stamp != *file.stamp || row.language != language_stamps[i]) continue;
    if (row.hash && file_hash(*folders.folders[file.folder] / utf8_path(file.name)) != row.hash) continue;
    // The row has no folder or name of its own: the folder's listing gives them.
    row.entry.folder = folders.folders[file.folder];
    row.entry.file = std::move(taken.key());
    // Seen whole long enough after its write: a later change moves its time, so the
    // stamp alone tells from now on.
    if (row.hash && !stamp_is_close(*file.stamp)) {
      IndexedFile settled = row;
      settled.hash.reset();
      fresh.push_back(std::move(settled));
    }
    CatalogEntry& e = listed[i].emplace(std::move(row.entry));
    e.order = i;
    place_pictures(e, present_in(i));
    if (each && !each(e, total)) return finish();
  }
  for (std::size_t f = 0; f < folder_rows.size(); ++f)
    if (folder_rows[f]) {
      for (const auto& [name, row] : *folder_rows[f]) gone.emplace_back(folder_texts[f], name);
      folder_rows[f]->clear();
    }
  for (const auto& [folder, named] : rows)
    for (const auto& [name, row] : named) gone.emplace_back(folder, name);
  // The others read now.
  for (std::size_t i = 0; i < total; ++i) {
    if (listed[i]) continue;
    const ListedFile& file = files[i];
    // The pictures from the folder's names, read once for the listing.
    CatalogEntry& e = listed[i].emplace(read_entry(paths, folders.folders[file.folder], file.name, present_in(i)));
    e.order = i;
    if (file.stamp) {
      IndexedFile row{*file.stamp, std::nullopt, e, language_stamps[i]};
      if (stamp_is_close(*file.stamp)) row.hash = file_hash(e.path());
      if (!stamp_is_close(*file.stamp) || row.hash) fresh.push_back(std::move(row));
    }
    if (each && !each(e, total)) return finish();
  }
  return finish();
}

CatalogAdd catalog_target(const AppPaths& paths, const fs::path& source) {
  CatalogAdd add;
  add.target = paths.iodd_catalog() / source.filename();
  // A shipped file of that name would be hidden by the user's: asked about the same way.
  for (const fs::path& folder : paths.iodd_catalogs()) {
    std::error_code ec;
    add.exists = add.exists || fs::exists(fs::symlink_status(folder / source.filename(), ec));
  }
  return add;
}

std::optional<Message> copy_into_catalog(const fs::path& source, const fs::path& target) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  const auto refuse = [&](const std::string& reason) {
    return error_message(ui::kCatalogCopyFailed, {path_utf8(source.filename()), reason});
  };
  if (const LoadStatus read = read_whole_file(source, bytes, size); !read) return refuse(read.description());
  if (auto reason = replace_file(target, std::string_view(bytes.get(), size))) return refuse(*reason);
  return std::nullopt;
}

std::vector<PackageTarget> package_targets(const AppPaths& paths, const IoddPackage& package) {
  std::vector<PackageTarget> targets;
  for (const auto* list : {&package.descriptions, &package.pictures, &package.languages})
    for (const PackageFile& f : *list) {
      PackageTarget t;
      t.bytes = &f.bytes;
      t.add = catalog_target(paths, utf8_path(f.name));
      targets.push_back(t);
    }
  return targets;
}

fs::path catalog_lock_file(const AppPaths& paths) { return paths.iodd_catalog() / ".cf52816-catalog.lock"; }

namespace {

// Moves each staged file to its name in the catalog; why not, when one cannot move.
Failure publish(const fs::path& staging) {
  std::error_code ec;
  std::vector<fs::path> staged;
  for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != kCompleteMark && it->is_regular_file()) staged.push_back(it->path());
  if (ec) return ec.message();
  for (const fs::path& f : staged) {
    const fs::path target = staging.parent_path() / f.filename();
    // Another add may be reading this file to compare it (before it takes the lock): on
    // Windows that holds the name for a moment, which rename_over waits out.
    if (Failure failed = platform::rename_over(f, target)) return failed;
    write_step_done(WriteStep::Renamed, target);
  }
  fs::remove_all(staging, ec);
  return {};
}

}  // namespace

std::optional<Message> write_into_catalog(const std::vector<const PackageTarget*>& files) {
  if (files.empty()) return std::nullopt;
  const fs::path folder = files.front()->add.target.parent_path();
  const fs::path first = files.front()->add.target;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const auto refuse = [&](const fs::path& file, const std::string& reason) {
    return error_message(ui::kCatalogCopyFailed, {path_utf8(file.filename()), reason});
  };
  std::string not_made;
  const auto made = platform::create_unique_folder(temporary_pattern(folder / "add"), not_made);
  if (!made) return refuse(first, "cannot create a folder in the catalog: " + not_made);
  const fs::path staged = *made;
  for (const PackageTarget* t : files)
    if (auto reason = replace_file(staged / t->add.target.filename(), *t->bytes)) {
      fs::remove_all(staged, ec);
      return refuse(t->add.target, *reason);
    }
  if (auto reason = replace_file(staged / kCompleteMark, "")) {
    fs::remove_all(staged, ec);
    return refuse(first, *reason);
  }
  // Complete: from here the files appear, now or with the next write.
  if (const Failure failed = publish(staged)) return refuse(first, *failed);
  return std::nullopt;
}

void recover_catalog(const AppPaths& paths) {
  const fs::path folder = paths.iodd_catalog();
  std::error_code ec;
  std::vector<fs::path> staging;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (is_staging(it->path()) && it->is_directory()) staging.push_back(it->path());
  for (const fs::path& s : staging) {
    if (fs::exists(s / kCompleteMark, ec))
      static_cast<void>(publish(s));  // what cannot move now is published at the next start
    else
      fs::remove_all(s, ec);
  }
  remove_stale_temporaries(folder);
}

}  // namespace cf
