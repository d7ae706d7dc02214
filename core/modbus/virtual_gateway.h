#pragma once
// The virtual gateway: a configuration's data areas served over Modbus TCP, its input
// items moving along slow ramps (or held at fixed values), and what clients write into
// its output area decoded per item.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/export/register_map.h"
#include "core/modbus/server.h"

namespace cf {

class VirtualGateway {
 public:
  // `fixed`: raw values by row of `map` that stay as given (an output row's is where it
  // starts). Each area is `area_bytes` long.
  VirtualGateway(std::unique_ptr<ModbusServer> server, RegisterMap map, std::size_t area_bytes,
                 std::map<std::size_t, std::uint64_t> fixed);

  int port() const { return server_->port(); }
  const RegisterMap& map() const { return map_; }

  // The input items `seconds` after the start: each ramps from its lowest to its highest
  // raw value once a minute, a little behind the item before it.
  void set_inputs(double seconds);

  // Answers clients for `wait`; the output rows whose value a client changed, in order.
  std::vector<std::size_t> serve_for(std::chrono::milliseconds wait);

  // The raw bits of a row as served now.
  std::uint64_t raw(std::size_t row) const;

 private:
  std::unique_ptr<ModbusServer> server_;
  RegisterMap map_;
  std::map<std::size_t, std::uint64_t> fixed_;
  std::vector<std::uint64_t> last_output_;  // by row: what was last reported
};

}  // namespace cf
