#include "core/base/file_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/base/terminal_text.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Calls the test hook after a step; false: the write is to fail there.
bool step_done(WriteStep step, const fs::path& path) { return write_step_done(step, path); }

}  // namespace

WriteStepHook& write_step_hook() {
  static WriteStepHook hook;
  return hook;
}

FolderSwap& folder_swap() {
  static FolderSwap swap = platform::kExchangesFolders ? FolderSwap::Exchange : FolderSwap::Renames;
  return swap;
}

bool is_temporary_name(std::string_view name) {
  return !name.empty() && name.front() == '.' && name.find(kTemporaryMarker) != std::string_view::npos;
}

fs::path temporary_pattern(const fs::path& target) {
  fs::path pattern = target.parent_path();
  pattern /= "." + path_utf8(target.filename()) + std::string(kTemporaryMarker) + "XXXXXX";
  return pattern;
}

bool write_step_done(WriteStep step, const fs::path& path) {
  const WriteStepHook& hook = write_step_hook();
  return !hook || hook(step, path);
}

void remove_stale_temporaries_of(const fs::path& target, std::chrono::seconds age) {
  const std::string prefix = "." + path_utf8(target.filename()) + std::string(kTemporaryMarker);
  const auto cutoff = fs::file_time_type::clock::now() - age;
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_utf8(it->path().filename());
    // Exactly a temporary of this target ("XXXXXX" filled in), and a file, not a folder.
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
    std::error_code file_ec;
    if (!fs::is_regular_file(it->symlink_status(file_ec))) continue;
    if (fs::last_write_time(it->path(), file_ec) < cutoff && !file_ec) fs::remove(it->path(), file_ec);
  }
}

Failure replace_file(const fs::path& target, std::string_view bytes) {
  std::string reason;
  std::unique_ptr<platform::NewFile> temp = platform::NewFile::create_unique(temporary_pattern(target), reason);
  if (!temp) return "cannot create a temporary file beside it: " + reason;
  const fs::path name = temp->path();
  const auto fail = [&](const std::string& why) {
    temp.reset();
    std::error_code ec;
    fs::remove(name, ec);
    return Failure(why);
  };
  if (!step_done(WriteStep::TempCreated, name)) return fail("stopped after creating " + name.string());
  if (auto error = temp->finish(bytes, target)) return fail("cannot write " + name.string() + ": " + *error);
  if (!step_done(WriteStep::TempWritten, name)) return fail("stopped after writing " + name.string());
  if (auto error = platform::rename_over(name, target)) return fail("cannot replace it: " + *error);
  step_done(WriteStep::Renamed, target);  // done: nothing can fail any more
  return std::nullopt;
}

std::optional<Message> write_file_atomic(const fs::path& target, std::string_view bytes) {
  if (auto reason = replace_file(target, bytes)) return write_failed_message(target, *reason);
  return std::nullopt;
}

namespace {

// A terminal or the null device takes what is written and keeps nothing to replace.
bool is_terminal_or_null(const fs::path& resolved) {
  const std::string name = path_utf8(resolved);
  return name == "/dev/null" || name.starts_with("/dev/pts/") || name.starts_with("/dev/tty");
}

// A terminal gets outside text as every command shows it: its control characters and
// direction marks as pictures, never obeyed.
std::optional<std::string> write_to_terminal(const fs::path& target, std::string_view bytes) {
  std::ofstream out(target, std::ios::binary | std::ios::out);
  if (!out) return std::string("cannot be opened for writing");
  {
    TerminalStream shown(out);
    shown.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    shown.flush();
  }
  out.flush();
  if (!out) return std::string("writing failed");
  return std::nullopt;
}

}  // namespace

namespace {
// How long an export waits for a reader of the FIFO it was given.
constexpr std::chrono::milliseconds kFifoReaderWait{2000};
}  // namespace

std::optional<fs::path> followed_links(const fs::path& target, std::string& why) {
  std::error_code ec;
  fs::path resolved = target;
  for (int hops = 0; fs::is_symlink(fs::symlink_status(resolved, ec)); ++hops) {
    if (hops == 40) {
      why = "the link it names leads round in a circle";
      return std::nullopt;
    }
    const fs::path next = fs::read_symlink(resolved, ec);
    if (ec) {
      why = "the link it names cannot be followed: " + ec.message();
      return std::nullopt;
    }
    resolved = next.is_absolute() ? next : resolved.parent_path() / next;
  }
  return resolved;
}

std::optional<Message> write_chosen_file(const fs::path& target, std::string_view bytes) {
  std::error_code ec;
  const auto refuse = [&](const std::string& why) { return write_failed_message(target, why); };
  // A link is followed to the file it names, there or not yet: the link stays a link.
  std::string why;
  const std::optional<fs::path> followed = followed_links(target, why);
  if (!followed) return refuse(why);
  const fs::path& resolved = *followed;
  const fs::file_status st = fs::status(resolved, ec);
  // No lock says whose a temporary beside a chosen file is: one a kill left goes with a
  // later export of the same file, once no live writer can own it.
  const auto replace = [&] {
    remove_stale_temporaries_of(resolved, kUnownedTemporaryAge);
    return write_file_atomic(resolved, bytes);
  };
  switch (st.type()) {
    case fs::file_type::not_found:
      return replace();
    case fs::file_type::regular: {
      if (!platform::may_write(resolved)) return refuse("it is read-only");
      return replace();
    }
    case fs::file_type::fifo:
      if (auto reason = platform::write_to_fifo(resolved, bytes, kFifoReaderWait)) return refuse(*reason);
      return std::nullopt;
    case fs::file_type::character:
      if (is_terminal_or_null(fs::weakly_canonical(resolved, ec))) break;
      return refuse("it is a device, not a file");
    case fs::file_type::directory:
      return refuse("it is a folder");
    default:
      return refuse("it is not a regular file");
  }
  if (auto reason = write_to_terminal(resolved, bytes)) return refuse(*reason);
  return std::nullopt;
}

Message write_failed_message(const fs::path& file, const std::string& reason) {
  return error_message(ui::kFileNotWritten, {path_utf8(file), reason});
}

namespace {

// The folder a staging or set-aside folder was made for: ".bin.cf52816-tmp-…" is bin's.
fs::path home_of(const fs::path& folder, const fs::path& staging) {
  const std::string name = path_utf8(staging.filename());
  return folder / utf8_path(name.substr(1, name.find(kTemporaryMarker) - 1));
}

}  // namespace

void remove_stale_temporaries(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (is_temporary_name(path_utf8(it->path().filename()))) stale.push_back(it->path());
  // First the renames' recovery: an old folder set aside whose place is empty was never
  // replaced (the writer stopped between the two renames) and goes back, old and whole.
  for (const fs::path& p : stale) {
    std::error_code type_ec;
    if (!path_utf8(p.filename()).ends_with(kSetAsideSuffix) || !fs::is_directory(fs::symlink_status(p, type_ec)))
      continue;
    const fs::path home = home_of(folder, p);
    // One that cannot go back now stays, and is tried again at the next clean-up.
    if (fs::symlink_status(home, type_ec).type() == fs::file_type::not_found)
      static_cast<void>(platform::rename_folder(p, home));
  }
  for (const fs::path& p : stale) {
    std::error_code type_ec;
    if (!fs::is_directory(fs::symlink_status(p, type_ec))) {
      fs::remove(p, type_ec);
      continue;
    }
    // A staging folder: its files are written images or second links of kept files. A
    // folder inside it belonged to the user and was not moved back before the writer
    // stopped: it goes back now, unless one of that name is there again (then all stays).
    if (!fs::exists(fs::symlink_status(p, type_ec))) continue;  // put back above
    const fs::path home = home_of(folder, p);
    std::vector<fs::path> left;
    for (fs::directory_iterator it(p, type_ec), end; !type_ec && it != end; it.increment(type_ec))
      if (fs::is_directory(it->symlink_status())) left.push_back(it->path());
    if (type_ec) continue;
    bool kept = false;
    for (const fs::path& sub : left) {
      std::error_code move_ec;
      const fs::path back = home / sub.filename();
      const bool free =
          fs::is_directory(home, move_ec) && fs::symlink_status(back, move_ec).type() == fs::file_type::not_found;
      if (free) fs::rename(sub, back, move_ec);
      kept = kept || !free || static_cast<bool>(move_ec);
    }
    if (!kept) fs::remove_all(p, type_ec);
  }
}

std::optional<Message> replace_files_together(const fs::path& folder,
                                              const std::vector<std::pair<std::string, std::string_view>>& files) {
  const fs::path first = folder / utf8_path(files.front().first);
  std::error_code ec;
  // A folder that is gone is made again, with the permissions a new folder gets.
  if (!fs::exists(fs::symlink_status(folder, ec)) && !fs::create_directory(folder, ec) && ec)
    return write_failed_message(first,
                                "cannot create the " + path_utf8(folder.filename()) + " folder: " + ec.message());
  if (!fs::exists(folder, ec))
    return write_failed_message(first, "the " + path_utf8(folder.filename()) + " folder is missing");
  if (!fs::is_directory(folder, ec)) return write_failed_message(first, path_utf8(folder) + " is not a folder");
  // A link to the folder is kept: the exchange happens where the folder really is.
  const fs::path real = fs::canonical(folder, ec);
  if (ec) return write_failed_message(first, ec.message());
  std::string not_made;
  const auto made = platform::create_unique_folder(temporary_pattern(real), not_made);
  if (!made) return write_failed_message(first, "cannot create a folder beside it: " + not_made);
  const fs::path staged = *made;
  const auto fail = [&](const fs::path& file, const std::string& reason) {
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    return write_failed_message(file, reason);
  };
  // The staging folder takes the place of the old one: it gets its mode, not a new one's 0700.
  if (auto error = platform::copy_folder_mode(real, staged))
    return fail(first, "cannot give the new folder the old one's mode: " + *error);
  for (const auto& [name, bytes] : files)
    if (auto reason = replace_file(staged / utf8_path(name), bytes)) return fail(folder / utf8_path(name), *reason);
  // Whatever else the folder holds comes along: files as second links, folders after the exchange.
  std::vector<fs::path> subfolders;
  for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_utf8(it->path().filename());
    const bool replaced = std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
    if (replaced || is_temporary_name(name)) continue;
    std::error_code type_ec;
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) {
      subfolders.push_back(it->path().filename());
    } else if (auto error = platform::hard_link(it->path(), staged / it->path().filename())) {
      return fail(it->path(), "cannot keep it beside the new files: " + *error);
    }
  }
  if (ec) return fail(folder, ec.message());
  fs::path old_folder = staged;  // where the old folder is once the new one is in place
  if (folder_swap() == FolderSwap::Exchange) {
    if (auto error = platform::exchange_folders(staged, real))
      return fail(first, "cannot exchange the folder: " + *error);
  } else {
    const fs::path aside = utf8_path(path_utf8(staged) + std::string(kSetAsideSuffix));
    if (auto error = platform::rename_folder(real, aside))
      return fail(first, "cannot move the old folder aside (is a file in it open in another program?): " + *error);
    const auto put_back = [&](const std::string& reason) {
      if (auto error = platform::rename_folder(aside, real))
        return write_failed_message(first, reason + "; the old files wait in " + path_utf8(aside) +
                                               " and go back with the next change of this configuration");
      return fail(first, reason);
    };
    if (!step_done(WriteStep::FolderSetAside, aside)) return put_back("stopped after moving the old folder aside");
    if (auto error = platform::rename_folder(staged, real))
      return put_back("cannot put the new folder in place: " + *error);
    old_folder = aside;
  }
  step_done(WriteStep::FolderExchanged, real);  // the new files are in place
  for (const fs::path& sub : subfolders) fs::rename(old_folder / sub, real / sub, ec);
  // A folder that could not move back stays, for the next write to put back.
  if (subfolders.empty() || !ec) {
    std::error_code ignored;
    fs::remove_all(old_folder, ignored);
  }
  return std::nullopt;
}

LoadStatus read_whole_file(const fs::path& path, std::unique_ptr<char[]>& bytes, std::size_t& size, std::size_t limit) {
  using platform::ReadKind;
  const platform::ReadResult r = platform::read_regular_file(path, limit, bytes, size);
  switch (r.kind) {
    case ReadKind::Read:
      return LoadStatus::success(path);
    case ReadKind::Missing:
      return LoadStatus::missing_file(path);
    case ReadKind::DanglingLink:
      return LoadStatus::malformed_file(path, "it is a link to a file that does not exist");
    case ReadKind::Link:
      return LoadStatus::malformed_file(path, "it is a link");
    case ReadKind::Folder:
      return LoadStatus::malformed_file(path, "it is a folder, not a file");
    case ReadKind::NotRegular:
      return LoadStatus::malformed_file(path, "it is not a regular file");
    case ReadKind::TooLarge:
      return LoadStatus::malformed_file(path, "it holds " + std::to_string(r.file_size) + " bytes, more than the " +
                                                  std::to_string(limit) + " such a file may hold");
    case ReadKind::Unreadable:
      break;
  }
  return LoadStatus::malformed_file(path, "the file cannot be read");
}

std::optional<std::string> file_bytes(const fs::path& path, std::size_t limit) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  if (!read_whole_file(path, bytes, size, limit)) return std::nullopt;
  return std::string(bytes.get(), size);
}

LoadStatus load_xml_file(const fs::path& path, pugi::xml_document& doc, std::string& bytes) {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  LoadStatus status = read_whole_file(path, data, size);
  if (!status) return status;
  bytes.assign(data.get(), size);
  const pugi::xml_parse_result res = doc.load_buffer(bytes.data(), size, kStoredXmlParse);
  if (!res) return LoadStatus::malformed_file(path, res.description(), res.offset);
  return status;
}

LoadStatus load_xml_file(const fs::path& path, pugi::xml_document& doc) {
  std::string bytes;
  return load_xml_file(path, doc, bytes);
}

pugi::xml_node first_element(const pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

CompanionRead read_companion_file(const fs::path& path, std::string& bytes) {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  const platform::ReadResult r = platform::read_regular_file(path, kMaxReadBytes, data, size, true);
  if (r.kind == platform::ReadKind::Link || r.kind == platform::ReadKind::DanglingLink) return CompanionRead::Link;
  if (r.kind != platform::ReadKind::Read) return CompanionRead::None;
  bytes.assign(data.get(), size);
  return CompanionRead::Read;
}

bool is_link(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

std::optional<Message> typed_text_problem(const std::string& what, const std::string& value) {
  if (!is_valid_utf8(value)) return error_message(ui::kInvalidUtf8, {what});
  if (has_control_character(value)) return error_message(ui::kControlCharacter, {what});
  if (!is_xml_text(value)) return error_message(ui::kNotXmlCharacter, {what});
  return std::nullopt;
}

std::optional<Message> save_xml_file(const pugi::xml_document& doc, const fs::path& path, std::string* written) {
  std::ostringstream ss;
  doc.save(ss, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return save_xml_text(std::move(ss).str(), path, written);
}

std::optional<Message> save_xml_text(std::string text, const fs::path& path, std::string* written) {
  // A text taken from a description may carry bytes that are no UTF-8: repaired, so the
  // file is what it says it is.
  if (!is_xml_text(text)) text = repaired_utf8(text);
  // pugixml writes a control character as "&#NN;", which XML 1.0 forbids and other
  // readers refuse: such a file is not written at all.
  for (std::size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 2)) {
    const auto code = parse_int32(std::string_view(text).substr(at + 2, text.find(';', at) - at - 2));
    if (code && *code < 0x20 && *code != 0x09 && *code != 0x0A && *code != 0x0D)
      return write_failed_message(path, "a value holds a control character that XML cannot carry");
  }
  if (auto failure = write_file_atomic(path, text)) return failure;
  if (written) *written = std::move(text);
  return std::nullopt;
}

}  // namespace cf
