#include "core/iodd/catalog.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <system_error>
#include <unordered_set>

#include "core/app/configuration_lock.h"
#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/iodd/catalog_index.h"
#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"
#include "core/iodd/package.h"
#include "core/lang/text_ids.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// The catalog folders as one listing: the descriptions in the order the file system
// gives them (a user's file hides a shipped one of the same name; a language file
// beside its description is no row), and each folder's file names, which tell which
// pictures and language files are there without asking the file system for each.
struct CatalogFolders {
  std::vector<fs::path> files;
  std::vector<std::size_t> folder_of;                  // of each file
  std::vector<std::unordered_set<std::string>> names;  // platform::file_name_key of each file
  bool interrupted_add = false;                        // a complete staging folder is there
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
  std::string reason;
  bool blocked = false;
  if (lock.acquire(std::chrono::milliseconds(0), reason, blocked) == FileLock::Result::Held) recover_catalog(paths);
}

CatalogFolders read_catalog_folders(const AppPaths& paths) {
  CatalogFolders out;
  std::set<fs::path> listed;
  for (const fs::path& folder : paths.iodd_catalogs()) {
    std::unordered_set<std::string>& names = out.names.emplace_back();
    std::vector<fs::path> xml;
    std::unordered_set<std::string> descriptions;  // upper-cased: a language file names its own in any case
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      const std::string name = path_utf8(it->path().filename());
      if (it->is_regular_file(type_ec)) names.insert(platform::file_name_key(name));
      if (name.starts_with(".add") && is_complete_staging(it->path())) out.interrupted_add = true;
      if (it->path().extension() == ".xml") {
        xml.push_back(it->path());
        descriptions.insert(upper(name));
      }
    }
    for (const fs::path& f : xml) {
      const auto language = language_file_name(path_utf8(f.filename()));
      if (language && descriptions.count(upper(language->description))) continue;
      if (!listed.insert(f.filename()).second) continue;
      out.files.push_back(f);
      out.folder_of.push_back(out.names.size() - 1);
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

std::vector<fs::path> catalog_files(const AppPaths& paths) { return settled_catalog_folders(paths).files; }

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
CatalogEntry read_entry(const AppPaths& paths, const fs::path& file,
                        const std::function<bool(const std::string&)>& present) {
  CatalogEntry e;
  e.file = path_utf8(file.filename());
  e.path = file;
  TIODD iodd;
  iodd.StandardDef_Path = paths.iolink_stadef();
  const LoadStatus decoded = iodd.Decode_IODD(file, true);
  if (!decoded) {
    e.problem = decoded.description();
    return e;
  }
  const TDeviceIdentity& id = iodd.ProfileBody.DeviceIdentity;
  e.vendor = iodd.GetDesc_Shown(false, id.VendorName);
  e.device = iodd.GetDesc_Shown(false, id.DeviceName);
  e.vendor_id = id_number(id.VendorId);
  e.device_id = id_number(id.DeviceId);
  for (const auto& v : id.DeviceVariant_List)
    if (!v->ProductId.empty()) e.product_ids.emplace_back(v->ProductId);
  e.revision = std::string(iodd.ProfileHeader.ProfileRevision == prPR11 ? "1.1" : "1.0") + ", " +
               std::string(iodd.DocumentInfo.Version);
  e.named_pictures.emplace_back(id.VendorLogo);
  for (const auto& v : id.DeviceVariant_List) {
    e.named_pictures.emplace_back(v->DeviceIcon);
    e.named_pictures.emplace_back(v->DeviceSymbol);
    e.icon_names.emplace_back(v->DeviceIcon);
  }
  place_pictures(e, present);
  return e;
}

}  // namespace

CatalogEntry read_catalog_entry(const AppPaths& paths, const fs::path& file) {
  const fs::path folder = file.parent_path();
  return read_entry(paths, file, [&](const std::string& n) {
    std::error_code ec;
    return fs::is_regular_file(folder / utf8_path(n), ec);
  });
}

void place_pictures(CatalogEntry& e, const std::function<bool(const std::string&)>& present) {
  e.pictures.clear();
  e.icon.clear();
  for (const std::string& n : e.named_pictures)
    if (!n.empty() && is_plain_name(n) && std::find(e.pictures.begin(), e.pictures.end(), n) == e.pictures.end() &&
        present(n))
      e.pictures.push_back(n);
  for (const std::string& icon : e.icon_names)
    if (std::find(e.pictures.begin(), e.pictures.end(), icon) != e.pictures.end()) {
      e.icon = e.path.parent_path() / utf8_path(icon);
      break;
    }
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
  std::vector<fs::path>& files = folders.files;
  const auto& folder_files = folders.names;
  const auto& folder_of = folders.folder_of;
  const std::size_t total = files.size();

  CatalogIndex index(paths.catalog_index(), catalog_lock_file(paths));
  std::unordered_map<std::string, IndexedFile> rows = index.take_rows();
  std::vector<std::optional<CatalogEntry>> listed(total);
  std::vector<std::optional<platform::FileStamp>> stamps(total);
  std::vector<IndexedFile> fresh;
  std::vector<std::string> gone;
  const auto present_in = [&](std::size_t i) {
    return [&, i](const std::string& n) { return folder_files[folder_of[i]].count(platform::file_name_key(n)) > 0; };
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
    for (std::size_t i = 0; i < total; ++i)
      for (const std::string& name : language_file_candidates(path_utf8(files[i].stem()), code))
        if (folder_files[folder_of[i]].count(platform::file_name_key(name))) {
          language_stamps[i] =
              platform::file_stamp(files[i].parent_path() / utf8_path(name)).value_or(platform::FileStamp{});
          break;
        }

  // What the index knows of unchanged files, at once. Each file takes its row out: the
  // rows left over are of files gone.
  for (std::size_t i = 0; i < total; ++i) {
    stamps[i] = platform::file_stamp(files[i]);
    auto taken = rows.extract(path_utf8(files[i]));
    if (taken.empty()) continue;
    IndexedFile& row = taken.mapped();
    if (!stamps[i] || row.stamp != *stamps[i] || row.language != language_stamps[i]) continue;
    if (row.hash && file_hash(files[i]) != row.hash) continue;
    // The row has no path of its own: the folder's listing gives it, and the file is
    // not looked at again.
    row.entry.path = std::move(files[i]);
    row.entry.file = path_utf8(row.entry.path.filename());
    // Seen whole long enough after its write: a later change moves its time, so the
    // stamp alone tells from now on.
    if (row.hash && !stamp_is_close(*stamps[i])) {
      IndexedFile settled = row;
      settled.hash.reset();
      fresh.push_back(std::move(settled));
    }
    CatalogEntry& e = listed[i].emplace(std::move(row.entry));
    e.order = i;
    place_pictures(e, present_in(i));
    if (each && !each(e, total)) return finish();
  }
  for (const auto& [path, row] : rows) gone.push_back(path);
  // The others read now.
  for (std::size_t i = 0; i < total; ++i) {
    if (listed[i]) continue;
    // The pictures from the folder's names, read once for the listing.
    CatalogEntry& e = listed[i].emplace(read_entry(paths, files[i], present_in(i)));
    e.order = i;
    if (stamps[i]) {
      IndexedFile row{*stamps[i], std::nullopt, e, language_stamps[i]};
      if (stamp_is_close(*stamps[i])) row.hash = file_hash(files[i]);
      if (!stamp_is_close(*stamps[i]) || row.hash) fresh.push_back(std::move(row));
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

// Moves each staged file to its name in the catalog; false when one cannot move.
bool publish(const fs::path& staging, std::string* reason) {
  std::error_code ec;
  std::vector<fs::path> staged;
  for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != kCompleteMark && it->is_regular_file()) staged.push_back(it->path());
  if (ec) {
    if (reason) *reason = ec.message();
    return false;
  }
  for (const fs::path& f : staged) {
    const fs::path target = staging.parent_path() / f.filename();
    // Another add may be reading this file to compare it (before it takes the lock): on
    // Windows that holds the name for a moment, which rename_over waits out.
    if (auto failed = platform::rename_over(f, target)) {
      if (reason) *reason = *failed;
      return false;
    }
    write_step_done(WriteStep::Renamed, target);
  }
  fs::remove_all(staging, ec);
  return true;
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
  std::string reason;
  if (!publish(staged, &reason)) return refuse(first, reason);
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
      publish(s, nullptr);
    else
      fs::remove_all(s, ec);
  }
  remove_stale_temporaries(folder);
}

}  // namespace cf
