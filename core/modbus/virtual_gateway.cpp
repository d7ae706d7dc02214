/*
 * Keeps the two byte areas of a Modbus server in step with a register map. An update unpacks an
 * area into 16-bit registers, reads or writes item values there, and, after writing, packs the
 * registers back. The constructor sizes both areas and puts in the starting values; set_inputs
 * then rewrites the input side for a given moment, while serve_for lets clients write the output
 * side. Client changes are found by comparing output rows with last_output_, so that must be
 * filled before the first serve_for.
 */
#include "core/modbus/virtual_gateway.h"

#include <cmath>

#include "core/modbus/item_codec.h"

namespace cf {

namespace {

constexpr double kRampSeconds = 60;
constexpr double kStagger = 0.07;  // of a ramp, from one item to the next

}  // namespace

// last_output_ takes its size from the member map_, since the parameter is moved from by then;
// map_ must stay declared before it.
VirtualGateway::VirtualGateway(std::unique_ptr<ModbusServer> server, RegisterMap map, std::size_t area_bytes,
                               std::map<std::size_t, std::uint64_t> fixed)
    : server_(std::move(server)), map_(std::move(map)), fixed_(std::move(fixed)), last_output_(map_.rows.size()) {
  ModbusAreas& areas = server_->areas();
  areas.input.assign(area_bytes, 0);
  areas.output.assign(area_bytes, 0);
  areas.order = map_.order;
  areas.input_registers = map_.input_registers;
  std::vector<std::uint16_t> registers = area_registers(areas.output, map_.order);
  // The keys index map_.rows without a check, so they must be below its size.
  for (const auto& [row, raw] : fixed_)
    if (map_.rows[row].area == DataArea::Output) write_raw(map_.rows[row], raw, registers);
  put_area_registers(registers, map_.order, areas.output);
  for (std::size_t i = 0; i < map_.rows.size(); ++i)
    if (map_.rows[i].area == DataArea::Output) last_output_[i] = read_raw(map_.rows[i], registers).value_or(0);
  set_inputs(0);
}

void VirtualGateway::set_inputs(double seconds) {
  ModbusAreas& areas = server_->areas();
  std::vector<std::uint16_t> registers = area_registers(areas.input, map_.order);
  for (std::size_t i = 0; i < map_.rows.size(); ++i) {
    const RegisterRow& row = map_.rows[i];
    if (row.area != DataArea::Input) continue;
    const auto fixed = fixed_.find(i);
    const double phase = seconds / kRampSeconds + static_cast<double>(i) * kStagger;
    // Dropping the whole part makes the ramp start over: row 3 is at 30/60 + 3 * 0.07 = 0.71 after
    // 30 s, and at 1.21, so 0.21, after 60 s.
    const auto value = fixed != fixed_.end() ? std::optional(fixed->second) : ramp_raw(row, phase - std::floor(phase));
    if (value) write_raw(row, *value, registers);
  }
  put_area_registers(registers, map_.order, areas.input);
}

std::vector<std::size_t> VirtualGateway::serve_for(std::chrono::milliseconds wait) {
  std::vector<std::size_t> written;
  server_->serve_for(wait, &written);
  std::vector<std::size_t> changed;
  if (written.empty()) return changed;
  const std::vector<std::uint16_t> registers = area_registers(server_->areas().output, map_.order);
  for (std::size_t i = 0; i < map_.rows.size(); ++i) {
    if (map_.rows[i].area != DataArea::Output) continue;
    const std::uint64_t now = read_raw(map_.rows[i], registers).value_or(0);
    // Values are compared, not writes: a client that writes the value already there is not
    // reported.
    if (now != last_output_[i]) changed.push_back(i);
    last_output_[i] = now;
  }
  return changed;
}

std::uint64_t VirtualGateway::raw(std::size_t row) const {
  const RegisterRow& r = map_.rows[row];
  const ModbusAreas& areas = server_->areas();
  const std::vector<std::uint16_t> registers =
      area_registers(r.area == DataArea::Input ? areas.input : areas.output, map_.order);
  return read_raw(r, registers).value_or(0);
}

}  // namespace cf
