/*
 * Turns a configuration into a register map and moves item values between that map and a Modbus
 * TCP gateway. read_live_configuration fills the LiveConfiguration that the lookup, read and write
 * functions work on; items then travel as row indexes, which hold only for the map they were found
 * in. A refresh goes from live_reads through the client into one register array per area and comes
 * out as raw bits by row. A write has two steps: plan_live_write finds the row, checks the value
 * and settles how to send it, then write_live_item carries the plan out. Typed values for writes
 * and for fixed values both pass through live_raw_for, so the same limits apply to both.
 */
#include "core/actions/live_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/actions/channel_edit.h"
#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/channels/data_map.h"
#include "core/channels/field_limits.h"
#include "core/comm/comm_params.h"
#include "core/image/image_build.h"
#include "core/iodd/units.h"
#include "core/modbus/item_codec.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Whole numbers exactly, others to the seven digits a float carries.
std::string number_text(double v) {
  char text[64];
  // Below 1e15 a double holds whole numbers exactly, so 1234567890 prints in full where "%.7g"
  // would give 1.234568e+09. Infinity and NaN fail this test and take the other branch.
  if (std::abs(v) < 1e15 && v == std::floor(v))
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.7g", v);
  return text;
}

std::string with_unit(const RegisterRow& row, double v) {
  return row.unit.empty() ? number_text(v) : number_text(v) + " " + row.unit;
}

// A bound as it is: the shortest text that reads back as the same number, never rounded.
std::string exact_with_unit(const RegisterRow& row, double v) {
  char text[64];
  // to_chars writes no terminating zero, so the string is built from the two pointers.
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  const std::string number(text, end);
  return row.unit.empty() ? number : number + " " + row.unit;
}

}  // namespace

std::optional<Message> read_live_configuration(const AppPaths& paths, const fs::path& configuration, ByteOrder order,
                                               std::chrono::milliseconds wait, LiveConfiguration& out) {
  std::unique_ptr<ChannelSet> set;
  if (auto refusal = read_channels(paths, configuration, wait, set)) return refusal;
  const ParGenFile par_gen = read_par_gen(AppPaths::par_gen_file(configuration));
  // The read mode and the network both come from this file, so a malformed one ends the call.
  // `out` is filled only below this point and stays as passed in on a refusal.
  if (par_gen.status.is_malformed()) return malformed_file_message(par_gen.status);
  out.name = path_utf8(configuration.filename());
  out.map =
      build_register_map(*set, build_data_map(*set), read_unit_symbols(paths.iolink_stadef() / kUnitDefinitionsFile),
                         order, reads_input_registers(par_gen));
  const InitialNetwork network = network_in_images(par_gen);
  out.ip = network.ip;
  out.modbus_port = static_cast<int>(network.port);
  // kLastDataByte is an offset counted from 0, so the size is one more: a last byte of 9 would
  // mean 10 bytes.
  out.area_bytes = static_cast<std::size_t>(kLastDataByte) + 1;
  return std::nullopt;
}

std::optional<Message> built_images_refusal(const AppPaths& paths, const fs::path& configuration,
                                            std::chrono::milliseconds wait) {
  // Held until the function returns, so that the bank files and the sources built from them are
  // compared in one state, with no other holder of the lock writing in between.
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) return busy;
  const std::string name = path_utf8(configuration.filename());
  const auto bank1 = file_bytes(configuration / "bin" / "bank1.bin");
  const auto bank2 = file_bytes(configuration / "bin" / "bank2.bin");
  // One bank without the other counts as not built.
  if (!bank1 || !bank2) return error_message(ui::kServeNotBuilt, {name, name});
  Images images;
  if (auto refusal = build_images(paths, configuration, images)) return refusal;
  const auto same = [](const std::string& file, const std::vector<std::uint8_t>& built) {
    // Given both ends, std::equal also compares the lengths, so a file cut short differs. The cast
    // matters where char is signed: byte 0xFF would otherwise compare as -1 against 255.
    return std::equal(file.begin(), file.end(), built.begin(), built.end(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  if (!same(*bank1, images.bank1) || !same(*bank2, images.bank2))
    return error_message(ui::kServeBuildDiffers, {name, name});
  return std::nullopt;
}

std::optional<Message> find_live_item(const LiveConfiguration& live, int port, DataArea area, const std::string& item,
                                      std::size_t& row) {
  const std::vector<RegisterRow>& rows = live.map.rows;
  const ItemRef ref = item_ref(item);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RegisterRow& r = rows[i];
    if (r.channel != port || r.area != area) continue;
    // A nonzero ref.row looks only at process data rows. Otherwise the whole text is tried as an
    // ID first, then its split parts; with no subindex given, each row of that ID matches, so
    // "ABC" finds both ABC:1 and ABC:2 while "ABC:2" finds one.
    const bool named = ref.row != 0
                           ? r.kind == MapItemKind::ProcessData && static_cast<int>(r.list_row) == ref.row
                           : r.id == item || (r.id == ref.id && (ref.subindex.empty() || r.subindex == ref.subindex));
    if (named) found.push_back(i);
  }
  if (found.empty()) return error_message(ui::kLiveNoSuchItem, {std::int64_t{port}, live_side_text(area), item});
  if (found.size() > 1) {
    std::string names;
    for (const std::size_t i : found) names += (names.empty() ? "" : ", ") + live_item_name(rows[i]);
    return error_message(ui::kLiveItemAmbiguous, {item, std::int64_t{port}, live_side_text(area), names});
  }
  // Written only for a single match; after a refusal the caller's `row` is unchanged.
  row = found.front();
  return std::nullopt;
}

// parse_fixed_value compares against these same two words, so a change here must be made there
// too.
const char* live_side_text(DataArea area) { return area == DataArea::Input ? "in" : "out"; }

std::string live_item_name(const RegisterRow& row) {
  return row.subindex.empty() ? row.id : row.id + ":" + row.subindex;
}

std::string live_value_text(const RegisterRow& row, std::uint64_t raw) {
  const auto v = engineering_value(row, raw);
  return v ? with_unit(row, *v) : "-";
}

std::optional<Message> live_raw_for(const RegisterRow& row, int port, const std::string& value, std::uint64_t& raw) {
  const auto limits = raw_limits(row);
  if (!limits) return error_message(ui::kLiveNoNumber, {live_item_name(row), std::int64_t{port}, row.data_type});
  // The range in engineering units, as the user types the value.
  const double low = scaled(row, limits->low), high = scaled(row, limits->high);
  // One refusal serves text that is no number, a value that does not convert and one beyond the
  // limits. A negative scale swaps the ends (raw 0 to 100 at -0.1 gives 0 and -10), so min and max
  // put them in order for the message.
  const auto outside = [&] {
    return error_message(ui::kLiveValueOutside,
                         {live_item_name(row), std::int64_t{port}, value, exact_with_unit(row, std::min(low, high)),
                          exact_with_unit(row, std::max(low, high))});
  };
  const auto typed = parse_decimal(trim(value));
  if (!typed) return outside();
  const auto bits = raw_for(row, *typed);
  if (!bits) return outside();
  // The limits are raw numbers, so the check reads back the number that the converted bits hold
  // instead of comparing the typed value with scaled bounds.
  const auto number = raw_number(row, *bits);
  if (!number || *number < limits->low || *number > limits->high) return outside();
  raw = *bits;
  return std::nullopt;
}

std::optional<Message> parse_fixed_value(const LiveConfiguration& live, const std::string& text, FixedValue& out) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  // The first two colons end the port and the side, and the last '=' starts the value, so an item
  // may itself contain both signs. In "1:in:ABC:2=12.5" the colons used are at 1 and 4 and the '='
  // at 10, which leaves the item "ABC:2" and the value "12.5". An '=' before second + 2 would mean
  // an empty item.
  const std::size_t equals = text.rfind('=');
  if (second == std::string::npos || equals == std::string::npos || equals < second + 2 || equals + 1 == text.size())
    return error_message(ui::kLiveValueFormat, {text});
  const auto port = parse_int32(text.substr(0, first));
  const std::string side = text.substr(first + 1, second - first - 1);
  if (!port || (side != "in" && side != "out")) return error_message(ui::kLiveValueFormat, {text});
  const DataArea area = side == "in" ? DataArea::Input : DataArea::Output;
  // out.row is set before the value is checked, so `out` is meaningful only when nothing is
  // returned.
  if (auto problem = find_live_item(live, *port, area, text.substr(second + 1, equals - second - 1), out.row))
    return problem;
  return live_raw_for(live.map.rows[out.row], *port, text.substr(equals + 1), out.raw);
}

Message modbus_failure_message(const ModbusFailure& f, const std::string& address, int port,
                               std::chrono::milliseconds timeout) {
  using Kind = ModbusFailure::Kind;
  switch (f.kind) {
    case Kind::Refused:
      return error_message(ui::kModbusRefused, {address, std::int64_t{port}});
    case Kind::TimedOut:
      return error_message(ui::kModbusTimedOut, {address, std::int64_t{port}, std::int64_t{timeout.count()}});
    case Kind::Exception:
      return error_message(ui::kModbusException,
                           {address, std::int64_t{port}, std::int64_t{f.exception}, exception_name(f.exception)});
    case Kind::Closed:
      return error_message(ui::kModbusClosed, {address, std::int64_t{port}});
    case Kind::BadAddress:
      return error_message(ui::kModbusFailed, {address, std::int64_t{port}, std::string("not an IPv4 address")});
    // Leaves the switch for the general message below, which carries the client's own detail text.
    case Kind::Other:
      break;
  }
  return error_message(ui::kModbusFailed, {address, std::int64_t{port}, f.detail});
}

std::vector<RegisterRead> live_reads(const LiveConfiguration& live) {
  // Register numbers go in as the rows give them, unsorted and repeated where items share a
  // register; plan_reads gets them in that form.
  std::vector<std::int64_t> input, output;
  for (const RegisterRow& r : live.map.rows)
    for (const RegisterBits& b : r.registers) (r.area == DataArea::Input ? input : output).push_back(b.register_number);
  // Read mode on: input registers for the input area. Off: holding registers give the
  // input area, and the output area cannot be read back.
  std::vector<RegisterRead> reads = plan_reads(std::move(input), live.map.input_registers);
  if (live.map.input_registers) {
    const std::vector<RegisterRead> more = plan_reads(std::move(output), false);
    reads.insert(reads.end(), more.begin(), more.end());
  }
  return reads;
}

std::optional<Message> read_live_values(ModbusClient& client, const LiveConfiguration& live, LiveValues& out) {
  // Two bytes to a register, rounded up: 5 bytes need 3 registers.
  const std::size_t registers = (live.area_bytes + 1) / 2;
  // Both arrays are indexed by the register number itself, starting at 0 for each area, because
  // read_raw looks up a row's registers by number. The flags beside them tell a register that was
  // read as 0 from one that was never read.
  std::vector<std::uint16_t> input(registers), output(registers);
  std::vector<bool> input_read(registers), output_read(registers);
  const std::vector<RegisterRead> reads = live_reads(live);
  for (const RegisterRead& r : reads) {
    // With read mode off, holding registers carry the input area; with it on, they carry the
    // output area.
    const bool input_area = r.input_registers || !live.map.input_registers;
    std::vector<std::uint16_t>& area = input_area ? input : output;
    std::vector<bool>& read = input_area ? input_read : output_read;
    if (static_cast<std::size_t>(r.first + r.count) > registers) continue;  // never asked beyond the area
    // The first failed request ends the refresh before `out` is touched, so the caller keeps its
    // previous values.
    if (auto f = client.read(r, {area.data() + r.first, static_cast<std::size_t>(r.count)}))
      return modbus_failure_message(*f, client.address(), client.port(), client.timeout());
    std::fill_n(read.begin() + r.first, r.count, true);
  }
  out.requests = reads.size();
  out.raw.assign(live.map.rows.size(), std::nullopt);
  for (std::size_t i = 0; i < live.map.rows.size(); ++i) {
    const RegisterRow& row = live.map.rows[i];
    const bool input_area = row.area == DataArea::Input;
    const std::vector<bool>& read = input_area ? input_read : output_read;
    // An item gets a value only when each of its registers was read. If it spans registers 10 and
    // 11 and only 10 came back, it stays empty instead of mixing in the 0 that the array started
    // with.
    const bool all = std::all_of(row.registers.begin(), row.registers.end(), [&](const RegisterBits& b) {
      return b.register_number >= 0 && static_cast<std::size_t>(b.register_number) < registers &&
             read[static_cast<std::size_t>(b.register_number)];
    });
    if (all) out.raw[i] = read_raw(row, input_area ? input : output);
  }
  return std::nullopt;
}

std::optional<Message> plan_live_write(const LiveConfiguration& live, int port, const std::string& item,
                                       const std::string& value, LiveWrite& out) {
  // A name refused on the output side is looked up among the inputs, only to choose the message:
  // if it finds one item there, the user learns that the item is no output; otherwise the first
  // refusal stands.
  if (auto missing = find_live_item(live, port, DataArea::Output, item, out.row)) {
    std::size_t input_row = 0;
    if (!find_live_item(live, port, DataArea::Input, item, input_row))
      return error_message(ui::kLiveNotOutput, {live_item_name(live.map.rows[input_row]), std::int64_t{port}});
    return missing;
  }
  const RegisterRow& row = live.map.rows[out.row];
  if (auto problem = live_raw_for(row, port, value, out.raw)) return problem;
  // A coil write changes one bit alone, so neither a read nor a look at neighbouring items is
  // needed.
  if (row.bit_number) {
    out.how = warning_message(ui::kLiveWriteCoil, {*row.bit_number});
    return std::nullopt;
  }
  // Relies on a row having at least one register, with the lowest in front and the highest at the
  // back.
  const std::int64_t first = row.registers.front().register_number, last = row.registers.back().register_number;
  std::int64_t bits = 0;
  for (const RegisterBits& b : row.registers) bits += b.last_bit - b.first_bit + 1;
  // True when the item fills its registers: 32 bits over registers 10 and 11 equal 16 * 2, so no
  // foreign bit can be overwritten. An 8-bit item in one register fails, 8 against 16.
  if (bits == 16 * (last - first + 1)) {
    out.how = warning_message(ui::kLiveWriteRegistersOnly, {first, last});
    return std::nullopt;
  }
  if (!live.map.input_registers) {
    // The output area cannot be read back: its registers are written whole, which only
    // an item alone in them allows.
    const bool shared = std::any_of(live.map.rows.begin(), live.map.rows.end(), [&](const RegisterRow& other) {
      // Compares addresses, which works because `row` refers into this same vector. Sharing is
      // judged by whole registers: items in bits 0-7 and 8-15 of one register do share it.
      return &other != &row && other.area == DataArea::Output &&
             std::any_of(other.registers.begin(), other.registers.end(), [&](const RegisterBits& b) {
               return b.register_number >= first && b.register_number <= last;
             });
    });
    if (shared) return error_message(ui::kLiveReadModeOffShared, {live_item_name(row), std::int64_t{port}});
    out.how = warning_message(ui::kLiveWriteRegistersOnly, {first, last});
    return std::nullopt;
  }
  // Nothing in this function clears the flag, so `out` must come in freshly made.
  out.read_first = true;
  out.how = warning_message(ui::kLiveWriteRegisters, {first, last});
  return std::nullopt;
}

std::optional<Message> write_live_item(ModbusClient& client, const LiveConfiguration& live, const LiveWrite& w) {
  const RegisterRow& row = live.map.rows[w.row];
  std::optional<ModbusFailure> failure;
  if (row.bit_number) {
    failure = client.write_coil(static_cast<int>(*row.bit_number), w.raw != 0);
  } else {
    const int first = static_cast<int>(row.registers.front().register_number);
    const int count = static_cast<int>(row.registers.back().register_number) - first + 1;
    // Sized up to the item's last register because write_raw places bits by register number, while
    // the span covers just the part that is sent: for registers 10 and 11, 12 elements with the
    // last two in the span. Without a read the rest of the span is 0, which plan_live_write
    // permits only when no other output item is affected.
    std::vector<std::uint16_t> registers(static_cast<std::size_t>(first + count));
    std::span<std::uint16_t> item{registers.data() + first, static_cast<std::size_t>(count)};
    if (w.read_first) failure = client.read({false, first, count}, item);
    // After a failed read nothing is written; the neighbours' bits would otherwise go out as 0.
    if (!failure) {
      write_raw(row, w.raw, registers);
      failure = client.write_registers(first, item);
    }
  }
  if (failure) return modbus_failure_message(*failure, client.address(), client.port(), client.timeout());
  return std::nullopt;
}

}  // namespace cf
