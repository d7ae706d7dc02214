#include "core/modbus/server.h"

#include "core/platform/net.h"

namespace cf {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

struct ModbusServer::Connection {
  platform::Socket socket = -1;
  ModbusSession session;
  Clock::time_point last = Clock::now();

  ~Connection() {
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
    c->socket = *s;
    if (connections_.size() >= options_.max_connections) continue;  // refused: closed at once
    connections_.push_back(std::move(c));
  }
}

bool ModbusServer::receive(Connection& c, std::vector<std::size_t>* written) {
  std::uint8_t chunk[4096];
  // Read while the client takes its answers; one that does not is read again once it has.
  while (c.session.wants_input()) {
    const platform::Received r = platform::tcp_receive(c.socket, chunk, sizeof chunk);
    if (r.kind == platform::Received::Kind::Nothing) return true;
    if (r.kind != platform::Received::Kind::Bytes) return false;
    c.last = Clock::now();
    c.session.receive({chunk, r.count}, areas_, written);
  }
  return true;
}

bool ModbusServer::send(Connection& c) {
  while (!c.session.unsent().empty()) {
    const auto unsent = c.session.unsent();
    const auto n = platform::tcp_send(c.socket, unsent.data(), unsent.size());
    if (!n) return false;
    if (*n == 0) return true;  // the rest when the socket takes it
    c.session.sent(*n);
    c.last = Clock::now();
  }
  return true;
}

void ModbusServer::serve_for(std::chrono::milliseconds wait, std::vector<std::size_t>* written) {
  std::vector<platform::SocketWatch> watch = {{listener_, true, false}};
  for (const auto& c : connections_)
    watch.push_back({c->socket, c->session.wants_input(), !c->session.unsent().empty()});
  const std::vector<platform::SocketReady> ready = platform::wait_ready(watch, wait);
  if (ready[0].readable) accept_waiting();
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i + 1 < ready.size() && i < connections_.size(); ++i) {
    Connection& c = *connections_[i];
    bool keep = !ready[i + 1].readable || receive(c, written);
    // Answers go out at once where the socket takes them, the rest when it can.
    keep = keep && send(c);
    // A bad frame ends the connection once what was answered before it is sent.
    if (keep && c.session.broken() && c.session.unsent().empty()) keep = false;
    if (keep && now - c.last > options_.idle_timeout) keep = false;
    if (!keep) connections_[i].reset();
  }
  std::erase_if(connections_, [](const auto& c) { return !c; });
}

}  // namespace cf
