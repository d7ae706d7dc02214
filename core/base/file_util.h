#pragma once
// Safe file writing and the common way of reading the program's own XML files.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/base/load_status.h"
#include "core/base/message.h"
#include "core/platform/failure.h"

namespace cf {

// Writes the bytes to a temporary file in the same folder and renames it over the
// target, so an interrupted save never leaves a half-written file. A link standing at
// the target is replaced, never written through. On failure the target is untouched
// and the message names it and the reason.
std::optional<Message> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);
// The same, giving only the reason: for callers that report the failure in their own words.
Failure replace_file(const std::filesystem::path& target, std::string_view bytes);

// A file the user named for an export (a save dialog's choice, a command's --output).
// Nothing standing there is ever replaced by something of another kind: a regular file
// is replaced in one step as above (a link to one is followed: the user chose it), a
// FIFO or a terminal is written through, a folder or another device is refused, and so
// is a read-only file, each with the reason.
std::optional<Message> write_chosen_file(const std::filesystem::path& target, std::string_view bytes);
// Where a chosen file's links lead (the path itself when it is none): nothing, with the
// reason, when a link cannot be followed or leads round in a circle.
std::optional<std::filesystem::path> followed_links(const std::filesystem::path& target, std::string& why);

// How the program's own stored files are parsed (comments kept, a lone blank text too).
inline constexpr unsigned kStoredXmlParse = pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single;
// Loads a file into `doc` like load_xml_file, and hands back the bytes it read.
LoadStatus load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc, std::string& bytes);

// Replaces several files of one folder in one step: they are written into a new folder
// beside it, which is then exchanged with it atomically, so a reader sees all old or
// all new files, never a mix. Other entries of the folder are kept, and so is its mode;
// a folder that is gone (its parent still there) is made again.
std::optional<Message> replace_files_together(const std::filesystem::path& folder,
                                              const std::vector<std::pair<std::string, std::string_view>>& files);

// How replace_files_together puts the new folder in place: exchanged with the old one in
// one step where the system can; otherwise (Windows) the old one is set aside under the
// staging folder's name with kSetAsideSuffix and the new one renamed to its name, and
// remove_stale_temporaries puts an old folder back whose place a kill left empty. Tests
// choose either on any system.
enum class FolderSwap { Exchange, Renames };
FolderSwap& folder_swap();
inline constexpr std::string_view kSetAsideSuffix = "-old";

// Temporary files and folders are named ".<target>.cf52816-tmp-XXXXXX", unique per write.
inline constexpr std::string_view kTemporaryMarker = ".cf52816-tmp-";
bool is_temporary_name(std::string_view file_name);
// The mkstemp pattern for a temporary beside `target`.
std::filesystem::path temporary_pattern(const std::filesystem::path& target);
// Removes what interrupted writes left in the folder. Call it only while holding the
// lock of the configuration the folder belongs to, so no other writer's file goes.
void remove_stale_temporaries(const std::filesystem::path& folder);
// Removes the temporary files of `target` alone that are older than `age`: with no age
// only under the lock every writer of that target takes. A file the user chooses, which
// no lock covers, is cleaned with kUnownedTemporaryAge, which no live writer's temporary
// reaches; a configuration's files under its lock (remove_stale_temporaries).
inline constexpr std::chrono::seconds kUnownedTemporaryAge{60};
void remove_stale_temporaries_of(const std::filesystem::path& target, std::chrono::seconds age);

// The steps of a safe write. Tests set the hook to stop a writer after each step, or
// to make the write fail there (return false; after the last step the file is already
// replaced and the result is not looked at). The program never sets it.
// IndexRow: one row of the catalog index written, before its transaction commits.
enum class WriteStep { TempCreated, TempWritten, Renamed, FolderSetAside, FolderExchanged, IndexRow };
using WriteStepHook = std::function<bool(WriteStep, const std::filesystem::path&)>;
WriteStepHook& write_step_hook();
// Tells the hook a step is done; false when it says to fail there.
bool write_step_done(WriteStep step, const std::filesystem::path& path);

// Message for a file that cannot be written.
Message write_failed_message(const std::filesystem::path& file, const std::string& reason);
// A file that travels with a description (a picture, a language file), read through one
// open that follows no link, so that the file judged is the file read: Read with its
// bytes, Link when a link stands there, None when no readable file does.
enum class CompanionRead { Read, Link, None };
CompanionRead read_companion_file(const std::filesystem::path& path, std::string& bytes);
// True when the path itself is a symbolic link, wherever it points (or whether it does).
bool is_link(const std::filesystem::path& p);

// A value typed for one of our XML files, named `what`: well-formed UTF-8, no control
// character, nothing XML 1.0 does not allow. Refused where it is typed, never repaired.
std::optional<Message> typed_text_problem(const std::string& what, const std::string& value);

// What a file read whole may hold unless its kind says less: a description of a real
// device stays far below, as does everything else the program reads.
inline constexpr std::size_t kMaxReadBytes = 64 * 1024 * 1024;

// Reads a whole regular file into a buffer one byte longer than the file (a zero ends
// it), with as few system calls as the platform allows. A file larger than `limit` is
// refused before anything is read, as malformed with the sizes as the reason. Anything that stands there but
// is not a readable regular file (a folder, a device, a FIFO, a dangling link) is
// reported as malformed, with the reason; only a name that is not there is missing.
LoadStatus read_whole_file(const std::filesystem::path& path, std::unique_ptr<char[]>& bytes, std::size_t& size,
                           std::size_t limit = kMaxReadBytes);

// The bytes of a readable regular file; nothing otherwise.
std::optional<std::string> file_bytes(const std::filesystem::path& path, std::size_t limit = kMaxReadBytes);

// Loads a file into `doc` (comments kept). A missing file is not an error of its own.
LoadStatus load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc);

// The first top-level element: a declaration or a comment before the root is skipped.
pugi::xml_node first_element(const pugi::xml_document& doc);

// Serialises without declaration, indented, UTF-8, and writes it atomically.
// `written`, when given, receives the bytes now in the file.
std::optional<Message> save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path,
                                     std::string* written = nullptr);
// The same for a document already written as text.
std::optional<Message> save_xml_text(std::string text, const std::filesystem::path& path,
                                     std::string* written = nullptr);

// Calls f(element) for every element child, in document order (comments and text skipped).
template <typename F>
void for_each_element(pugi::xml_node parent, F&& f) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) f(c);
}

}  // namespace cf
