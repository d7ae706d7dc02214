#include "cli/commands/groups.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <thread>

#include "cli/commands/common.h"
#include "cli/context.h"
#include "core/actions/live_data.h"
#include "core/base/terminal_text.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/modbus/item_codec.h"
#include "core/modbus/virtual_gateway.h"

namespace cf {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set by Ctrl+C or a termination request: the loop ends, every socket is closed.
volatile std::sig_atomic_t stop_requested = 0;
extern "C" void request_stop(int) { stop_requested = 1; }

// Installs the handlers while a serving or monitoring loop runs.
struct StopOnSignal {
  using Handler = void (*)(int);
  Handler old_int, old_term;
  StopOnSignal() {
    stop_requested = 0;
    old_int = std::signal(SIGINT, request_stop);
    old_term = std::signal(SIGTERM, request_stop);
  }
  ~StopOnSignal() {
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);
  }
};

ByteOrder byte_order(const CommandArgs& a) {
  return a.byte_order == "low-first" ? ByteOrder::LowFirst : ByteOrder::HighFirst;
}

Json json_value(const RegisterRow& row, std::optional<std::uint64_t> raw) {
  if (!raw) return Json();
  const auto v = engineering_value(row, *raw);
  if (!v || !std::isfinite(*v)) return Json();
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << std::setprecision(15) << *v;
  return Json::raw(s.str());
}

// One item as a JSON object: where it is, its value and its raw bits.
Json item_json(const RegisterRow& row, std::optional<std::uint64_t> raw) {
  return Json::object(Json::Layout::Compact)
      .add("port", row.channel)
      .add("side", live_side_text(row.area))
      .add("kind", names_of(row.kind).shown)
      .add("item", live_item_name(row))
      .add("name", row.name)
      .add("type", row.data_type)
      .add("value", json_value(row, raw))
      .add("unit", row.unit)
      .add("raw", raw ? Json(*raw) : Json());
}

// Columns are laid out by characters, not bytes: names carry umlauts.
std::size_t utf8_width(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

bool loopback(const std::string& address) { return address.rfind("127.", 0) == 0; }

std::optional<std::filesystem::path> live_configuration(Context& c, const CommandArgs& a, LiveConfiguration& live) {
  const auto folder = configuration(c, a.name);
  if (!folder) return std::nullopt;
  if (auto refusal = read_live_configuration(c.paths, *folder, byte_order(a), kWait, live)) {
    c.refuse(*refusal);
    return std::nullopt;
  }
  return folder;
}

void byte_order_option(CLI::App& app, CommandArgs& a) {
  app.add_option("--byte-order", a.byte_order, "Byte order of a register (default high-first)")
      ->check(CLI::IsMember({"high-first", "low-first"}));
}

// The gateway a command talks to, and how its registers are read.
void gateway_options(CLI::App& app, CommandArgs& a) {
  app.add_option("--ip", a.address, "Gateway address A.B.C.D (default: the one its images carry)");
  app.add_option("--port", a.modbus_port, "Modbus TCP port (default: the image's)")->check(CLI::Range(1, 65535));
  app.add_option("--timeout", a.timeout_ms, "Milliseconds to wait for each answer (default 1000)")
      ->check(CLI::Range(10, 60000));
  byte_order_option(app, a);
}

// The address and port given, or those the images carry.
ModbusClient gateway_client(const CommandArgs& a, const LiveConfiguration& live) {
  return ModbusClient(a.address.empty() ? live.ip : a.address, a.modbus_port > 0 ? a.modbus_port : live.modbus_port,
                      std::chrono::milliseconds(a.timeout_ms));
}

}  // namespace

void serve_options(CLI::App& app, CommandArgs& a) {
  name_option(app, a);
  app.add_option("--port", a.modbus_port, "TCP port (default: the image's Modbus port; 0 picks a free one)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--listen", a.listen, "IPv4 address to listen on (default 127.0.0.1)");
  app.add_option("--value", a.values,
                 "PORT:SIDE:ITEM=VALUE: the item held at that engineering value instead of a ramp (repeatable)");
  byte_order_option(app, a);
  app.add_option("--idle-timeout", a.idle_seconds, "Seconds before a silent client is disconnected (default 60)")
      ->check(CLI::Range(1, 86400));
  app.add_flag("--json", a.json, "Print the start and each written item as JSON lines");
  app.footer(
      "Answers functions 1-6, 15 and 16; other codes get exception 01 (codes 128-255, those of exception "
      "responses, keep their code byte as sent), addresses outside the areas 02, counts over 125 registers or "
      "2,000 bits read or 123 registers or 1,968 coils written 03. A frame whose MBAP length is over 254 (longer "
      "than the 260 bytes of a Modbus TCP frame) closes the connection.");
}

int cmd_serve(Context& c, const CommandArgs& a) {
  LiveConfiguration live;
  const auto folder = live_configuration(c, a, live);
  if (!folder) return kRefused;
  if (auto refusal = built_images_refusal(c.paths, *folder, kWait)) return c.refuse(*refusal);
  std::map<std::size_t, std::uint64_t> fixed;
  for (const std::string& text : a.values) {
    FixedValue value;
    if (auto problem = parse_fixed_value(live, text, value)) {
      c.refuse(*problem);
      return kUsage;
    }
    fixed[value.row] = value.raw;
  }
  ModbusServerOptions options;
  options.address = a.listen;
  options.port = a.modbus_port >= 0 ? a.modbus_port : live.modbus_port;
  options.idle_timeout = std::chrono::seconds(a.idle_seconds);
  if (!loopback(a.listen)) c.err << c.texts.render(warning_message(ui::kServeNotLoopback, {a.listen})) << '\n';
  std::string reason;
  auto server = ModbusServer::listen(options, {}, reason);
  if (!server) return c.refuse(error_message(ui::kServeCannotListen, {a.listen, std::int64_t{options.port}, reason}));
  VirtualGateway gateway(std::move(server), live.map, live.area_bytes, std::move(fixed));

  const std::vector<Message> assumed = {
      warning_message(ui::kServeAssumedLayout, {std::string(a.byte_order)}),
      warning_message(live.map.input_registers ? ui::kServeAssumedReadModeOn : ui::kServeAssumedReadModeOff),
      warning_message(ui::kServeAnyUnit)};
  const Message serving = warning_message(ui::kServeListening, {live.name, a.listen, std::int64_t{gateway.port()}});
  // JSON lines go out as they come, not as one answer at the end.
  TerminalStream json_lines(c.file_out);
  std::ostream& out = a.json ? static_cast<std::ostream&>(json_lines) : c.out;
  if (a.json) {
    out << json_document(Json::object(Json::Layout::Compact)
                             .add("serving", live.name)
                             .add("address", a.listen)
                             .add("port", gateway.port())
                             .add("items", live.map.rows.size())
                             .add("assumed", json_array_of(
                                                 assumed, [&](const Message& m) { return Json(c.texts.render(m)); },
                                                 Json::Layout::Compact)))
        << std::flush;
  } else {
    for (const Message& m : assumed) c.out << c.texts.render(m) << '\n';
    c.out << c.texts.render(serving) << '\n' << std::flush;
  }

  StopOnSignal signals;
  const Clock::time_point start = Clock::now();
  while (!stop_requested) {
    gateway.set_inputs(std::chrono::duration<double>(Clock::now() - start).count());
    for (const std::size_t i : gateway.serve_for(100ms)) {
      const RegisterRow& row = live.map.rows[i];
      if (a.json)
        out << json_document(item_json(row, gateway.raw(i)));
      else
        out << "port " << row.channel << " out " << live_item_name(row) << " \"" << row.name
            << "\" = " << live_value_text(row, gateway.raw(i)) << '\n';
      out << std::flush;
    }
  }
  return 0;
}

void monitor_options(CLI::App& app, CommandArgs& a) {
  name_option(app, a);
  gateway_options(app, a);
  app.add_option("--interval", a.interval_ms, "Milliseconds between refreshes (default 500)")
      ->check(CLI::Range(50, 3600000));
  app.add_flag("--once", a.once, "Read once and end");
  app.add_flag("--json", a.json, "Print one JSON document a refresh (its schema: docs/json/)");
}

int cmd_monitor(Context& c, const CommandArgs& a) {
  LiveConfiguration live;
  if (!live_configuration(c, a, live)) return kRefused;
  if (live.map.rows.empty()) return c.refuse(error_message(ui::kLiveNothingToRead, {live.name}));
  ModbusClient client = gateway_client(a, live);
  const std::string& address = client.address();
  const int port = client.port();
  const bool redraw = !a.once && !a.json && c.file_out_on_terminal;
  TerminalStream json_lines(c.file_out);
  std::ostream& out = a.json ? static_cast<std::ostream&>(json_lines) : c.out;
  StopOnSignal signals;
  std::chrono::milliseconds backoff{0};
  while (!stop_requested) {
    LiveValues values;
    if (auto failure = read_live_values(client, live, values)) {
      if (a.once) return c.refuse(*failure);
      c.refuse(*failure);
      // Tried again, later each time up to ten seconds, until the gateway answers.
      backoff = std::min<std::chrono::milliseconds>(std::max(backoff * 2, std::chrono::milliseconds(500)), 10s);
      for (auto waited = 0ms; waited < backoff && !stop_requested; waited += 50ms) std::this_thread::sleep_for(50ms);
      continue;
    }
    backoff = 0ms;
    const std::string when = platform::local_date_time(static_cast<std::int64_t>(std::time(nullptr)));
    if (a.json) {
      Json items = Json::array(Json::Layout::Compact);
      for (std::size_t i = 0; i < live.map.rows.size(); ++i) items.push(item_json(live.map.rows[i], values.raw[i]));
      out << json_document(Json::object(Json::Layout::Compact)
                               .add("configuration", live.name)
                               .add("address", address)
                               .add("port", port)
                               .add("time", when)
                               .add("requests", values.requests)
                               .add("items", std::move(items)));
    } else {
      if (redraw) c.file_out << "\x1b[H\x1b[2J" << std::flush;
      c.out << c.texts.render(warning_message(
                   ui::kLiveRefreshLine, {address, std::int64_t{port}, static_cast<std::int64_t>(live.map.rows.size()),
                                          static_cast<std::int64_t>(values.requests), when}))
            << '\n';
      std::vector<std::vector<std::string>> table = {
          {c.texts.get(ui::kSlavePortCaption), c.texts.get(ui::kLiveSideHeader), c.texts.get(ui::kLiveItemHeader),
           c.texts.get(ui::kNameHeader), c.texts.get(ui::kLiveValueHeader)}};
      for (std::size_t i = 0; i < live.map.rows.size(); ++i) {
        const RegisterRow& row = live.map.rows[i];
        table.push_back({std::to_string(row.channel), live_side_text(row.area), live_item_name(row), row.name,
                         values.raw[i] ? live_value_text(row, *values.raw[i]) : "-"});
      }
      std::vector<std::size_t> widths(table.front().size());
      for (const auto& line : table)
        for (std::size_t k = 0; k < line.size(); ++k) widths[k] = std::max(widths[k], utf8_width(line[k]));
      for (const auto& line : table) {
        std::string text;
        for (std::size_t k = 0; k < line.size(); ++k)
          text += line[k] + (k + 1 < line.size() ? std::string(widths[k] - utf8_width(line[k]) + 2, ' ') : "");
        c.out << text << '\n';
      }
    }
    out << std::flush;
    if (a.once) return 0;
    const Clock::time_point next = Clock::now() + std::chrono::milliseconds(a.interval_ms);
    while (!stop_requested && Clock::now() < next) std::this_thread::sleep_for(20ms);
  }
  return 0;
}

void write_options(CLI::App& app, CommandArgs& a) {
  port_options(app, a);
  app.add_option("ITEM", a.item, "Output item: ID, ID:SUBINDEX, #ROW of the process data, or Pin 4")->required();
  app.add_option("VALUE", a.value, "Value in engineering units")->required();
  gateway_options(app, a);
  app.add_flag("--yes", a.yes, "Write; without it, say what would be written");
}

int cmd_write(Context& c, const CommandArgs& a) {
  LiveConfiguration live;
  if (!live_configuration(c, a, live)) return kRefused;
  const auto port = parse_int32(a.port);
  LiveWrite w;
  if (!port) {
    c.err << "PORT must be a number from 1\n";
    return kUsage;
  }
  if (auto problem = plan_live_write(live, *port, a.item, a.value, w)) {
    c.refuse(*problem);
    return kUsage;
  }
  ModbusClient client = gateway_client(a, live);
  const std::string& address = client.address();
  const int modbus_port = client.port();
  const RegisterRow& row = live.map.rows[w.row];
  const std::string value = live_value_text(row, w.raw);
  if (!a.yes) {
    c.say(ui::kLiveWriteAsk, {live_item_name(row), std::int64_t{*port}, value, std::to_string(w.raw), address,
                              std::int64_t{modbus_port}, c.texts.render(w.how)});
    return kRefused;
  }
  if (auto failure = write_live_item(client, live, w)) return c.refuse(*failure);
  c.say(ui::kLiveWritten, {live_item_name(row), std::int64_t{*port}, value, address, std::int64_t{modbus_port}});
  return 0;
}

}  // namespace cf
