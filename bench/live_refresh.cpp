// One refresh of the live view (every item of eight ports bound to the largest devices,
// read and decoded) against a plain libmodbus loop reading the same registers in the
// same requests, both over loopback from the program's own virtual gateway.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "bench/bench_main.h"
#include "bench/eight_largest.h"
#include "core/actions/live_data.h"
#include "core/modbus/virtual_gateway.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Holds the configuration, the gateway that serves it and the thread that keeps the gateway
// answering. The destructor joins the thread before any member is destroyed, so the gateway
// outlives its last use there.
struct Setup {
  cf::bench::EightLargestFolder folder;
  cf::LiveConfiguration live;
  std::unique_ptr<cf::VirtualGateway> gateway;
  std::atomic<bool> stop{false};
  std::thread thread;

  Setup() {
    // A result that tests true is a refusal; live is used only after this has passed.
    if (auto refusal =
            cf::read_live_configuration(folder.paths, folder.configuration, cf::ByteOrder::HighFirst, 10s, live))
      throw std::runtime_error("the configuration cannot be read");
    std::string reason;
    auto server = cf::ModbusServer::listen({}, {}, reason);
    if (!server) throw std::runtime_error(reason);
    gateway = std::make_unique<cf::VirtualGateway>(std::move(server), live.map, live.area_bytes,
                                                   std::map<std::size_t, std::uint64_t>{});
    // Started last, when the gateway exists, so a constructor that throws earlier leaves no thread
    // to join. Serving in slices of 5 ms lets the loop look at stop between them.
    thread = std::thread([this] {
      while (!stop) gateway->serve_for(5ms);
    });
  }
  ~Setup() {
    // Must come before join, which would otherwise wait forever; a thread still joinable at its
    // destruction would end the program.
    stop = true;
    thread.join();
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_PlainLibmodbusLoop(benchmark::State& state) {
  Setup& s = setup();
  const std::vector<cf::RegisterRead> reads = cf::live_reads(s.live);
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", s.gateway->port());
  if (modbus_connect(ctx) != 0) state.SkipWithError("no connection");
  // Every request writes from the start of the buffer, so it needs room for the largest one only.
  // One element per byte is ample: 100 bytes are 50 registers and get 100 elements.
  std::vector<std::uint16_t> registers(s.live.area_bytes);
  for (auto _ : state)
    for (const cf::RegisterRead& r : reads) {
      const int n = r.input_registers ? modbus_read_input_registers(ctx, r.first, r.count, registers.data())
                                      : modbus_read_registers(ctx, r.first, r.count, registers.data());
      // libmodbus returns the number of registers read, or -1 on failure.
      if (n != r.count) state.SkipWithError("a read failed");
    }
  state.counters["requests"] = static_cast<double>(reads.size());
  // modbus_free releases the context but does not close the connection, so the close comes first.
  modbus_close(ctx);
  modbus_free(ctx);
}

void BM_LiveRefresh(benchmark::State& state) {
  Setup& s = setup();
  // Client and values are made once outside the loop, like the context and the buffer of the plain
  // loop.
  cf::ModbusClient client("127.0.0.1", s.gateway->port(), 1000ms);
  cf::LiveValues values;
  for (auto _ : state) {
    if (cf::read_live_values(client, s.live, values)) state.SkipWithError("a read failed");
    benchmark::DoNotOptimize(values.raw.data());
  }
  // The count from the last refresh, to be compared with the plain loop's counter of the same
  // name.
  state.counters["requests"] = static_cast<double>(values.requests);
  state.counters["items"] = static_cast<double>(s.live.map.rows.size());
}

BENCHMARK(BM_PlainLibmodbusLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveRefresh)->Unit(benchmark::kMicrosecond);

const bool registered = (cf::bench::report_ratios({{"BM_LiveRefresh", "BM_PlainLibmodbusLoop"}}), true);

}  // namespace
