// The system's side of the core on Windows.
// windows.h first: the others build on it.
// clang-format off
#include <io.h>
#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "core/platform/platform.h"
#include "core/platform/windows_error.h"

namespace cf::platform {

namespace fs = std::filesystem;

const char* const kProgramSuffix = ".exe";
const bool kInstalledLayout = false;

namespace {

// The system allocates the message and returns its length; the text is copied into wide before
// LocalFree gives the block back. Inserts are ignored because no arguments are passed for
// placeholders such as %1.
std::string error_text(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A code the system has no text for still gives something to show: 1234567 becomes "error
  // 1234567".
  std::wstring wide = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.')) wide.pop_back();
  // u8string yields char8_t, so its bytes are copied into a plain std::string.
  const std::u8string utf8 = fs::path(wide).u8string();
  return std::string(utf8.begin(), utf8.end());
}

// Reads the calling thread's last error code, so it has to run before another system call can
// replace that code.
std::string last_error() { return error_text(GetLastError()); }

// INVALID_HANDLE_VALUE is -1 as an integer, which is why -1 stands for "no handle" in the stored
// fields.
HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The pattern's trailing "XXXXXX" made unique.
fs::path unique_name(const fs::path& pattern) {
  // Each thread seeds its own generator at its first call, so no lock is needed.
  static thread_local std::mt19937 random{std::random_device{}()};
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring name = pattern.wstring();
  // Starts six characters from the end: for "note.XXXXXX", 11 characters long, i runs from 5 to
  // 10. A name shorter than six characters is replaced whole. The divisor is 62, because sizeof
  // letters also counts the closing zero.
  for (std::size_t i = name.size() >= 6 ? name.size() - 6 : 0; i < name.size(); ++i)
    name[i] = static_cast<wchar_t>(letters[random() % (sizeof letters - 1)]);
  return fs::path(name);
}

// Another program (a virus scanner, an indexer) may hold a file for a moment.
bool held_by_another(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

}  // namespace

// DWORD is an unsigned long, so the declaration can do without windows.h.
std::string windows_error_text(unsigned long error) { return error_text(error); }

// ---- Files

std::unique_ptr<NewFile> NewFile::create_unique(const fs::path& pattern, std::string& reason) {
  // A name already taken is drawn again, up to 100 times. Any other error, such as a missing
  // folder, ends the search at once with its reason.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = unique_name(pattern);
    // CREATE_NEW tests for the name and creates the file in one step, so two programs cannot both
    // get the same file. Share mode 0 keeps others from opening it until the handle is closed.
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
      return std::unique_ptr<NewFile>(new NewFile(name, reinterpret_cast<std::intptr_t>(h)));
    if (GetLastError() != ERROR_FILE_EXISTS) {
      reason = last_error();
      return nullptr;
    }
  }
  reason = "no unused name";
  return nullptr;
}

// Closes the handle when finish never ran. The file itself stays on the disk under its name.
NewFile::~NewFile() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
}

// Writes, flushes and closes, and returns the first failure. It uses up the handle, so it may be
// called only once per object.
Failure NewFile::finish(std::string_view bytes, const fs::path& /*like: no modes here*/) {
  const HANDLE h = handle_of(handle_);
  // Given up before the first write: from here on finish alone closes h, and the destructor finds
  // -1.
  handle_ = -1;
  std::size_t done = 0;
  bool written = true;
  while (written && done < bytes.size()) {
    DWORD n = 0;
    // WriteFile counts in 32 bits, so the content goes out in pieces of at most 1 GiB: 2.5 GiB
    // take three writes of 1, 1 and 0.5 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    // A write that succeeds with no bytes counts as failed, or the loop would never end.
    written = WriteFile(h, bytes.data() + done, chunk, &n, nullptr) && n > 0;
    done += n;
  }
  // Without the flush, success would only mean that the bytes had reached the system's cache.
  written = written && FlushFileBuffers(h);
  // Taken before CloseHandle, which may change the last error.
  const std::string reason = written ? std::string() : last_error();
  // A failing close after good writes is a failure too; after a failed write the earlier reason is
  // the one returned.
  if (!CloseHandle(h) && written) return last_error();
  if (!written) return reason;
  return std::nullopt;
}

Failure rename_over(const fs::path& from, const fs::path& to) {
  for (int attempt = 0;; ++attempt) {
    // Write-through returns only once the move is on the disk. Copying is not allowed by these
    // flags, so a move to another volume fails.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return std::nullopt;
    const DWORD error = GetLastError();
    // Attempts 0 to 20 make 21 tries with 20 pauses of 50 ms, so a lasting refusal is reported
    // after about one second. Errors of another kind return at once.
    if (!held_by_another(error) || attempt == 20) return error_text(error);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<fs::path> create_unique_folder(const fs::path& pattern, std::string& reason) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = unique_name(pattern);
    if (CreateDirectoryW(name.c_str(), nullptr)) return name;
    // CreateDirectoryW reports a taken name with this code, not with the ERROR_FILE_EXISTS that
    // create_unique looks for.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  // Still the code of the last CreateDirectoryW, whether the loop broke off or ran out of its 100
  // names.
  reason = last_error();
  return std::nullopt;
}

Failure copy_folder_mode(const fs::path&, const fs::path&) {
  return std::nullopt;  // a folder's rights come from its parent here
}

Failure hard_link(const fs::path& existing, const fs::path& link) {
  // The system call takes the new name first, the reverse of this function's order. It fails if
  // the new name exists or lies on another volume.
  if (!CreateHardLinkW(link.c_str(), existing.c_str(), nullptr)) return last_error();
  return std::nullopt;
}

const bool kExchangesFolders = false;

Failure exchange_folders(const fs::path&, const fs::path&) {
  // Windows has no exchange of two names: the callers replace folders by renames.
  return std::string("this system cannot exchange two folders in one step");
}

Failure write_to_fifo(const fs::path&, std::string_view, std::chrono::milliseconds) {
  return std::string("it is not a regular file");  // Windows keeps no FIFO among its files
}

Failure rename_folder(const fs::path& from, const fs::path& to) {
  // A file open in another program (an editor, a virus scanner) holds its folder for a moment.
  for (int attempt = 0;; ++attempt) {
    // No replace flag here, unlike rename_over: a folder already at the target makes the call
    // fail.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return std::nullopt;
    const DWORD error = GetLastError();
    // 20 pauses of 100 ms: a folder that stays held is given up after about two seconds.
    if (!held_by_another(error) || attempt == 20) return error_text(error);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The outcome is in the returned kind. bytes and size are already set when a read breaks off
// early, so they count only when the kind is Read.
ReadResult read_regular_file(const fs::path& path, std::size_t limit, std::unique_ptr<char[]>& bytes, std::size_t& size,
                             bool no_link) {
  ReadResult r;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Only these two codes mean that nothing is there; a path that exists but may not be examined
    // is Unreadable.
    r.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadKind::Missing : ReadKind::Unreadable;
    return r;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    r.kind = ReadKind::Folder;
    return r;
  }
  // Sharing everything lets the read succeed while another program has the file open for writing,
  // and does not block a rename or delete meanwhile. With no_link a link is opened itself instead
  // of its target.
  const HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | (no_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // The attributes above are the link's own, so a link that is there but cannot be opened is
    // reported as dangling.
    r.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ReadKind::DanglingLink : ReadKind::Unreadable;
    return r;
  }
  LARGE_INTEGER length{};
  BY_HANDLE_FILE_INFORMATION info{};
  // The open handle's own attributes: a link put there after the check above is seen.
  if (no_link && (!GetFileInformationByHandle(h, &info) ||
                  (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))) {
    // If the query itself failed, info is still all zero and the kind becomes Unreadable.
    r.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ReadKind::Link : ReadKind::Unreadable;
  } else if (GetFileType(h) != FILE_TYPE_DISK) {
    // Tested before the size, which has no meaning for a pipe or a device.
    r.kind = ReadKind::NotRegular;
  } else if (!GetFileSizeEx(h, &length)) {
    r.kind = ReadKind::Unreadable;
  } else if (static_cast<std::uint64_t>(length.QuadPart) > limit) {
    r.kind = ReadKind::TooLarge;
    r.file_size = static_cast<std::uint64_t>(length.QuadPart);
  } else {
    size = static_cast<std::size_t>(length.QuadPart);
    // One byte more than the file, for the closing zero; size does not count it. The buffer is not
    // cleared first, since the read fills it.
    bytes = std::make_unique_for_overwrite<char[]>(size + 1);
    std::size_t done = 0;
    while (done < size) {
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
      // An end before the expected size, as when the file was shortened meanwhile, leaves the loop
      // with done below size and the kind as ReadResult starts out.
      if (!ReadFile(h, bytes.get() + done, chunk, &n, nullptr) || n == 0) break;
      done += n;
    }
    if (done == size) {
      bytes[size] = '\0';
      r.kind = ReadKind::Read;
    }
  }
  CloseHandle(h);
  return r;
}

// Decides by the read-only attribute alone, without looking at access rights. A missing file gives
// false.
bool may_write(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

// ---- Locks

namespace {
// The locked byte lies past any note, so a note stays readable to whoever finds it busy.
constexpr DWORD kLockedByte = 0x7FFFFFFF;
}  // namespace

// Creates the file if needed but does not lock it: that is try_lock's work. reason is filled only
// for Failed, not for InTheWay.
std::unique_ptr<LockFile> LockFile::open(const fs::path& path, Open& result, std::string& reason) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    result = Open::InTheWay;
    return nullptr;
  }
  // Every holder must share reading and writing, or a second program could not open the file to
  // try the lock or read the note. A link put there after the check is opened itself, not
  // followed.
  const HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    result = Open::Failed;
    reason = last_error();
    return nullptr;
  }
  result = Open::Opened;
  return std::unique_ptr<LockFile>(new LockFile(reinterpret_cast<std::intptr_t>(h)));
}

LockFile::~LockFile() {
  const HANDLE h = handle_of(handle_);
  // The unlock has to name the same offset and length as try_lock did: one byte at kLockedByte.
  if (locked_) {
    OVERLAPPED at{};
    at.Offset = kLockedByte;
    UnlockFileEx(h, 0, 1, 0, &at);
  }
  CloseHandle(h);
}

// Returns at once when another handle has the lock. locked_ keeps the latest result, which tells
// the destructor whether to unlock.
bool LockFile::try_lock() {
  OVERLAPPED at{};
  at.Offset = kLockedByte;
  locked_ = LockFileEx(handle_of(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
  return locked_;
}

void LockFile::write_note(std::string_view text) {
  const HANDLE h = handle_of(handle_);
  LARGE_INTEGER start{};
  // The old note is cut off first, so a shorter one leaves no remains behind. Empty text just
  // clears the note.
  if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h) || text.empty()) return;
  DWORD n = 0;
  // The note is only information: a failed write is not reported and leaves the lock as it is.
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

// ---- Programs

namespace {

// One argument as the C runtime reads it back: quoted, with its backslashes and quotes
// escaped, so it is never split or interpreted.
std::wstring quoted(const std::wstring& arg) {
  // Backslashes are special only before a quote. C:\a b keeps its single one; x\"y gets 2*1+1 = 3
  // before the quote.
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

}  // namespace

Started start_program(const std::string& program, const std::string& parameter, bool hidden,
                      const fs::path& working_folder) {
  Started s;
  const fs::path exe(std::u8string(program.begin(), program.end()));
  std::wstring command = quoted(exe.wstring());
  // An empty parameter adds no argument at all, rather than an empty quoted one.
  if (!parameter.empty())
    command += L" " + quoted(fs::path(std::u8string(parameter.begin(), parameter.end())).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable command.data(). Naming exe
  // separately keeps the system from working out the program from that line. No handles are
  // inherited.
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | (hidden ? CREATE_NO_WINDOW : 0), nullptr,
                      working_folder.empty() ? nullptr : working_folder.c_str(), &startup, &process)) {
    s.reason = last_error();
    return s;
  }
  // The thread handle is not needed. The process handle lives on as s.id until poll_program sees
  // the end or release_program closes it.
  CloseHandle(process.hThread);
  s.id = reinterpret_cast<std::intptr_t>(process.hProcess);
  return s;
}

// Never waits. Once it returns an Ended the handle is closed, so the id must not be polled or
// released again.
std::optional<Ended> poll_program(std::intptr_t id) {
  const HANDLE h = handle_of(id);
  if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) return std::nullopt;
  Ended e;
  DWORD code = 0;
  if (GetExitCodeProcess(h, &code)) e.exit_code = static_cast<int>(code);
  CloseHandle(h);
  return e;
}

// For a program that is no longer to be followed; it keeps running.
void release_program(std::intptr_t id) { CloseHandle(handle_of(id)); }

// Needs the handle still open, so ask before the id is released or polled to its end.
std::int64_t program_process_id(std::intptr_t id) { return static_cast<std::int64_t>(GetProcessId(handle_of(id))); }

// Process ids are reused, but the start time tells two holders of the same id apart. It is in
// FILETIME's 100 ns units.
std::optional<std::int64_t> process_start_time(std::int64_t pid) {
  if (pid <= 0) return std::nullopt;
  const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return std::nullopt;
  std::optional<std::int64_t> started;
  DWORD code = 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  // An ended process can still be opened while someone holds a handle to it, so the exit code is
  // checked as well.
  if (GetExitCodeProcess(h, &code) && code == STILL_ACTIVE && GetProcessTimes(h, &created, &exited, &kernel, &user))
    started =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
  CloseHandle(h);
  return started;
}

// The hold lasts until release_held_program. On failure handle is not set here, and reason and
// missing tell why.
HeldProgram hold_program(const fs::path& program, bool no_link) {
  HeldProgram held;
  // Shared for reading only: nobody writes, renames or deletes it while it is held.
  const HANDLE h = CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | (no_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    held.missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    held.reason = "error " + std::to_string(e);
    return held;
  }
  held.handle = reinterpret_cast<std::intptr_t>(h);
  held.start_path = program;
  return held;
}

void release_held_program(HeldProgram& program) {
  if (program.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(program.handle));
  // Makes a second release do nothing.
  program.handle = -1;
}

// nullopt means that all checks passed. The file's kind is read from the held handle, the owners
// through the path.
Failure held_program_untrusted(const HeldProgram& program, const fs::path& path) {
  if (program.handle == -1) return program.reason;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(program.handle), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return std::string("it is not a regular file");
  if (!owned_by_user_or_admin(path)) return std::string("it belongs to another user");
  // Whoever owns the folder can control what lies under the name, so the file's own owner is not
  // enough.
  if (!owned_by_user_or_admin(path.parent_path())) return std::string("the folder it lies in belongs to another user");
  return std::nullopt;
}

// ---- The user and the program

std::optional<fs::path> environment_folder(const char* name) {
  // Widens byte by byte, which is right for ASCII names only. The value is read as UTF-16,
  // whatever the code page.
  const std::wstring wide(name, name + std::strlen(name));
  const wchar_t* value = _wgetenv(wide.c_str());
  if (!value) return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> user_home_from_system() {
  wchar_t* folder = nullptr;
  std::optional<fs::path> home;
  if (SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder) == S_OK && folder) home = fs::path(folder);
  // Must be called even if the lookup failed; null is allowed.
  CoTaskMemFree(folder);
  return home;
}

// An owner that cannot be read counts as a stranger's. Administrators and the system are accepted
// besides the user, as files made with raised rights may belong to them.
bool owned_by_user_or_admin(const fs::path& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return false;
  bool trusted = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
  HANDLE token = nullptr;
  if (!trusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD needed = 0;
    // The first call only asks for the size, since a SID varies in length.
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    if (needed && GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed))
      trusted = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    CloseHandle(token);
  }
  // owner points into the descriptor, so this has to come after the last comparison.
  LocalFree(descriptor);
  return trusted;
}

fs::path executable_folder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit returns the full buffer size, so n is smaller only when the path is
    // complete. Otherwise the buffer doubles: 260, 520, 1040.
    if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n)).parent_path();
    buffer.resize(buffer.size() * 2);
  }
}

const bool kFileNamesIgnoreCase = true;

// Folds ASCII letters only: "Bank1.bin" becomes "BANK1.BIN". Bytes of multi-byte UTF-8 characters
// lie outside a to z and stay intact.
std::string file_name_key(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

namespace {

std::uint64_t joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

FileStamp stamp_of(DWORD size_high, DWORD size_low, const FILETIME& written) {
  // FILETIME counts 100 ns from 1601.
  const auto ticks = static_cast<std::int64_t>(joined(written.dwHighDateTime, written.dwLowDateTime));
  // Moves the start from 1601 to 1970 and turns ticks into nanoseconds: 10,000,000 ticks after
  // 1970 began give 1,000,000,000. The last two fields stay 0 here.
  return FileStamp{joined(size_high, size_low), (ticks - 116444736000000000LL) * 100, 0, 0};
}

}  // namespace

std::optional<FileStamp> file_stamp(const fs::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return stamp_of(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

// A folder that cannot be listed gives an empty result, the same as an empty folder. Entries come
// in the order the system lists them.
std::vector<FolderEntry> read_folder(const fs::path& folder, bool (*wants_stamp)(std::string_view name)) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring_view wide(found.cFileName);
    // continue in a do-while goes to the condition, so FindNextFileW still moves on.
    if (wide == L"." || wide == L"..") continue;
    FolderEntry& e = entries.emplace_back();
    const std::u8string utf8 = fs::path(wide).u8string();
    e.name.assign(utf8.begin(), utf8.end());
    DWORD attributes = found.dwFileAttributes, size_high = found.nFileSizeHigh, size_low = found.nFileSizeLow;
    FILETIME written = found.ftLastWriteTime;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link: what it leads to.
      WIN32_FILE_ATTRIBUTE_DATA data{};
      if (!GetFileAttributesExW((folder / wide).c_str(), GetFileExInfoStandard, &data)) continue;
      attributes = data.dwFileAttributes;
      size_high = data.nFileSizeHigh;
      size_low = data.nFileSizeLow;
      written = data.ftLastWriteTime;
    }
    e.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.regular = !e.folder && !(attributes & FILE_ATTRIBUTE_DEVICE);
    // A null wants_stamp means no stamps. The name must be set by now, as the callback decides by
    // it.
    if (e.regular && wants_stamp && wants_stamp(e.name)) e.stamp = stamp_of(size_high, size_low, written);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return entries;
}

void keep_freed_memory() {}       // nothing to set: what it avoids is glibc's trimming
void hand_back_freed_memory() {}  // the Windows heap decommits freed ranges itself

std::string local_date_time(std::int64_t seconds_since_epoch) {
  const auto t = static_cast<std::time_t>(seconds_since_epoch);
  std::tm parts{};
  // Microsoft's localtime_s takes the result first and returns 0 on success. A time it cannot
  // convert gives an empty string.
  if (!(localtime_s(&parts, &t) == 0)) return {};
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts) ? text : std::string();
}

char decimal_separator() {
  wchar_t sep[8] = {};
  // Only a point or a comma is accepted; both are ASCII, so the cast to char loses nothing.
  // Anything else falls back to the comma.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 0 && (sep[0] == L'.' || sep[0] == L','))
    return static_cast<char>(sep[0]);
  return ',';
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  // argv comes in the process's code page and may have lost characters; the system's own command
  // line is UTF-16.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv + 1, argv + argc};
  std::vector<std::string> args;
  // Starts at 1 to leave out the program's name, as the fallback does with argv + 1.
  for (int i = 1; i < count; ++i) {
    const std::u8string utf8 = fs::path(wide[i]).u8string();
    args.emplace_back(utf8.begin(), utf8.end());
  }
  // One block holds the array and its strings, so a single call frees both.
  LocalFree(wide);
  return args;
}

void use_utf8_console() {
  // Output and input have separate code pages, so both are set.
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

// False once the output is redirected to a file or a pipe.
bool stdout_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

}  // namespace cf::platform
