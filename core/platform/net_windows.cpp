/*
 * Runs non-blocking IPv4 TCP sockets through Winsock. tcp_listen starts Winsock on its first call,
 * so it has to come before the other calls, which take it as started. Connections then go from
 * tcp_accept through wait_ready to tcp_receive and tcp_send, and end in close_socket. Failures are
 * read from WSAGetLastError; last_socket_error turns the common ones into errno values for callers
 * that know only those.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>

#include "core/platform/net.h"
#include "core/platform/windows_error.h"

namespace cf::platform {

namespace {

// Winsock is started once for the program's lifetime.
bool winsock_ready() {
  // The static is initialised once even when threads race here. A failed start is remembered too
  // and not tried again.
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

std::string last_error_text() { return windows_error_text(static_cast<unsigned long>(WSAGetLastError())); }

bool non_blocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

}  // namespace

std::optional<Socket> tcp_listen(const std::string& address, int port, int& bound_port, std::string& reason) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<u_short>(port));
  // This comes before the address check because inet_pton is itself a Winsock function.
  if (!winsock_ready()) {
    reason = "Winsock cannot be started";
    return std::nullopt;
  }
  if (port < 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
    reason = "not an IPv4 address and port: " + address + ":" + std::to_string(port);
    return std::nullopt;
  }
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    reason = last_error_text();
    return std::nullopt;
  }
  // Never share the port with another program (Windows' SO_REUSEADDR would).
  const BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  if (bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(s, 8) != 0 || !non_blocking(s)) {
    // The text is taken before closesocket, which may set a last error of its own.
    reason = last_error_text();
    closesocket(s);
    return std::nullopt;
  }
  int size = sizeof where;
  // Gives the port really bound: with `port` 0 the system has just chosen one.
  getsockname(s, reinterpret_cast<sockaddr*>(&where), &size);
  bound_port = ntohs(where.sin_port);
  return static_cast<Socket>(s);
}

std::optional<Socket> tcp_accept(Socket listener) {
  const SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return std::nullopt;
  // accept has no flag for this, so it is a second step. A socket that stays blocking could stall
  // the caller's loop, so it is closed instead of handed out.
  if (!non_blocking(s)) {
    closesocket(s);
    return std::nullopt;
  }
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<Socket>(s);
}

Received tcp_receive(Socket s, std::uint8_t* into, std::size_t room) {
  const int n = recv(static_cast<SOCKET>(s), reinterpret_cast<char*>(into), static_cast<int>(room), 0);
  if (n > 0) return {Received::Kind::Bytes, static_cast<std::size_t>(n)};
  if (n == 0) return {Received::Kind::Closed, 0};
  if (WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEINTR) return {};
  return {Received::Kind::Failed, 0};
}

std::optional<std::size_t> tcp_send(Socket s, const std::uint8_t* bytes, std::size_t count) {
  const int n = send(static_cast<SOCKET>(s), reinterpret_cast<const char*>(bytes), static_cast<int>(count), 0);
  if (n >= 0) return static_cast<std::size_t>(n);
  if (WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEINTR) return std::size_t{0};
  return std::nullopt;
}

void close_socket(Socket s) { closesocket(static_cast<SOCKET>(s)); }

// Winsock keeps its own last error; errno holds only what the C library set.
int last_socket_error(int errno_now) {
  // A nonzero errno_now wins, so Winsock's error is seen only if errno was 0. For example, 0 with
  // WSAECONNABORTED gives ECONNRESET; an error not listed gives 0.
  if (errno_now != 0) return errno_now;
  switch (WSAGetLastError()) {
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAETIMEDOUT:
    case WSAEWOULDBLOCK:
      return ETIMEDOUT;
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return ECONNRESET;
    default:
      return 0;
  }
}

std::vector<SocketReady> wait_ready(const std::vector<SocketWatch>& sockets, std::chrono::milliseconds timeout) {
  std::vector<WSAPOLLFD> fds;
  for (const SocketWatch& w : sockets)
    fds.push_back(
        {static_cast<SOCKET>(w.socket), static_cast<SHORT>((w.read ? POLLRDNORM : 0) | (w.write ? POLLWRNORM : 0)), 0});
  std::vector<SocketReady> ready(sockets.size());
  // A timeout and a failed poll look the same to the caller: one entry per socket, none of them
  // ready.
  if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), static_cast<INT>(timeout.count())) <= 0) return ready;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    const SHORT r = fds[i].revents;
    // Entry i belongs to sockets[i]. A socket watched only for writing can still come back
    // readable, since hang-ups and errors are reported unasked.
    ready[i].readable = (r & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0;
    ready[i].writable = (r & (POLLWRNORM | POLLERR | POLLHUP)) != 0;
  }
  return ready;
}

}  // namespace cf::platform
