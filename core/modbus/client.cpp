/*
 * Talks to one Modbus TCP server through libmodbus and turns whatever goes wrong into a
 * ModbusFailure. Requests connect by themselves when no connection is open, so a caller may start
 * with a read or a write. A libmodbus call that fails leads to failed(), which works from errno
 * and so must run straight after it. The libmodbus context is made once and outlives close(), and
 * connected_ tells whether it has an open socket. plan_reads and exception_name stand apart from
 * any connection.
 */
#include "core/modbus/client.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>

#include "core/platform/net.h"

namespace cf {

namespace {

constexpr int kMaxRegisters = 125;

modbus_t* ctx(void* p) { return static_cast<modbus_t*>(p); }

// What failed: libmodbus's own codes in errno, else the system's last socket failure.
int last_error() {
  // Kept at once, since a later call may overwrite errno. libmodbus numbers its own codes from
  // MODBUS_ENOBASE upwards, clear of the system's.
  const int e = errno;
  return e > MODBUS_ENOBASE ? e : platform::last_socket_error(e);
}

}  // namespace

// Greedy over the sorted, distinct numbers: a read grows while the next number is less than 125
// past its first. For 130, 5, 129, 10 the order is 5, 10, 129, 130; 129 - 5 = 124 still fits and
// 130 - 5 = 125 does not, giving 125 registers from 5 and 1 from 130. Gaps inside a read are
// fetched too.
std::vector<RegisterRead> plan_reads(std::vector<std::int64_t> needed, bool input_registers) {
  std::sort(needed.begin(), needed.end());
  needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
  std::vector<RegisterRead> reads;
  for (std::size_t i = 0; i < needed.size();) {
    const std::int64_t first = needed[i];
    std::size_t j = i;
    while (j + 1 < needed.size() && needed[j + 1] - first < kMaxRegisters) ++j;
    reads.push_back({input_registers, static_cast<int>(first), static_cast<int>(needed[j] - first + 1)});
    i = j + 1;
  }
  return reads;
}

std::string exception_name(int code) {
  switch (code) {
    case MODBUS_EXCEPTION_ILLEGAL_FUNCTION:
      return "illegal function";
    case MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS:
      return "illegal data address";
    case MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE:
      return "illegal data value";
    case MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE:
      return "server device failure";
    case MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY:
      return "server device busy";
    default:
      return "exception " + std::to_string(code);
  }
}

ModbusClient::ModbusClient(std::string address, int port, std::chrono::milliseconds timeout)
    : address_(std::move(address)), port_(port), timeout_(timeout) {}

ModbusClient::~ModbusClient() {
  close();
  if (context_) modbus_free(ctx(context_));
}

std::optional<ModbusFailure> ModbusClient::failed() {
  const int e = last_error();
  ModbusFailure f;
  // An exception is a complete answer, so the connection stays open. Code 2 arrives as
  // MODBUS_ENOBASE + 2; libmodbus's codes above this range end as Other, with its own text.
  if (e > MODBUS_ENOBASE &&
      e <= MODBUS_ENOBASE + MODBUS_EXCEPTION_GATEWAY_TARGET) {  // an exception the gateway answered
    f.kind = ModbusFailure::Kind::Exception;
    f.exception = e - MODBUS_ENOBASE;
    return f;
  }
  // Windows' libmodbus waits for a refused connection as for a silent one, and says nothing (0).
  if (e == ECONNREFUSED)
    f.kind = ModbusFailure::Kind::Refused;
  else if (e == ETIMEDOUT || e == EAGAIN || e == EINPROGRESS || e == 0)
    f.kind = ModbusFailure::Kind::TimedOut;
  else if (e == ECONNRESET || e == EPIPE || e == EBADF)
    f.kind = ModbusFailure::Kind::Closed;
  else
    f.detail = modbus_strerror(e);
  close();  // the stream may be out of step: the next request starts afresh
  return f;
}

// Drops an open connection first, so calling it again reconnects.
std::optional<ModbusFailure> ModbusClient::connect() {
  close();
  if (!context_) {
    context_ = modbus_new_tcp(address_.c_str(), port_);
    if (!context_) return ModbusFailure{ModbusFailure::Kind::BadAddress, 0, {}};
  }
  // libmodbus takes seconds and microseconds: 1500 ms becomes 1 and 500000.
  const auto ms = timeout_.count();
  modbus_set_response_timeout(ctx(context_), static_cast<std::uint32_t>(ms / 1000),
                              static_cast<std::uint32_t>(ms % 1000) * 1000);
  modbus_set_byte_timeout(ctx(context_), static_cast<std::uint32_t>(ms / 1000),
                          static_cast<std::uint32_t>(ms % 1000) * 1000);
  if (modbus_connect(ctx(context_)) != 0) return failed();
  connected_ = true;
  return std::nullopt;
}

void ModbusClient::close() {
  if (context_ && connected_) modbus_close(ctx(context_));
  connected_ = false;
}

std::optional<ModbusFailure> ModbusClient::read(const RegisterRead& r, std::span<std::uint16_t> into) {
  if (!connected_)
    if (auto f = connect()) return f;
  // A negative count becomes a huge size in the cast and is turned away here as well. The
  // connection is left as it is.
  if (into.size() < static_cast<std::size_t>(r.count)) return ModbusFailure{ModbusFailure::Kind::Other, 0, "no room"};
  // libmodbus fills `into` only from a whole, checked answer.
  const int n = r.input_registers ? modbus_read_input_registers(ctx(context_), r.first, r.count, into.data())
                                  : modbus_read_registers(ctx(context_), r.first, r.count, into.data());
  if (n != r.count) return failed();
  return std::nullopt;
}

std::optional<ModbusFailure> ModbusClient::write_registers(int first, std::span<const std::uint16_t> values) {
  if (!connected_)
    if (auto f = connect()) return f;
  const int count = static_cast<int>(values.size());
  // libmodbus returns the number of registers written, or -1, so any other result is a failure.
  if (modbus_write_registers(ctx(context_), first, count, values.data()) != count) return failed();
  return std::nullopt;
}

std::optional<ModbusFailure> ModbusClient::write_coil(int bit, bool on) {
  if (!connected_)
    if (auto f = connect()) return f;
  if (modbus_write_bit(ctx(context_), bit, on ? 1 : 0) != 1) return failed();
  return std::nullopt;
}

}  // namespace cf
