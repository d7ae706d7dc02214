#pragma once
// TCP for the virtual gateway: a listening socket, its connections, and waiting for the
// ones with data. Every socket is non-blocking; nothing here knows about Modbus.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cf::platform {

using Socket = std::intptr_t;

// Listens on `address` (an IPv4 address) and `port` (0: a free one, told in `bound_port`).
// Nothing, with the reason, when the address or port cannot be taken.
std::optional<Socket> tcp_listen(const std::string& address, int port, int& bound_port, std::string& reason);

// A waiting connection, non-blocking and without Nagle's delay (an answer goes out at
// once, not after the client's next request), or nothing.
std::optional<Socket> tcp_accept(Socket listener);

// What a receive gave: bytes, the peer closed, nothing yet, or an error.
struct Received {
  enum class Kind { Bytes, Closed, Nothing, Failed } kind = Kind::Nothing;
  std::size_t count = 0;
};
Received tcp_receive(Socket s, std::uint8_t* into, std::size_t room);

// Sends what the socket takes now: how many bytes (0 when it takes none yet), or nothing
// when the connection failed.
std::optional<std::size_t> tcp_send(Socket s, const std::uint8_t* bytes, std::size_t count);

void close_socket(Socket s);

// The last socket failure as errno names it (ECONNREFUSED, ETIMEDOUT, ECONNRESET...), for
// a library that leaves it where the system put it; `errno_now` is errno after the call.
int last_socket_error(int errno_now);

// Waits up to `timeout` until one of the sockets can do what it is watched for: be read
// (or is closed), or take bytes to send. Returns, in the same order, what each can.
struct SocketWatch {
  Socket socket;
  bool read = true;
  bool write = false;
};
struct SocketReady {
  bool readable = false;  // also: closed or failed, which the next receive tells
  bool writable = false;
};
std::vector<SocketReady> wait_ready(const std::vector<SocketWatch>& sockets, std::chrono::milliseconds timeout);

}  // namespace cf::platform
