/*
 * Reads and writes whole files, with XML loading and saving built on top. Saving serialises the
 * document in memory, writes the bytes to a temporary beside the target and renames that over it.
 * Loading reads the file into one buffer and parses it, and the LoadStatus keeps a missing file
 * apart from one that is unreadable or badly formed.
 */
#include "app/file_util.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "app/text_util.h"
#include "lang/text_ids.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cf {

namespace fs = std::filesystem;

std::optional<Message> write_file_atomic(const fs::path& target, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path temp = target;
  // With stamp 1234567890 and counter 0, a.xml is first written as a.xml.tmp567890_0. The counter
  // separates calls in this process that get the same stamp.
  temp += ".tmp" + std::to_string(stamp % 1000000) + "_" + std::to_string(counter++);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return write_failed_message(target, "cannot create " + path_utf8(temp) + ": " + std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings errors from buffered writes, such as a full disk, into the stream state
    // before it is tested.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return write_failed_message(target, "cannot write " + path_utf8(temp));
    }
  }
  std::error_code ec;
  // The stream was closed at the end of the block above, as Windows may refuse to rename an open
  // file. Sharing the target's folder lets the rename replace it in one step.
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return write_failed_message(target, "cannot replace " + path_utf8(target) + ": " + ec.message());
  }
  return std::nullopt;
}

Message write_failed_message(const fs::path& file, const std::string& reason) {
  return error_message(ui::kFileNotWritten, {path_utf8(file), reason});
}

LoadStatus read_whole_file(const fs::path& path, std::unique_ptr<char[]>& bytes, std::size_t& size) {
  const auto unreadable = [&] { return LoadStatus::malformed_file(path, "the file cannot be read"); };
#ifndef _WIN32
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist and counts
  // as missing.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? LoadStatus::missing_file(path) : unreadable();
  struct stat st {};
  // This result stands for whatever opens but is not a regular file, such as a folder.
  LoadStatus status = LoadStatus::missing_file(path);
  if (::fstat(fd, &st) != 0) {
    status = unreadable();
  } else if (S_ISREG(st.st_mode)) {
    size = static_cast<std::size_t>(st.st_size);
    bytes = std::make_unique_for_overwrite<char[]>(size + 1);  // no zero fill: it is read over
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd, bytes.get() + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 here means the file shrank after fstat; done stays below size and the file is
      // reported unreadable, not passed on truncated. An empty file skips the loop and succeeds.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done == size) {
      bytes[size] = '\0';
      status = LoadStatus::success(path);
    } else {
      status = unreadable();
    }
  }
  ::close(fd);
  return status;
#else
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return LoadStatus::missing_file(path);
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return unreadable();
  size = text.size();
  bytes = std::make_unique_for_overwrite<char[]>(size + 1);
  std::memcpy(bytes.get(), text.data(), size);
  bytes[size] = '\0';
  return LoadStatus::success(path);
#endif
}

LoadStatus load_xml_file(const fs::path& path, pugi::xml_document& doc) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  LoadStatus status = read_whole_file(path, bytes, size);
  if (!status) return status;
  // load_buffer parses its own copy, so the buffer may be freed on return. An empty file fails
  // here because it has no root element.
  const pugi::xml_parse_result res =
      doc.load_buffer(bytes.get(), size, pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single);
  if (!res) return LoadStatus::malformed_file(path, res.description(), res.offset);
  return status;
}

pugi::xml_node first_element(const pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

std::optional<Message> save_xml_file(const pugi::xml_document& doc, const fs::path& path) {
  std::ostringstream ss;
  doc.save(ss, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return write_file_atomic(path, ss.str());
}

}  // namespace cf
