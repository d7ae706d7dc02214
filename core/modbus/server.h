#pragma once
// The virtual gateway's Modbus TCP slave: the two data areas served as the gateway is
// taken to serve them (see the README), to a few clients at a time. Each connection is a
// ModbusSession with its own input and output: the answers go out as its socket takes
// them, so one slow or broken client never holds up the others or loses a request.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/modbus/modbus_session.h"

namespace cf {

struct ModbusServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: a free port
  std::size_t max_connections = 4;
  std::chrono::milliseconds idle_timeout{60000};
};

class ModbusServer {
 public:
  // Listening, or nothing with the reason.
  static std::unique_ptr<ModbusServer> listen(const ModbusServerOptions& options, ModbusAreas areas,
                                              std::string& reason);
  ~ModbusServer();
  ModbusServer(const ModbusServer&) = delete;
  ModbusServer& operator=(const ModbusServer&) = delete;

  int port() const { return port_; }
  std::size_t connections() const { return connections_.size(); }
  ModbusAreas& areas() { return areas_; }

  // Answers what arrives within `wait`. The output bytes clients wrote meanwhile are
  // added to `written` (each once, in order), for the caller to report.
  void serve_for(std::chrono::milliseconds wait, std::vector<std::size_t>* written = nullptr);

 private:
  struct Connection;
  ModbusServer() = default;
  void accept_waiting();
  bool receive(Connection& c, std::vector<std::size_t>* written);  // false: close it
  bool send(Connection& c);                                        // false: close it

  ModbusServerOptions options_;
  ModbusAreas areas_;
  std::intptr_t listener_ = -1;
  int port_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace cf
