/*
 * Serves two byte areas to Modbus TCP clients without a thread of its own: work is done only while
 * the caller is inside serve_for. That call waits on the listener and all connections, accepts
 * newcomers, collects bytes per connection and hands each complete frame to answer. There the area
 * concerned is copied into libmodbus tables, libmodbus replies from them, and writes are copied
 * back to areas_.output. The caller reaches the same areas through areas(), so changes made
 * between calls show in the next answers.
 */
#include "core/modbus/server.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cstring>

#include "core/modbus/item_codec.h"
#include "core/platform/net.h"

namespace cf {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kHeader = 7;  // MBAP: transaction, protocol, length, unit
// The longest frame serve_for lets through: 6 bytes up to and including the length field, plus a
// length of at most 254.
constexpr std::size_t kMaxFrame = 260;

// The remaining known functions, 1, 2, 5 and 15, work on single bits.
bool register_function(int f) { return f == 3 || f == 4 || f == 6 || f == 16; }
bool known_function(int f) { return (f >= 1 && f <= 6) || f == 15 || f == 16; }
bool writes(int f) { return f == 5 || f == 6 || f == 15 || f == 16; }

std::uint16_t word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The PDU's length agrees with what it says of itself (libmodbus reads what a request
// announces, so a short one must never reach it).
bool consistent(const std::uint8_t* frame, std::size_t length) {
  const int f = frame[7];
  const std::size_t pdu = length - kHeader;  // from the function code on
  // Multiple writes carry function, start, count and byte count (6 bytes) before the data. Two
  // registers need 4 data bytes and a PDU of 10; ten coils need 2 and a PDU of 8.
  if (f == 15 || f == 16) {
    if (pdu < 6) return false;
    const std::size_t count = word(frame + 10), bytes = frame[12];
    const std::size_t needed = f == 16 ? count * 2 : (count + 7) / 8;
    return bytes == needed && pdu == 6 + bytes;
  }
  // The other known functions are a function code and two 16-bit fields.
  return pdu == 5;
}

// Bit addresses run from the lowest bit of byte 0: address 10 is bit 2 of byte 1. `bits` must have
// room for eight entries per area byte.
void to_bits(const std::vector<std::uint8_t>& area, std::uint8_t* bits) {
  for (std::size_t i = 0; i < area.size() * 8; ++i) bits[i] = (area[i / 8] >> (i % 8)) & 1;
}
void from_bits(const std::uint8_t* bits, std::vector<std::uint8_t>& area) {
  for (std::size_t i = 0; i < area.size() * 8; ++i)
    area[i / 8] = static_cast<std::uint8_t>(bits[i] ? area[i / 8] | (1 << (i % 8)) : area[i / 8] & ~(1 << (i % 8)));
}

}  // namespace

// Owns one client's socket, libmodbus context and tables, so dropping the object is what closes
// the connection. `pending` holds received bytes that do not yet make up an answered frame, and
// `last` is the time bytes last came in, for the idle limit.
struct ModbusServer::Connection {
  platform::Socket socket = -1;
  modbus_t* context = nullptr;
  modbus_mapping_t* tables = nullptr;
  std::vector<std::uint8_t> pending;
  Clock::time_point last = Clock::now();

  ~Connection() {
    if (tables) modbus_mapping_free(tables);
    if (context) {
      modbus_set_socket(context, -1);  // the socket is ours to close
      modbus_free(context);
    }
    if (socket != -1) platform::close_socket(socket);
  }
};

std::unique_ptr<ModbusServer> ModbusServer::listen(const ModbusServerOptions& options, ModbusAreas areas,
                                                   std::string& reason) {
  std::unique_ptr<ModbusServer> s(new ModbusServer);
  s->options_ = options;
  s->areas_ = std::move(areas);
  const auto listener = platform::tcp_listen(options.address, options.port, s->port_, reason);
  if (!listener) return nullptr;
  s->listener_ = *listener;
  return s;
}

ModbusServer::~ModbusServer() {
  connections_.clear();
  if (listener_ != -1) platform::close_socket(listener_);
}

void ModbusServer::accept_waiting() {
  while (const auto s = platform::tcp_accept(listener_)) {
    auto c = std::make_unique<Connection>();
    // Handed over before any check, so that each `continue` below closes the socket through the
    // destructor.
    c->socket = *s;
    if (connections_.size() >= options_.max_connections) continue;  // refused: closed at once
    // Either area may be loaded into the same table, so the longer one sets the size: 32 and 5
    // bytes give 256 bits and 16 registers.
    const std::size_t bits = std::max(areas_.input.size(), areas_.output.size()) * 8;
    const std::size_t registers = (std::max(areas_.input.size(), areas_.output.size()) + 1) / 2;
    c->context = modbus_new_tcp("127.0.0.1", 502);  // only its framing is used: never connects
    c->tables = modbus_mapping_new(static_cast<int>(bits), static_cast<int>(bits), static_cast<int>(registers),
                                   static_cast<int>(registers));
    if (!c->context || !c->tables) continue;
    modbus_set_socket(c->context, static_cast<int>(c->socket));
    // libmodbus waits this long before answering some bad requests: never the others' time.
    modbus_set_response_timeout(c->context, 0, 1000);
    connections_.push_back(std::move(c));
  }
}

// Empties the socket until nothing is waiting, so it relies on tcp_receive returning Nothing
// instead of blocking. A close or an error gives false.
bool ModbusServer::receive(Connection& c) {
  std::uint8_t chunk[512];
  for (;;) {
    const platform::Received r = platform::tcp_receive(c.socket, chunk, sizeof chunk);
    if (r.kind == platform::Received::Kind::Nothing) return true;
    if (r.kind != platform::Received::Kind::Bytes) return false;
    c.pending.insert(c.pending.end(), chunk, chunk + r.count);
    c.last = Clock::now();
    if (c.pending.size() > 4 * kMaxFrame) return false;  // more than a client waits for
  }
}

void ModbusServer::answer(Connection& c, const std::uint8_t* frame, std::size_t length,
                          std::vector<std::size_t>* written) {
  const int f = frame[7];
  if (!known_function(f)) {
    modbus_reply_exception(c.context, frame, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    return;
  }
  if (!consistent(frame, length)) {
    modbus_reply_exception(c.context, frame, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    return;
  }
  // Read mode off: one address, two directions; a read of holding registers or coils
  // gives the input area, a write goes to the output area.
  const bool from_input = f == 2 || f == 4 || (!areas_.input_registers && (f == 1 || f == 3));
  // With input_registers set, functions 1 and 3 read back the output area; without it they read
  // the input area. Writes load the output area in both modes.
  const std::vector<std::uint8_t>& source = from_input ? areas_.input : areas_.output;
  modbus_mapping_t& t = *c.tables;
  const std::size_t registers = static_cast<std::size_t>(t.nb_registers);
  std::uint16_t* table = f == 4 ? t.tab_input_registers : t.tab_registers;
  std::uint8_t* bits = f == 2 ? t.tab_input_bits : t.tab_bits;
  // Only the area's own addresses answer: the tables are as long as the longer area.
  t.nb_registers = t.nb_input_registers = static_cast<int>((source.size() + 1) / 2);
  // libmodbus checks addresses against these counts, so they are set anew for each request: a
  // 5-byte area answers for 40 bits and 3 registers.
  t.nb_bits = t.nb_input_bits = static_cast<int>(source.size() * 8);
  if (register_function(f)) {
    // The whole area is loaded even for a write, because the whole table is copied back afterwards
    // and untouched registers must still hold the current output.
    const std::vector<std::uint16_t> served = area_registers(source, areas_.order);
    std::copy(served.begin(), served.end(), table);
  } else
    to_bits(source, bits);
  modbus_reply(c.context, frame, static_cast<int>(length), &t);
  if (writes(f)) {
    // The reply has by now applied the write to the table. A write that libmodbus refused left the
    // table as loaded, so the copy back changes nothing.
    const std::vector<std::uint8_t> before = areas_.output;
    if (register_function(f))
      put_area_registers({table, static_cast<std::size_t>(t.nb_registers)}, areas_.order, areas_.output);
    else
      from_bits(bits, areas_.output);
    // Only bytes whose value changed are reported; writing the same value again adds nothing.
    if (written)
      for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != areas_.output[i] && std::find(written->begin(), written->end(), i) == written->end())
          written->push_back(i);
  }
  t.nb_registers = t.nb_input_registers = static_cast<int>(registers);
}

void ModbusServer::serve_for(std::chrono::milliseconds wait, std::vector<std::size_t>* written) {
  // The listener is entry 0, so connection i is entry i + 1 in `ready`.
  std::vector<platform::Socket> sockets = {listener_};
  for (const auto& c : connections_) sockets.push_back(c->socket);
  const std::vector<bool> ready = platform::wait_readable(sockets, wait);
  // Newcomers are added at the end, which keeps those positions matched; the loop below stops
  // before them and they are first read in the next call.
  if (ready[0]) accept_waiting();
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i + 1 < ready.size() && i < connections_.size(); ++i) {
    Connection& c = *connections_[i];
    bool keep = !ready[i + 1] || receive(c);
    // Every complete frame in the buffer, in order; a header that is no Modbus TCP closes it.
    while (keep && c.pending.size() >= kHeader) {
      const std::size_t length = word(c.pending.data() + 4);
      // The protocol field must be 0. The length counts the unit byte and the PDU, so 2 is the
      // least that includes a function code, and 254 keeps the frame within `request`.
      if (word(c.pending.data() + 2) != 0 || length < 2 || length > 254) {
        keep = false;
        break;
      }
      // The length leaves out the first 6 bytes: a plain read announces 6 and takes 12. An
      // incomplete frame stays in `pending` for a later call.
      const std::size_t frame = 6 + length;
      if (c.pending.size() < frame) break;
      std::uint8_t request[kMaxFrame] = {};
      std::memcpy(request, c.pending.data(), frame);
      c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<std::ptrdiff_t>(frame));
      answer(c, request, frame, written);
    }
    if (keep && now - c.last > options_.idle_timeout) keep = false;
    // Only emptied here, since erasing would shift the later connections away from their entries
    // in `ready`; the empty places are removed after the loop.
    if (!keep) connections_[i].reset();
  }
  std::erase_if(connections_, [](const auto& c) { return !c; });
}

}  // namespace cf
