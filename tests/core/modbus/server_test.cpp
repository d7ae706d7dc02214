// The virtual gateway's Modbus slave against libmodbus's own client and raw frames, on a
// free port of 127.0.0.1, stopped by each test.
#include "core/modbus/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "core/actions/live_data.h"
#include "core/modbus/client.h"
#include "core/platform/net.h"
#include "tests/support/register_row.h"

using namespace cf;
using namespace std::chrono_literals;

namespace {

// The server answering on its own thread until the test ends.
struct Running {
  std::unique_ptr<ModbusServer> server;
  std::atomic<bool> stop{false};
  std::vector<std::size_t> written;
  std::thread thread;

  explicit Running(ModbusAreas areas, std::size_t max_connections = 4, std::chrono::milliseconds idle = 5s) {
    std::string reason;
    ModbusServerOptions o;
    o.max_connections = max_connections;
    o.idle_timeout = idle;
    server = ModbusServer::listen(o, std::move(areas), reason);
    if (!server) ADD_FAILURE() << reason;
    thread = std::thread([this] {
      while (server && !stop) server->serve_for(10ms, &written);
    });
  }
  ~Running() { finish(); }
  void finish() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  int port() const { return server ? server->port() : 0; }
};

struct Client {
  modbus_t* ctx;
  explicit Client(int port) : ctx(modbus_new_tcp("127.0.0.1", port)) {
    modbus_set_response_timeout(ctx, 2, 0);
    if (modbus_connect(ctx) != 0) ADD_FAILURE() << modbus_strerror(errno);
  }
  ~Client() {
    modbus_close(ctx);
    modbus_free(ctx);
  }
};

// A raw TCP connection for frames libmodbus's client would never send.
struct Raw {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  explicit Raw(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval t{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "connect";
  }
  ~Raw() { close(fd); }
  void send_bytes(const std::vector<std::uint8_t>& b) {
    ASSERT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
  }
  // The answer, or nothing when the server closed the connection (or said nothing).
  std::vector<std::uint8_t> answer() {
    std::uint8_t buf[300];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::vector<std::uint8_t>(buf, buf + n) : std::vector<std::uint8_t>{};
  }
  // `count` bytes, or fewer when the server closes or says nothing for two seconds.
  std::vector<std::uint8_t> answer_bytes(std::size_t count) {
    std::vector<std::uint8_t> out;
    std::uint8_t buf[65536];
    while (out.size() < count) {
      const ssize_t n = recv(fd, buf, std::min(sizeof buf, count - out.size()), 0);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  // True when the server closed the connection (not merely said nothing for two seconds).
  bool closed() {
    std::uint8_t buf[300];
    return recv(fd, buf, sizeof buf, 0) == 0;
  }
};

ModbusAreas areas(ByteOrder order, bool input_registers) {
  ModbusAreas a;
  a.input.assign(1439, 0);
  a.output.assign(1439, 0);
  a.input[10] = 0x12;
  a.input[11] = 0x34;
  a.input[3] = 0x20;  // bit 29
  a.output[20] = 0xAB;
  a.input[1438] = 0x5A;  // the last byte: the high byte of register 719 when high first
  a.order = order;
  a.input_registers = input_registers;
  return a;
}

}  // namespace

TEST(ModbusServer, ServesTheAreasAsTheRegisterMapSays) {
  for (const ByteOrder order : {ByteOrder::HighFirst, ByteOrder::LowFirst}) {
    SCOPED_TRACE(order == ByteOrder::HighFirst ? "high first" : "low first");
    Running r(areas(order, true));
    Client c(r.port());
    std::uint16_t reg = 0;
    ASSERT_EQ(modbus_read_input_registers(c.ctx, 5, 1, &reg), 1) << modbus_strerror(errno);
    EXPECT_EQ(reg, order == ByteOrder::HighFirst ? 0x1234 : 0x3412);
    std::uint8_t bit = 0;
    ASSERT_EQ(modbus_read_input_bits(c.ctx, 29, 1, &bit), 1);
    EXPECT_EQ(bit, 1);
    ASSERT_EQ(modbus_read_registers(c.ctx, 10, 1, &reg), 1);  // holding registers: the output area
    EXPECT_EQ(reg, order == ByteOrder::HighFirst ? 0xAB00 : 0x00AB);
    // The area's last register, which holds its last byte and nothing after it.
    ASSERT_EQ(modbus_read_input_registers(c.ctx, 719, 1, &reg), 1) << modbus_strerror(errno);
    EXPECT_EQ(reg, order == ByteOrder::HighFirst ? 0x5A00 : 0x005A);
    // A write goes into the output area, where the map puts it.
    ASSERT_EQ(modbus_write_register(c.ctx, 100, 0x0102), 1);
    ASSERT_EQ(modbus_write_bit(c.ctx, 8 * 300 + 2, 1), 1);
    // Ten coils in one request: two bytes of bits, the last one not full.
    const std::uint8_t coils[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    ASSERT_EQ(modbus_write_bits(c.ctx, 8 * 400, 10, coils), 10) << modbus_strerror(errno);
    // Outside the areas: exception 02.
    EXPECT_EQ(modbus_read_input_registers(c.ctx, 719, 2, &reg), -1);
    EXPECT_EQ(errno, EMBXILADD);
    r.finish();
    const auto& out = r.server->areas().output;
    EXPECT_EQ(out[200], order == ByteOrder::HighFirst ? 0x01 : 0x02);
    EXPECT_EQ(out[201], order == ByteOrder::HighFirst ? 0x02 : 0x01);
    EXPECT_EQ(out[300], 0x04);
    EXPECT_EQ(out[400], 0x0D);
    EXPECT_EQ(out[401], 0x03);
    EXPECT_EQ(r.written, (std::vector<std::size_t>{200, 201, 300, 400, 401}));
  }
}

// Read mode off: one address, two directions.
TEST(ModbusServer, WithTheReadModeOffHoldingRegistersReadTheInputArea) {
  Running r(areas(ByteOrder::HighFirst, false));
  Client c(r.port());
  std::uint16_t reg = 0;
  ASSERT_EQ(modbus_read_registers(c.ctx, 5, 1, &reg), 1);
  EXPECT_EQ(reg, 0x1234);
  ASSERT_EQ(modbus_write_register(c.ctx, 5, 0x0506), 1);
  ASSERT_EQ(modbus_read_registers(c.ctx, 5, 1, &reg), 1);
  EXPECT_EQ(reg, 0x1234);  // still the input area
  r.finish();
  EXPECT_EQ(r.server->areas().output[10], 0x05);
  EXPECT_EQ(r.server->areas().input[10], 0x12);
}

TEST(ModbusServer, RequestsItDoesNotServeGetTheirException) {
  Running r(areas(ByteOrder::HighFirst, true));
  Raw raw(r.port());
  const struct {
    const char* what;
    std::vector<std::uint8_t> frame;
    std::uint8_t exception;
  } cases[] = {
      {"function 17", {0, 1, 0, 0, 0, 2, 1, 17}, 1},
      {"function 23", {0, 2, 0, 0, 0, 2, 1, 23}, 1},
      {"no registers", {0, 3, 0, 0, 0, 6, 1, 4, 0, 0, 0, 0}, 3},
      {"126 registers", {0, 4, 0, 0, 0, 6, 1, 4, 0, 0, 0, 126}, 3},
      {"2001 bits", {0, 5, 0, 0, 0, 6, 1, 2, 0, 0, 0x07, 0xD1}, 3},
      {"a write that says more than it carries", {0, 6, 0, 0, 0, 9, 1, 16, 0, 0, 0, 2, 4, 0, 1}, 3},
      // 124 registers do not fit a frame (their 248 bytes would make it 261 long).
      {"124 registers written", {0, 7, 0, 0, 0, 9, 1, 16, 0, 0, 0, 124, 2, 0, 1}, 3},
      {"1969 coils written",
       [] {
         std::vector<std::uint8_t> f = {0, 8, 0, 0, 0, 0, 1, 15, 0, 0, 0x07, 0xB1, 247};
         f.resize(13 + 247);
         f[5] = static_cast<std::uint8_t>(f.size() - 6);
         return f;
       }(),
       3},
      // Codes 128 to 255 are those of exception responses: the code byte stays as sent.
      {"function 200", {0, 9, 0, 0, 0, 2, 1, 200}, 1},
      {"function 131", {0, 10, 0, 0, 0, 6, 1, 131, 0, 0, 0, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A good request right behind the bad one, in the same segment or a moment later: it
    // is answered too (nothing waits or flushes the socket after an exception).
    const std::vector<std::uint8_t> good = {0, 99, 0, 0, 0, 6, 1, 4, 0, 5, 0, 1};
    for (const bool later : {false, true}) {
      std::vector<std::uint8_t> both = c.frame;
      if (!later) both.insert(both.end(), good.begin(), good.end());
      raw.send_bytes(both);
      if (later) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        raw.send_bytes(good);
      }
      const std::vector<std::uint8_t> a = raw.answer_bytes(9 + 11);
      ASSERT_EQ(a.size(), 20u) << later;
      EXPECT_EQ(a[1], c.frame[1]);  // its transaction
      EXPECT_EQ(a[7], c.frame[7] | 0x80);
      EXPECT_EQ(a[8], c.exception);
      EXPECT_EQ(std::vector<std::uint8_t>(a.begin() + 9, a.end()),
                (std::vector<std::uint8_t>{0, 99, 0, 0, 0, 5, 1, 4, 2, 0x12, 0x34}));
    }
  }
  // A frame longer than Modbus TCP allows (an MBAP length over 254) closes the connection.
  raw.send_bytes({0, 1, 0, 0, 0, 255, 1, 4});
  EXPECT_TRUE(raw.closed());
}

// Many requests in one segment are all answered, in order; a client that sends more and
// more without reading gets every answer whole once it reads, none cut or dropped.
TEST(ModbusServer, PipelinedRequestsAreAllAnsweredWholeAndInOrder) {
  Running r(areas(ByteOrder::HighFirst, true));
  {
    Raw raw(r.port());
    std::vector<std::uint8_t> batch;
    for (std::uint8_t t = 0; t < 100; ++t) {
      // Writes of register 50 + t (= byte 100 + 2t) with the value t, then a read of it.
      batch.insert(batch.end(), {0, t, 0, 0, 0, 6, 1, 6, 0, static_cast<std::uint8_t>(50 + t), 0, t});
    }
    raw.send_bytes(batch);
    const std::vector<std::uint8_t> a = raw.answer_bytes(100 * 12);
    ASSERT_EQ(a.size(), 1200u);
    for (std::size_t t = 0; t < 100; ++t) EXPECT_EQ(a[12 * t + 1], t) << t;
  }
  Raw raw(r.port());
  constexpr int kRequests = 3000;  // 36 kB of requests, 777 kB of answers
  std::thread sender([&] {
    for (int t = 0; t < kRequests; ++t)
      raw.send_bytes({static_cast<std::uint8_t>(t >> 8), static_cast<std::uint8_t>(t), 0, 0, 0, 6, 1, 4, 0, 0, 0, 125});
  });
  std::this_thread::sleep_for(300ms);  // not reading meanwhile
  const std::vector<std::uint8_t> a = raw.answer_bytes(kRequests * 259);
  sender.join();
  ASSERT_EQ(a.size(), std::size_t{kRequests} * 259);
  for (int t = 0; t < kRequests; ++t) {
    const std::uint8_t* answer = a.data() + 259 * t;
    ASSERT_EQ(answer[0] << 8 | answer[1], t);
    ASSERT_EQ(answer[5], 253);
    ASSERT_EQ(answer[8], 250);
  }
  r.finish();
  EXPECT_EQ(r.server->areas().output[100 + 2 * 7 + 1], 7);  // the batch's writes were done
}

// Accepted connections answer at once: no Nagle delay between a client's pipelined
// requests and their answers.
TEST(ModbusServer, AcceptedConnectionsSendWithoutDelay) {
  int port = 0;
  std::string reason;
  const auto listener = platform::tcp_listen("127.0.0.1", 0, port, reason);
  ASSERT_TRUE(listener) << reason;
  Raw client(port);
  std::optional<platform::Socket> accepted;
  for (int i = 0; i < 100 && !(accepted = platform::tcp_accept(*listener)); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(accepted);
  int on = 0;
  socklen_t size = sizeof on;
  ASSERT_EQ(getsockopt(static_cast<int>(*accepted), IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
  EXPECT_NE(on, 0);
  platform::close_socket(*accepted);
  platform::close_socket(*listener);
}

// A client that sends junk or too much is closed; one connected before it keeps getting
// answers, and connections past the limit are refused.
TEST(ModbusServer, AHostileClientNeverHoldsUpAWellBehavedOne) {
  Running r(areas(ByteOrder::HighFirst, true), 3, 300ms);
  Client good(r.port());
  std::uint16_t reg = 0;
  ASSERT_EQ(modbus_read_input_registers(good.ctx, 5, 1, &reg), 1);
  {
    Raw junk(r.port());
    junk.send_bytes({0, 1, 0, 7, 0, 6, 1, 4, 0, 0, 0, 1});  // protocol 7
    EXPECT_TRUE(junk.closed());
  }
  {
    Raw slow(r.port());
    slow.send_bytes({0, 1, 0, 0});  // half a header, then nothing: closed when idle
    Raw second(r.port());
    Raw refused(r.port());  // the fourth: over the limit
    EXPECT_TRUE(refused.closed());
    ASSERT_EQ(modbus_read_input_registers(good.ctx, 5, 1, &reg), 1);
    EXPECT_EQ(reg, 0x1234);
    EXPECT_TRUE(slow.closed());  // the idle time-out ended it
  }
  modbus_set_response_timeout(good.ctx, 0, 200000);
  std::this_thread::sleep_for(400ms);  // the good client idles past the time-out too
  modbus_close(good.ctx);
  ASSERT_EQ(modbus_connect(good.ctx), 0);
  ASSERT_EQ(modbus_read_input_registers(good.ctx, 5, 1, &reg), 1);
}

// The live view and `write` against the virtual gateway: an item in the area's last
// register is read, and sixteen bits from an odd byte are written without touching the
// bytes beside them in the same two registers.
TEST(ModbusServer, TheLiveViewReadsUpToTheAreasEndAndWritesOnlyTheItemsBits) {
  ModbusAreas a = areas(ByteOrder::HighFirst, true);
  a.output[12] = 0xAA;
  a.output[15] = 0xBB;
  Running r(std::move(a));
  const auto item = [](DataArea area, const char* id, std::int64_t byte, std::int64_t bits) {
    RegisterRow row = test::register_row(byte, 0, (bits + 7) / 8, bits, "UIntegerT", ByteOrder::HighFirst);
    row.channel = 1;
    row.area = area;
    row.kind = MapItemKind::ProcessData;
    row.id = id;
    return row;
  };
  LiveConfiguration live;
  live.area_bytes = 1439;
  live.map.rows = {item(DataArea::Input, "Last", 1438, 8), item(DataArea::Input, "Before", 1436, 16),
                   item(DataArea::Output, "Word", 13, 16)};
  ModbusClient client("127.0.0.1", r.port(), 2s);
  ASSERT_FALSE(client.connect());
  LiveValues values;
  ASSERT_FALSE(read_live_values(client, live, values));
  EXPECT_EQ(values.raw[0], 0x5Au);
  EXPECT_EQ(values.raw[1], 0u);
  EXPECT_EQ(values.raw[2], 0u);

  LiveWrite w;
  ASSERT_FALSE(plan_live_write(live, 1, "Word", "4660", w));
  ASSERT_FALSE(write_live_item(client, live, w));
  client.close();
  r.finish();
  const auto& out = r.server->areas().output;
  EXPECT_EQ(out[12], 0xAA);
  EXPECT_EQ(out[13], 0x12);
  EXPECT_EQ(out[14], 0x34);
  EXPECT_EQ(out[15], 0xBB);
}
