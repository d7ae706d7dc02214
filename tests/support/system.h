#pragma once
// What the tests need from the system beyond the standard library, on POSIX and on
// Windows: environment variables, a second process, and what one system has not got.
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
extern char** environ;
#endif

namespace cf::test {

inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes it
#else
  unsetenv(name);
#endif
}

// Whether the tests may make symbolic links: on Windows only with a privilege our users
// have not got, so the cases with links are POSIX's.
inline constexpr bool kLinks =
#ifdef _WIN32
    false;
#else
    true;
#endif

// A FIFO at `path`; false where the system has none.
inline bool make_fifo([[maybe_unused]] const std::filesystem::path& path) {
#ifdef _WIN32
  return false;
#else
  return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

// Lets a reader that waits in the open of the FIFO at `path` go on (a writer comes and goes).
inline void release_fifo_reader([[maybe_unused]] const std::filesystem::path& path) {
#ifndef _WIN32
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
#endif
}

// A device node of our own with the null device's numbers (never one under /dev): only
// the administrator may make one, and only on POSIX; false otherwise.
inline bool make_null_device([[maybe_unused]] const std::filesystem::path& path) {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
#endif
}

// Whether the tests run as the administrator (who may give a file to another user).
inline bool is_administrator() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

#ifdef _WIN32
// One argument as the C runtime splits a command line again (backslashes before a quote doubled).
inline std::wstring quoted_argument(const std::string& arg) {
  const std::wstring w = std::filesystem::path(std::u8string(arg.begin(), arg.end())).wstring();  // from UTF-8
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : w) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}
#endif

// Runs another program as a second process (no shell), its output thrown away (its
// error output written to `errors` when given), and waits for it: its exit status, or -1
// when it did not start or did not exit.
inline int run_program(std::vector<std::string> args, const std::filesystem::path& errors = {}) {
#ifdef _WIN32
  std::wstring command;
  for (const std::string& a : args) command += (command.empty() ? L"" : L" ") + quoted_argument(a);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null =
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE error_file = errors.empty() ? null
                                     : CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = null;
  si.hStdError = error_file;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  if (error_file != null && error_file != INVALID_HANDLE_VALUE) CloseHandle(error_file);
  CloseHandle(null);
  if (!started) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL got = GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return got ? static_cast<int>(code) : -1;
#else
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.empty() ? "/dev/null" : errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}  // namespace cf::test
