// The ICMP echo on Linux: an unprivileged datagram socket where
// net.ipv4.ping_group_range admits the user, a raw socket otherwise.
#if !defined(__linux__)
#error "ICMP echo: this system has no implementation yet; add its own file beside this one"
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/platform/icmp_echo.h"

namespace cf {

namespace {

// Room for one received packet, which on a raw socket includes the IP header.
constexpr std::size_t kPacketSize = 1024;

// Owns the descriptor and closes it on every way out of icmp_echo; a copy would close it twice.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The Internet checksum: 16-bit big-endian words are added, carries folded back in, and the result
// inverted. The checksum field must be zero in `data`. Words 0x0800, 0, 1 and 2 sum to 0x0803 and
// give 0xF7FC.
std::uint16_t checksum(const unsigned char* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  // An odd last byte counts as the high half of a word whose low half is 0.
  if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

EchoOutcome failure(EchoError e, int err) { return {e, 0, std::strerror(err)}; }

// Request identifiers differ between the pings of one process; the datagram socket
// puts its own.
std::uint16_t next_identifier() {
  // The counter is atomic so that pings from several threads draw different values; the sum wraps
  // at 16 bits.
  static std::atomic<std::uint16_t> counter{0};
  return static_cast<std::uint16_t>(static_cast<unsigned>(getpid()) * 31u + counter++);
}

}  // namespace

EchoOutcome icmp_echo(const std::string& host, const std::string& payload, std::uint16_t sequence,
                      std::chrono::milliseconds timeout) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // inet_pton takes only numeric addresses; a host name ends here without a lookup.
  if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) return {EchoError::BadAddress, 0, "not an IPv4 address"};

  bool raw = false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    // Saved now, because the second socket call may overwrite errno and the message below gives
    // both reasons.
    const int dgram_error = errno;
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
      const int raw_error = errno;
      if (raw_error == EPERM || raw_error == EACCES)
        return {EchoError::NotPermitted, 0,
                std::string("datagram socket: ") + std::strerror(dgram_error) +
                    "; raw socket: " + std::strerror(raw_error)};
      return failure(EchoError::Failed, raw_error);
    }
    // From here on this decides whether replies begin with an IP header and whether the identifier
    // can be compared.
    raw = true;
  }
  Socket sock(fd);

  const std::uint16_t identifier = next_identifier();
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.code = 0;
  header.un.echo.id = htons(identifier);
  header.un.echo.sequence = htons(sequence);
  std::vector<unsigned char> request(sizeof header);
  std::memcpy(request.data(), &header, sizeof header);
  request.insert(request.end(), payload.begin(), payload.end());
  // The sum is taken while the checksum field is still 0, then the header is copied over the
  // request again with it filled in.
  header.checksum = htons(checksum(request.data(), request.size()));
  std::memcpy(request.data(), &header, sizeof header);

  if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    const int error = errno;
    // No route from this PC: not a wrong address, a network to check.
    return failure(error == ENETUNREACH || error == EHOSTUNREACH ? EchoError::Unreachable : EchoError::Failed, error);
  }

  // One fixed deadline for the whole wait: foreign packets and interrupted calls go round the loop
  // again without extending it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<unsigned char, kPacketSize> reply{};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};  // no answer in time
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return failure(EchoError::Failed, errno);
    }
    if (ready == 0) return {};
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    const ssize_t got = recvfrom(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_size);
    if (got < 0) {
      // Readiness does not promise a packet at the read, so an empty read goes back to waiting for
      // the time left.
      if (errno == EINTR || errno == EAGAIN) continue;
      return failure(EchoError::Failed, errno);
    }
    // A raw socket sees the IP header and every ICMP message of the host (our own
    // request too, on loopback); keep only the reply to this request from that host.
    std::size_t offset = 0;
    if (raw) {
      if (got < static_cast<ssize_t>(sizeof(iphdr))) continue;
      // The low four bits give the length in 32-bit words: 5 means 20 bytes.
      offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4;  // the IP header's length
    }
    // Must come before the copy below, which reads a whole ICMP header at `offset`.
    if (static_cast<std::size_t>(got) < offset + sizeof(icmphdr)) continue;
    if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
    icmphdr answer{};
    std::memcpy(&answer, reply.data() + offset, sizeof answer);
    // The type drops our own request seen on loopback, the sequence a late reply to another one.
    if (answer.type != ICMP_ECHOREPLY || ntohs(answer.un.echo.sequence) != sequence) continue;
    // On a datagram socket the system has replaced the identifier, so comparing it there would
    // reject the true reply.
    if (raw && ntohs(answer.un.echo.id) != identifier) continue;
    return {EchoError::None, static_cast<std::size_t>(got), {}};
  }
}

}  // namespace cf
