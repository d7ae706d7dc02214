#pragma once
// The virtual gateway (`serve`), the live view (`monitor`, the Live data window) and
// `write`: a configuration's items as the gateway serves them over Modbus TCP, read
// from the register map's one rule, so that the map, the server and the view agree.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app/app_paths.h"
#include "core/base/message.h"
#include "core/export/register_map.h"
#include "core/modbus/client.h"

namespace cf {

struct LiveConfiguration {
  std::string name;  // the configuration's folder name
  RegisterMap map;   // every item that reaches the image, both areas
  std::string ip;    // what the images give the gateway
  int modbus_port = 502;
  std::size_t area_bytes = 0;  // of each data area
};

// The items of a configuration as the images carry them (read mode from ParGen.xml),
// read under its lock.
std::optional<Message> read_live_configuration(const AppPaths& paths, const std::filesystem::path& configuration,
                                               ByteOrder order, std::chrono::milliseconds wait, LiveConfiguration& out);

// The virtual gateway serves what `build` wrote: refused ("build first") when bin/ is
// missing or building now would give other bytes.
std::optional<Message> built_images_refusal(const AppPaths& paths, const std::filesystem::path& configuration,
                                            std::chrono::milliseconds wait);

// An item of a port's side named as `pd` names it (ID, ID:SUBINDEX, #ROW of the
// process data), or by its variable index, event code or "Pin 2" / "Pin 4".
std::optional<Message> find_live_item(const LiveConfiguration& live, int port, DataArea area, const std::string& item,
                                      std::size_t& row);

// "in" or "out": how commands, lines and tables name an area.
const char* live_side_text(DataArea area);
// "ID", "ID:SUBINDEX", "Pin 2": how lines and tables name an item.
std::string live_item_name(const RegisterRow& row);
// The engineering value of raw bits in words: "12.5 bar", "1", or "-" for no number.
std::string live_value_text(const RegisterRow& row, std::uint64_t raw);
// A typed engineering value as the item's raw bits: refused outside its type and the
// description's range, or for an item that holds no number.
std::optional<Message> live_raw_for(const RegisterRow& row, int port, const std::string& value, std::uint64_t& raw);

// `--value PORT:SIDE:ITEM=VALUE` of serve.
struct FixedValue {
  std::size_t row = 0;
  std::uint64_t raw = 0;
};
std::optional<Message> parse_fixed_value(const LiveConfiguration& live, const std::string& text, FixedValue& out);

// A failed exchange in a sentence: the address, what happened, what to check.
Message modbus_failure_message(const ModbusFailure& f, const std::string& address, int port,
                               std::chrono::milliseconds timeout);

// Every item's raw bits read in the fewest requests; an item the gateway cannot give
// back (the output area in read mode off) stays empty.
struct LiveValues {
  std::vector<std::optional<std::uint64_t>> raw;  // by row of the map
  std::size_t requests = 0;                       // per refresh
};
std::vector<RegisterRead> live_reads(const LiveConfiguration& live);
std::optional<Message> read_live_values(ModbusClient& client, const LiveConfiguration& live, LiveValues& out);

// What `write` sends for an output item: a coil, or its registers (read first and changed
// in the item's bits only, unless the item fills them or cannot share them).
struct LiveWrite {
  std::size_t row = 0;
  std::uint64_t raw = 0;
  bool read_first = false;
  Message how;  // the requests, for the confirmation
};
std::optional<Message> plan_live_write(const LiveConfiguration& live, int port, const std::string& item,
                                       const std::string& value, LiveWrite& out);
std::optional<Message> write_live_item(ModbusClient& client, const LiveConfiguration& live, const LiveWrite& w);

}  // namespace cf
