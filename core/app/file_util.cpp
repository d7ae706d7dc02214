#include "app/file_util.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/text_util.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cf {

namespace fs = std::filesystem;

bool write_file_atomic(const fs::path& target, std::string_view bytes, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path temp = target;
  temp += ".tmp" + std::to_string(stamp % 1000000) + "_" + std::to_string(counter++);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      if (error) *error = "cannot create " + path_utf8(temp) + ": " + std::strerror(errno);
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + path_utf8(temp);
      out.close();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    if (error) *error = "cannot replace " + path_utf8(target) + ": " + ec.message();
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

bool read_file(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

ReadStatus read_whole_file(const fs::path& path, std::unique_ptr<char[]>& bytes, std::size_t& size) {
#ifndef _WIN32
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
  struct stat st {};
  ReadStatus status = ReadStatus::Failed;
  if (::fstat(fd, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      status = ReadStatus::Missing;
    } else {
      size = static_cast<std::size_t>(st.st_size);
      bytes = std::make_unique_for_overwrite<char[]>(size + 1);  // no zero fill: it is read over
      std::size_t done = 0;
      while (done < size) {
        const ssize_t n = ::read(fd, bytes.get() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      if (done == size) {
        bytes[size] = '\0';
        status = ReadStatus::Ok;
      }
    }
  }
  ::close(fd);
  return status;
#else
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return ReadStatus::Missing;
  std::string text;
  if (!read_file(path, text)) return ReadStatus::Failed;
  size = text.size();
  bytes = std::make_unique_for_overwrite<char[]>(size + 1);
  std::memcpy(bytes.get(), text.data(), size);
  bytes[size] = '\0';
  return ReadStatus::Ok;
#endif
}

XmlLoad load_xml_file(const fs::path& path, pugi::xml_document& doc) {
  XmlLoad r;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    r.status = XmlLoadStatus::Missing;
    return r;
  }
  std::string bytes;
  if (!read_file(path, bytes)) {
    r.status = XmlLoadStatus::Malformed;
    r.reason = "the file cannot be read";
    return r;
  }
  const pugi::xml_parse_result res = doc.load_buffer(
      bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single);
  if (!res) {
    r.status = XmlLoadStatus::Malformed;
    r.reason = std::string(res.description()) + " at offset " + std::to_string(res.offset);
    return r;
  }
  r.status = XmlLoadStatus::Ok;
  return r;
}

pugi::xml_node first_element(const pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

bool save_xml_file(const pugi::xml_document& doc, const fs::path& path, std::string* error) {
  std::ostringstream ss;
  doc.save(ss, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return write_file_atomic(path, ss.str(), error);
}

}  // namespace cf
