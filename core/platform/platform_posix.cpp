// The system's side of the core on POSIX systems (Linux).
#include <dirent.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pwd.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <thread>
#include <vector>

#include "core/platform/platform.h"

// POSIX leaves it to the program to declare this; start_program hands it on so that the child gets
// the same environment.
extern char** environ;

namespace cf::platform {

namespace fs = std::filesystem;

const char* const kProgramSuffix = "";
const bool kInstalledLayout = true;

namespace {

// Copied at once, because a later strerror call may overwrite the text it returned.
std::string errno_text(int error) { return std::strerror(error); }

// write may take only part: of 10 bytes it may take 4, and the next round offers the other 6. A
// return of 0 counts as failure, or the loop might never end.
bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A new file keeps the permissions the replaced one had, or the usual ones.
mode_t mode_for(const fs::path& target) {
  struct stat st {};
  // The mask drops the file type bits, so 0100640 becomes 0640. lstat looks at the name itself: a
  // link there gives 0644, not its target's mode.
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0644;
}

}  // namespace

// ---- Files

std::unique_ptr<NewFile> NewFile::create_unique(const fs::path& pattern, std::string& reason) {
  std::string name = pattern.string();
  // mkostemp writes the chosen letters over the X's in `name`, so it needs a buffer of its own,
  // and `name` is the real path afterwards.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = errno_text(errno);
    return nullptr;
  }
  return std::unique_ptr<NewFile>(new NewFile(fs::path(name), fd));
}

NewFile::~NewFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Failure NewFile::finish(std::string_view bytes, const fs::path& like) {
  const int fd = static_cast<int>(handle_);
  // Given up first, so that the destructor does not close the same number again, which might by
  // then belong to another file. finish can therefore be used only once.
  handle_ = -1;
  // mkostemp made the file readable for its owner alone, hence the explicit mode, which fchmod
  // sets regardless of the umask. It comes before fsync so that the mode is flushed with the
  // bytes.
  const bool written = write_all(fd, bytes) && ::fchmod(fd, mode_for(like)) == 0 && ::fsync(fd) == 0;
  // close may change errno, so the first failure is kept. If the write fails with ENOSPC and close
  // succeeds, ENOSPC is reported; errno is read afresh only when close alone failed.
  const int error = errno;
  if (::close(fd) != 0 || !written) return errno_text(written ? errno : error);
  return std::nullopt;
}

Failure rename_over(const fs::path& from, const fs::path& to) {
  // rename() replaces the name itself: a link standing there is replaced, never followed.
  if (::rename(from.c_str(), to.c_str()) != 0) return errno_text(errno);
  return std::nullopt;
}

std::optional<fs::path> create_unique_folder(const fs::path& pattern, std::string& reason) {
  std::string name = pattern.string();
  if (!::mkdtemp(name.data())) {
    reason = errno_text(errno);
    return std::nullopt;
  }
  return fs::path(name);
}

Failure copy_folder_mode(const fs::path& from, const fs::path& to) {
  struct stat st {};
  // stat follows a link at `from`, and chmod follows one at `to`.
  if (::stat(from.c_str(), &st) != 0 || ::chmod(to.c_str(), st.st_mode & 07777) != 0) return errno_text(errno);
  return std::nullopt;
}

Failure hard_link(const fs::path& existing, const fs::path& link) {
  // Flag 0 means a link at `existing` is not followed: the link itself gets the second name. A
  // name already taken at `link` is an error, not replaced.
  if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, link.c_str(), 0) != 0) return errno_text(errno);
  return std::nullopt;
}

Failure exchange_folders(const fs::path& a, const fs::path& b) {
  // Both names must exist. The file system has to support the exchange as well, and its refusal
  // comes back as the reason.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) return errno_text(errno);
  return std::nullopt;
}

const bool kExchangesFolders = true;

Failure rename_folder(const fs::path& from, const fs::path& to) {
  // A plain rename would replace an empty folder at `to`. With RENAME_NOREPLACE the check and the
  // move are one step, so nothing can appear in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return errno_text(errno);
  return std::nullopt;
}

Failure write_to_fifo(const fs::path& path, std::string_view bytes, std::chrono::milliseconds wait) {
  // A write-only open without waiting fails (ENXIO) while nobody reads.
  const auto give_up = std::chrono::steady_clock::now() + wait;
  int fd = -1;
  // The deadline is looked at only after a failed open, so even a `wait` of 0 makes one attempt.
  // Errors other than ENXIO end the wait at once, since waiting for a reader cannot cure them.
  while ((fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) < 0) {
    if (errno != ENXIO) return errno_text(errno);
    if (std::chrono::steady_clock::now() >= give_up) return std::string("nobody reads it");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // the reader sets the pace now
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The text is taken before close, which may change errno.
      const std::string why = errno_text(errno);
      ::close(fd);
      return why;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return std::nullopt;
}

ReadResult read_regular_file(const fs::path& path, std::size_t limit, std::unique_ptr<char[]>& bytes, std::size_t& size,
                             bool no_link) {
  ReadResult r;
  // Without blocking: a FIFO standing where a file should be must not hang the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (no_link ? O_NOFOLLOW : 0));
  if (fd < 0) {
    // Kept because the lstat below sets errno anew.
    const int error = errno;
    struct stat st {};
    // ELOOP means a link at the name only when O_NOFOLLOW was asked for. Without it, ELOOP comes
    // from links that go in circles, and the kind stays Unreadable.
    if (no_link && error == ELOOP)
      r.kind = ReadKind::Link;
    else if ((error == ENOENT || error == ENOTDIR) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      r.kind = ReadKind::DanglingLink;
    else if (error == ENOENT || error == ENOTDIR)
      r.kind = ReadKind::Missing;
    return r;
  }
  struct stat st {};
  // The open descriptor is asked, not the path, so the file judged is the file read even if the
  // name is given to another meanwhile.
  if (::fstat(fd, &st) != 0) {
    r.kind = ReadKind::Unreadable;
  } else if (S_ISDIR(st.st_mode)) {
    r.kind = ReadKind::Folder;
  } else if (!S_ISREG(st.st_mode)) {
    r.kind = ReadKind::NotRegular;
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    r.kind = ReadKind::TooLarge;
    r.file_size = static_cast<std::uint64_t>(st.st_size);
  } else {
    // A file of exactly `limit` bytes is still read. An empty one gives size 0 and a buffer
    // holding just the closing zero.
    size = static_cast<std::size_t>(st.st_size);
    bytes = std::make_unique_for_overwrite<char[]>(size + 1);  // no zero fill: it is read over
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd, bytes.get() + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      // The file became shorter since fstat, or reading failed: `done` stays below `size` and the
      // kind stays Unreadable. `bytes` and `size` have been changed by then, so they count only on
      // Read. Bytes added after fstat are not read.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done == size) {
      bytes[size] = '\0';
      r.kind = ReadKind::Read;
    }
  }
  ::close(fd);
  return r;
}

bool may_write(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // access alone would say yes to an administrator even for mode 0444, so a file without any write
  // bit is refused first.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

// ---- Locks

std::unique_ptr<LockFile> LockFile::open(const fs::path& path, Open& result, std::string& reason) {
  // O_NOFOLLOW: a link planted as the lock file is not opened.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    // With O_NOFOLLOW a link gives ELOOP, and opening a folder for writing gives EISDIR.
    result = errno == ELOOP || errno == EISDIR ? Open::InTheWay : Open::Failed;
    reason = errno_text(errno);
    return nullptr;
  }
  result = Open::Opened;
  return std::unique_ptr<LockFile>(new LockFile(fd));
}

LockFile::~LockFile() {
  const int fd = static_cast<int>(handle_);
  // The lock belongs to the open file, which a forked child would share, so it is released
  // outright and not left to the last close. The file itself stays on disk.
  if (locked_) ::flock(fd, LOCK_UN);
  ::close(fd);
}

bool LockFile::try_lock() {
  for (;;) {
    // LOCK_NB makes a held lock fail at once instead of waiting. Only an interrupted call is
    // repeated; other failures give false just as a held lock does.
    if (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) return locked_ = true;
    if (errno != EINTR) return false;
  }
}

// The note only words a busy message: a failure to write or clear it changes nothing else.
void LockFile::write_note(std::string_view text) {
  const int fd = static_cast<int>(handle_);
  // Emptied first, or a shorter note would leave the end of a longer one: "xy" over "abcdef" would
  // read "xycdef". pwrite then starts at offset 0 wherever the file position is.
  if (::ftruncate(fd, 0) != 0 || text.empty()) return;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
}

// ---- Programs

namespace {

// Ties the spawn actions to a scope, so that each return in start_program destroys them. Not
// copyable, since two copies would destroy the same actions twice.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Started start_program(const std::string& program, const std::string& parameter, bool /*hidden: no windows here*/,
                      const fs::path& working_folder) {
  Started s;
  std::vector<char*> argv;
  // argv needs writable strings that live until posix_spawn returns, hence the local copies.
  std::string arg0 = program;
  std::string arg1 = parameter;
  argv.push_back(arg0.data());
  if (!arg1.empty()) argv.push_back(arg1.data());
  argv.push_back(nullptr);
  FileActions actions;
  if (!working_folder.empty()) {
    // The posix_spawn functions return the error number instead of setting errno. The folder
    // change happens in the child only; this process keeps its own current folder.
    if (const int e = posix_spawn_file_actions_addchdir_np(actions.get(), working_folder.c_str()); e != 0) {
      s.reason = errno_text(e);
      return s;
    }
  }
  pid_t pid = 0;
  // posix_spawn does not search PATH: `program` is taken as a path. By convention it is also the
  // child's first argument.
  if (const int e = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ); e != 0) {
    s.reason = errno_text(e);
    return s;
  }
  s.id = pid;
  return s;
}

std::int64_t program_process_id(std::intptr_t id) { return id; }

std::optional<std::int64_t> process_start_time(std::int64_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "pid (name) state ..." : the name may hold anything but ends at the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") return std::nullopt;  // ended, only not collected yet
  std::string field;
  // The state just read was field 3, so counting goes on at 4. Field 22 is in clock ticks since
  // boot, good for comparing but not a date. A record that ends early gives none.
  for (int k = 4; k <= 22 && fields >> field; ++k)  // field 22: the start time
    if (k == 22) return std::strtoll(field.c_str(), nullptr, 10);
  return std::nullopt;
}

HeldProgram hold_program(const fs::path& program, bool no_link) {
  HeldProgram held;
  // Not closed on exec: the child starts it by /proc/self/fd/N, and an interpreter named
  // in a script's first line opens that same path.
  // Opened without waiting: a FIFO there would block the open until someone writes it.
  const int fd = ::open(program.c_str(), O_RDONLY | O_NONBLOCK | (no_link ? O_NOFOLLOW : 0));
  if (fd < 0) {
    // Only ENOENT counts as missing; a file that may not be opened gives a reason but leaves
    // `missing` false.
    held.missing = errno == ENOENT;
    held.reason = errno == ELOOP ? std::string("it is not a regular file") : errno_text(errno);
    return held;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    held.reason = "it is not a regular file";
    held.not_regular = true;
    ::close(fd);
    return held;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The caller now owns the descriptor and must keep it open until the program is started. With
  // descriptor 7 the path is /proc/self/fd/7, which the child resolves to the descriptor 7 it
  // inherited.
  held.handle = fd;
  held.start_path = "/proc/self/fd/" + std::to_string(fd);
  return held;
}

void release_held_program(HeldProgram& program) {
  if (program.handle >= 0) ::close(static_cast<int>(program.handle));
  // A second release then does nothing. start_path is left as it was but must not be used any
  // more, as its number may go to another file.
  program.handle = -1;
}

namespace {

// Another user could write it: it is theirs, all may write it, or a group other than
// the user's own may.
Failure writable_by_others(const struct stat& st, const char* what) {
  const std::string w = what;
  if (st.st_uid != ::getuid() && st.st_uid != 0) return w + " belongs to another user";
  // The sticky bit makes no difference: a folder with mode 1777, such as /tmp, is refused too.
  if (st.st_mode & S_IWOTH) return "other users can change " + w + " (chmod o-w)";
  // Only the process's own main group is accepted; a further group the user belongs to counts as
  // others.
  if ((st.st_mode & S_IWGRP) && st.st_gid != ::getgid())
    return "the group " + std::to_string(st.st_gid) + " can change " + w + " (chmod g-w)";
  return std::nullopt;
}

}  // namespace

Failure held_program_untrusted(const HeldProgram& program, const fs::path& path) {
  struct stat st {};
  // The held descriptor is judged, so the answer concerns the file that will be started, whatever
  // stands at `path` by now.
  if (program.handle < 0 || ::fstat(static_cast<int>(program.handle), &st) != 0) return program.reason;
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != ::getuid() && st.st_uid != 0) return "it belongs to another user";
  if (auto why = writable_by_others(st, "it")) return why;
  struct stat folder {};
  // Whoever can write the folder can replace the file in it. Only the direct parent is looked at.
  // `path` needs a folder part: for a bare "tool" the parent is empty, stat fails and its error
  // becomes the reason.
  if (::stat(path.parent_path().c_str(), &folder) != 0) return errno_text(errno);
  return writable_by_others(folder, "the folder it lies in");
}

std::optional<Ended> poll_program(std::intptr_t id) {
  int status = 0;
  // WNOHANG gives 0 while the program still runs. Once the end has been collected the system may
  // reuse the id, so it must not be asked about again.
  const pid_t r = ::waitpid(static_cast<pid_t>(id), &status, WNOHANG);
  if (r == 0) return std::nullopt;
  Ended e;
  // `status` holds something only when waitpid returned this id; otherwise both fields stay 0. An
  // exit sets exit_code, a death by signal sets `signal`.
  if (r == static_cast<pid_t>(id) && WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
  if (r == static_cast<pid_t>(id) && WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  return e;  // also when it cannot be asked any more (collected elsewhere)
}

void release_program(std::intptr_t id) {
  // The thread waits until the program ends, so that it does not stay behind as a zombie. After
  // this call poll_program must not be used for the same id, as the two would compete for its
  // status.
  std::thread([pid = static_cast<pid_t>(id)] { ::waitpid(pid, nullptr, 0); }).detach();
}

// ---- The user and the program

std::optional<fs::path> environment_folder(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  // A variable that is set but empty gives an empty path, not none.
  return fs::path(value);
}

std::optional<fs::path> user_home_from_system() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size, and 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error: the call returns 0 and leaves `found` null. A home that
  // is not an absolute path is refused.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return std::nullopt;
  // pw_dir points into `buffer`, so the path has to be copied out before returning.
  return fs::path(found->pw_dir);
}

bool owned_by_user_or_admin(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return st.st_uid == ::getuid() || st.st_uid == 0;
}

fs::path executable_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc the current folder stands in for the program's.
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

std::string file_name_key(const std::string& name) { return name; }
const bool kFileNamesIgnoreCase = false;

namespace {

FileStamp stamp_of(const struct stat& st) {
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. Seconds are widened
  // to 64 bits before multiplying so that the product fits.
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   std::int64_t{st.st_mtim.tv_sec} * 1000000000 + std::int64_t{st.st_mtim.tv_nsec},
                   static_cast<std::uint64_t>(st.st_ino),
                   std::int64_t{st.st_ctim.tv_sec} * 1000000000 + std::int64_t{st.st_ctim.tv_nsec}};
}

}  // namespace

std::optional<FileStamp> file_stamp(const fs::path& file) {
  struct stat st {};
  // stat follows links, so the stamp is that of the file a link leads to.
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

std::vector<FolderEntry> read_folder(const fs::path& folder, bool (*wants_stamp)(std::string_view name)) {
  std::vector<FolderEntry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return entries;
  // This descriptor belongs to `dir` and is closed by closedir, not separately.
  const int fd = ::dirfd(dir);
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    // The entry is added before its kind is known, so a link leading nowhere is still listed, with
    // both flags false and no stamp.
    FolderEntry& e = entries.emplace_back();
    e.name = name;
    struct stat st {};
    bool stated = false;
    // The type that came with the name saves a system call for plain files and folders.
    if (d->d_type == DT_REG || d->d_type == DT_DIR) {
      e.regular = d->d_type == DT_REG;
      e.folder = d->d_type == DT_DIR;
    } else if (::fstatat(fd, d->d_name, &st, 0) == 0) {  // a link, or a file system that does not say
      stated = true;
      e.regular = S_ISREG(st.st_mode);
      e.folder = S_ISDIR(st.st_mode);
    }
    if (!e.regular || !wants_stamp || !wants_stamp(name)) continue;
    // The stat made for the kind is used again here, which keeps it to one call a file. A file
    // deleted since the read keeps an entry without a stamp.
    if (stated || ::fstatat(fd, d->d_name, &st, 0) == 0) e.stamp = stamp_of(st);
  }
  ::closedir(dir);
  return entries;
}

void keep_freed_memory() {
#ifdef __GLIBC__
  // Trimmed only above 256 MB free at the top; buffers up to the largest mmap threshold
  // glibc allows (32 MB) come from the heap, so a description's file is not mapped anew each time.
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  // Setting these thresholds also stops glibc from adjusting them by itself as the program runs.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void hand_back_freed_memory() {
#ifdef __GLIBC__
  // This works in spite of the high trim threshold, which governs only the automatic trimming. The
  // 0 asks for no spare room at the top of the heap.
  malloc_trim(0);
#endif
}

std::string local_date_time(std::int64_t seconds_since_epoch) {
  const auto t = static_cast<std::time_t>(seconds_since_epoch);
  std::tm parts{};
  // A moment whose year does not fit into `parts` gives an empty text.
  if (!(localtime_r(&t, &parts) != nullptr)) return {};
  char text[32];
  // strftime returns 0 when the text does not fit, and the buffer must not be read then. A
  // four-digit year needs 16 characters and the closing zero.
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts) ? text : std::string();
}

char decimal_separator() {
  try {
    // The empty name picks the locale the environment sets, and an unknown one throws, hence the
    // catch. The program's global locale is not touched.
    const char sep = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    return sep == '.' || sep == ',' ? sep : ',';
  } catch (const std::exception&) {
    return ',';
  }
}

// The bytes are passed on as they came, without a check that they are UTF-8. argc must be at least
// 1, or the range would run backwards.
std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void use_utf8_console() {}

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace cf::platform
