/*
 * Non-blocking IPv4 TCP over POSIX sockets. tcp_listen opens the listener, wait_ready tells which
 * sockets have something to do, tcp_accept takes a connection, and tcp_receive and tcp_send move
 * what they can at once. A call that would block or was interrupted counts as no progress, kept
 * apart from a closed or failed connection. No state is held between calls: the caller owns each
 * returned socket until it gives it to close_socket.
 */
#include "core/platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cf::platform {

namespace {

bool non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

std::optional<Socket> tcp_listen(const std::string& address, int port, int& bound_port, std::string& reason) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  // The int is judged, not the 16-bit value stored above, where 65616 has already become 80.
  // inet_pton takes dotted numbers only, so "localhost" is refused.
  if (port < 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
    reason = "not an IPv4 address and port: " + address + ":" + std::to_string(port);
    return std::nullopt;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd, 8) != 0 || !non_blocking(fd)) {
    reason = std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  // Port 0 lets the system choose at bind, so the real port has to be read back.
  socklen_t size = sizeof where;
  getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
  bound_port = ntohs(where.sin_port);
  return fd;
}

std::optional<Socket> tcp_accept(Socket listener) {
  const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// `room` must not be 0: recv then returns 0, which reads as Closed.
Received tcp_receive(Socket s, std::uint8_t* into, std::size_t room) {
  const ssize_t n = recv(static_cast<int>(s), into, room, 0);
  if (n > 0) return {Received::Kind::Bytes, static_cast<std::size_t>(n)};
  if (n == 0) return {Received::Kind::Closed, 0};
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {};
  return {Received::Kind::Failed, 0};
}

std::optional<std::size_t> tcp_send(Socket s, const std::uint8_t* bytes, std::size_t count) {
  // Without MSG_NOSIGNAL, sending to a peer that has gone raises SIGPIPE, which ends the program
  // by default. Fewer than `count` bytes may be taken; the caller sends the rest.
  const ssize_t n = send(static_cast<int>(s), bytes, count, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<std::size_t>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::size_t{0};
  return std::nullopt;
}

void close_socket(Socket s) { ::close(static_cast<int>(s)); }

int last_socket_error(int errno_now) { return errno_now; }

std::vector<SocketReady> wait_ready(const std::vector<SocketWatch>& sockets, std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  for (const SocketWatch& w : sockets)
    fds.push_back({static_cast<int>(w.socket), static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
  std::vector<SocketReady> ready(sockets.size());
  if (poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0) return ready;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    const short r = fds[i].revents;
    // Hang-ups and errors are reported unasked. They count as readable so that the next
    // tcp_receive finds out which it was.
    ready[i].readable = (r & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    ready[i].writable = (r & (POLLOUT | POLLERR | POLLHUP)) != 0;
  }
  return ready;
}

}  // namespace cf::platform
