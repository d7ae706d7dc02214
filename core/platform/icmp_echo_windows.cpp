// The ICMP echo on Windows: the system's echo service, which needs no privilege.
// The order matters: the socket headers before windows.h, the ICMP ones after it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <vector>

#include "core/platform/icmp_echo.h"

namespace cf {

EchoOutcome icmp_echo(const std::string& host, const std::string& payload, std::uint16_t /*sequence*/,
                      std::chrono::milliseconds timeout) {
  IN_ADDR to{};
  if (InetPtonA(AF_INET, host.c_str(), &to) != 1) return {EchoError::BadAddress, 0, "not an IPv4 address"};
  const HANDLE service = IcmpCreateFile();
  if (service == INVALID_HANDLE_VALUE) return {EchoError::Failed, 0, "the ICMP service cannot be opened"};
  std::vector<unsigned char> reply(sizeof(ICMP_ECHO_REPLY) + payload.size() + 8 + 64);
  const DWORD answers =
      IcmpSendEcho2(service, nullptr, nullptr, nullptr, to.S_un.S_addr, const_cast<char*>(payload.data()),
                    static_cast<WORD>(payload.size()), nullptr, reply.data(), static_cast<DWORD>(reply.size()),
                    static_cast<DWORD>(timeout.count()));
  const DWORD error = answers ? 0 : GetLastError();
  IcmpCloseHandle(service);
  if (answers) {
    const auto* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
    if (r->Status == IP_SUCCESS) return {EchoError::None, static_cast<std::size_t>(r->DataSize) + 8, {}};
    if (r->Status == IP_DEST_NET_UNREACHABLE || r->Status == IP_DEST_HOST_UNREACHABLE)
      return {EchoError::Unreachable, 0, "no route to the address"};
    return {};
  }
  if (error == IP_REQ_TIMED_OUT) return {};  // no answer in time
  if (error == IP_DEST_NET_UNREACHABLE || error == IP_DEST_HOST_UNREACHABLE)
    return {EchoError::Unreachable, 0, "no route to the address"};
  return {EchoError::Failed, 0, "the echo request failed (" + std::to_string(error) + ")"};
}

}  // namespace cf
