#pragma once
// What the core needs from the operating system, in one place: files written safely,
// locks, programs started, the user's folders. One source file per system implements
// it; no other core file includes a system header.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/failure.h"

namespace cf::platform {

// ---- Files

// A new file under a unique name, being written. Closed (and left there) when dropped.
class NewFile {
 public:
  // Made from `pattern`, whose name ends in "XXXXXX"; none, with the reason, when it cannot be.
  static std::unique_ptr<NewFile> create_unique(const std::filesystem::path& pattern, std::string& reason);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes all bytes, gives the file the permissions `like` has (a regular file) or the
  // usual ones, and flushes it to the disk before closing it; the reason when it fails.
  Failure finish(std::string_view bytes, const std::filesystem::path& like);

 private:
  NewFile(std::filesystem::path path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  std::filesystem::path path_;
  std::intptr_t handle_;
};

// Gives `from` the name `to` in one step, replacing a file (or a link: never followed)
// standing there; the reason when it cannot.
Failure rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
// A new, empty folder under a unique name made from `pattern` (ending in "XXXXXX").
std::optional<std::filesystem::path> create_unique_folder(const std::filesystem::path& pattern, std::string& reason);
// The new folder gets the old one's permissions (a folder exchanged for another keeps them).
Failure copy_folder_mode(const std::filesystem::path& from, const std::filesystem::path& to);
// A second name for a file.
Failure hard_link(const std::filesystem::path& existing, const std::filesystem::path& link);
// Two folders swap their names in one step, so a reader sees one or the other whole.
// Only where kExchangesFolders says the system can.
Failure exchange_folders(const std::filesystem::path& a, const std::filesystem::path& b);
extern const bool kExchangesFolders;
// Gives a folder a name nothing stands at (never replacing what is there). A folder
// held open by another program (Windows) is retried briefly before the refusal.
Failure rename_folder(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes into the FIFO at `path` once a reader has it open, waiting up to `wait` for
// one: never for ever on a pipe nobody reads. The reason when it cannot.
Failure write_to_fifo(const std::filesystem::path& path, std::string_view bytes, std::chrono::milliseconds wait);

// Reading a file whole, without ever blocking on what stands there (a FIFO, a device).
enum class ReadKind { Read, Missing, DanglingLink, Link, Folder, NotRegular, TooLarge, Unreadable };
struct ReadResult {
  ReadKind kind = ReadKind::Unreadable;
  std::uint64_t file_size = 0;  // TooLarge: what it holds
};
// On Read, `bytes` holds the file and a zero after it; `size` its length. `no_link`: a
// link there is not followed but said (Link), judged on the one open that reads.
ReadResult read_regular_file(const std::filesystem::path& path, std::size_t limit, std::unique_ptr<char[]>& bytes,
                             std::size_t& size, bool no_link = false);

// Whether this process may write the file that stands at `path` (a file read-only for
// everyone is not writable, even for an administrator).
bool may_write(const std::filesystem::path& path);

// ---- Locks

// An advisory lock file, opened (made when missing) but not yet locked.
class LockFile {
 public:
  enum class Open { Opened, InTheWay, Failed };
  // InTheWay: a link or a folder stands at `path` (never opened through).
  static std::unique_ptr<LockFile> open(const std::filesystem::path& path, Open& result, std::string& reason);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  // Takes the lock when no other process holds it; false when one does.
  bool try_lock();
  // Replaces what the file holds (a note for whoever finds it locked); empty clears it.
  void write_note(std::string_view text);

 private:
  explicit LockFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
  bool locked_ = false;
};

// ---- Programs

// A started program, known by the system's id for it.
struct Started {
  std::intptr_t id = -1;
  std::string reason;  // why it did not start, when id < 0
};
// Starts `program` directly (no shell) with `parameter` as its one argument when not
// empty, in `working_folder` when not empty; `hidden` asks for no window.
Started start_program(const std::string& program, const std::string& parameter, bool hidden,
                      const std::filesystem::path& working_folder);
// Whether it has ended (then its status is collected and given); never blocks.
struct Ended {
  int exit_code = 0;
  int signal = 0;
};
std::optional<Ended> poll_program(std::intptr_t id);
// Nobody waits for it any longer: the system's record of it is collected when it ends.
void release_program(std::intptr_t id);
// The system's process id of a started program.
std::int64_t program_process_id(std::intptr_t id);
// When the process with that id started, in the system's own units: with the id, what
// tells it apart from a later process given the same id. None when no such process runs.
std::optional<std::int64_t> process_start_time(std::int64_t pid);

// A program file held open from its check to its start, so that the file started is the
// file checked: another user cannot swap it in between.
struct HeldProgram {
  std::intptr_t handle = -1;  // -1: not open, `reason` says why
  std::string reason;
  bool missing = false;              // there is no such file
  bool not_regular = false;          // something else stands there (a folder, a FIFO, a device)
  std::filesystem::path start_path;  // what to start: the open file itself where the system allows
};
// `no_link`: a link is not followed (and not opened).
HeldProgram hold_program(const std::filesystem::path& program, bool no_link);
void release_held_program(HeldProgram& program);
// Why the held file, or the folder it lies in, could have been put there or changed by
// another local user; none when it could not. On Windows the owner is asked; the file
// is held without write sharing meanwhile.
Failure held_program_untrusted(const HeldProgram& program, const std::filesystem::path& path);

// ---- The user and the program

// The user's decimal separator for numbers typed in ('.' or ','; ',' when the system's
// is neither or cannot be read).
char decimal_separator();

// From now on memory freed by this process is kept for reuse rather than handed back to
// the system at once: reading thousands of descriptions one after the other otherwise
// spends much of its time giving pages back and faulting them in again.
void keep_freed_memory();
// Hands the memory this process has freed back to the system now: after the tree of one
// very large description is gone, so that what is built next does not add to it.
void hand_back_freed_memory();

// What tells a file's version apart without reading it: its size and when it was last
// written (nanoseconds since 1970; the file system's own resolution), and what no program
// sets by hand (`touch -r` copies the time): the file's identity on its volume (inode) and
// when its entry last changed. Windows gives size and time only; the others stay 0 there.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::uint64_t identity = 0;
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};
// A file name as this system's file systems compare names: Windows does not tell
// letter case apart (ASCII is folded; enough for the names a description gives).
std::string file_name_key(const std::string& name);
// Whether file_name_key changes a name at all (a name looked up as it is otherwise).
extern const bool kFileNamesIgnoreCase;
// One system call; none when the file cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& file);

// An entry of a folder as the folder's own read gives it: its name (UTF-8), what it is
// (a link is followed), and the stamp of a file `wants_stamp` asks for.
struct FolderEntry {
  std::string name;
  bool regular = false;  // a file
  bool folder = false;
  std::optional<FileStamp> stamp;
};
// Every entry but "." and ".." in the order the system gives them; nothing when the
// folder cannot be read. Stamps are taken relative to the open folder (or come with the
// read where the system gives them), one call a file at most.
std::vector<FolderEntry> read_folder(const std::filesystem::path& folder, bool (*wants_stamp)(std::string_view name));

// A moment as the user's clock shows it: "2026-12-13 16:47".
std::string local_date_time(std::int64_t seconds_since_epoch);

// Whether the program's standard output is a terminal (a table can then be redrawn in place).
bool stdout_is_terminal();

// The program's arguments (without its name) as UTF-8: Windows hands main() its
// arguments in the ANSI code page, where a name in another script is lost.
std::vector<std::string> utf8_arguments(int argc, char** argv);
// Makes the console show the UTF-8 text the program writes (a Windows console has a
// code page of its own); nothing elsewhere.
void use_utf8_console();

// A folder an environment variable names (XDG_DATA_HOME, HOME); none when it is not set.
std::optional<std::filesystem::path> environment_folder(const char* name);

// Whether a folder that exists lets users other than its owner and group write into it.
bool others_may_write(const std::filesystem::path& folder);

// The home folder of the user running the program, from the system's user database:
// for when the environment does not say it. None when the user has no entry.
std::optional<std::filesystem::path> user_home_from_system();

// Whether the file belongs to the user running the program or to the administrator,
// so that no other local user can have put it there.
bool owned_by_user_or_admin(const std::filesystem::path& path);

// The folder of the running executable.
std::filesystem::path executable_folder();

// What this system's programs end in ("" or ".exe").
extern const char* const kProgramSuffix;

// Whether a program installed beside a shared data folder keeps the user's files in the
// user's data folder. Where there is no installer yet (Windows), every program folder is
// portable: it holds the user's files itself.
extern const bool kInstalledLayout;

}  // namespace cf::platform
