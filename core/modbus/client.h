#pragma once
// The live view's side of Modbus TCP: a connection to a gateway (real or virtual) that
// reads and writes its data areas, every request bounded by a time-out. libmodbus
// encodes the frames; what went wrong comes back as a kind the caller can put in words.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/export/register_map.h"

namespace cf {

struct ModbusFailure {
  enum class Kind { BadAddress, Refused, TimedOut, Exception, Closed, Other } kind = Kind::Other;
  int exception = 0;   // the Modbus exception code, for Exception
  std::string detail;  // the system's words, for Other
};

// One read of `count` registers from `first`: input registers or holding registers.
struct RegisterRead {
  bool input_registers = true;
  int first = 0, count = 0;
  bool operator==(const RegisterRead&) const = default;
};

// The fewest reads of at most 125 registers that cover `needed` (register numbers, any
// order); each read starts at a needed register and ends at one, so none reaches past
// the items.
std::vector<RegisterRead> plan_reads(std::vector<std::int64_t> needed, bool input_registers);

// "illegal data address" and the like, for exception `code`.
std::string exception_name(int code);

class ModbusClient {
 public:
  ModbusClient(std::string address, int port, std::chrono::milliseconds timeout);
  ~ModbusClient();
  ModbusClient(const ModbusClient&) = delete;
  ModbusClient& operator=(const ModbusClient&) = delete;

  const std::string& address() const { return address_; }
  int port() const { return port_; }
  std::chrono::milliseconds timeout() const { return timeout_; }

  std::optional<ModbusFailure> connect();
  void close();
  // Into `into` (count registers); a failure leaves it as it was.
  std::optional<ModbusFailure> read(const RegisterRead& r, std::span<std::uint16_t> into);
  std::optional<ModbusFailure> write_registers(int first, std::span<const std::uint16_t> values);
  std::optional<ModbusFailure> write_coil(int bit, bool on);

 private:
  std::optional<ModbusFailure> failed();  // from errno; closes the connection unless an exception
  std::string address_;
  int port_;
  std::chrono::milliseconds timeout_;
  void* context_ = nullptr;  // modbus_t
  bool connected_ = false;
};

}  // namespace cf
