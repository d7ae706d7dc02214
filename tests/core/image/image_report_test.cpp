// Built images read back: the values they were built from, and damage reported.
#include "core/image/image_report.h"

#include <gtest/gtest.h>

#include "core/image/image_build.h"
#include "tests/support/build_result.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

// Looks a value up by its printed name and takes the first match, so a repeated name yields its
// first occurrence. A missing name marks the test as failed but lets it run on with an empty
// string.
std::string field(const ImageReport& r, const std::string& name) {
  for (const ImageField& f : r.fields)
    if (f.name == name) return f.value;
  ADD_FAILURE() << "no field " << name;
  return {};
}

// Two real devices, a digital input and output, variables and events switched on.
void configure(Workspace& w, const std::string& a, const std::string& b) {
  // The file has to go before open(), or the next call in a loop would start from the channels of
  // the call before.
  fs::remove(w.set_access());
  auto set = w.open();
  // Slots count from 0, so the devices land on channels 1 and 4. An ASSERT in this helper leaves
  // only configure, not the test that called it.
  ASSERT_EQ(set->bind_io_link(0, a), std::nullopt);
  ASSERT_EQ(set->bind_io_link(3, b), std::nullopt);
  set->set_mode(1, PortMode::DigitalIn);
  set->set_mode(2, PortMode::DigitalOut);
  for (int c : {0, 3}) {
    Channel& ch = set->channel(c);
    int enabled = 0;
    // At most twelve plain variables per device are enabled, with the values -3, 4, 11 and so on
    // up to 74. The first is negative on purpose of nothing but range: it must survive as a 32-bit
    // pattern.
    for (auto& v : ch.variables)
      if (!v.has_item_rows && enabled < 12) {
        v.Enable = true;
        v.Value = std::to_string(enabled * 7 - 3);
        ++enabled;
      }
    // Every second event stays off, so enabled and disabled records alternate in the stored list.
    for (std::size_t e = 0; e < ch.events.size(); e += 2) ch.events[e].Enable = true;
    if (ch.process_data_in)
      for (auto& p : *ch.process_data_in) p.gradient = "0.3";
  }
  // The build reads the configuration from disk, so nothing set above counts until this save
  // succeeds.
  ASSERT_FALSE(set->save_channel_file());
}

// A view without ownership: the vector must outlive it and must not be resized while it is in use.
std::span<const std::uint8_t> span(const std::vector<std::uint8_t>& v) { return {v.data(), v.size()}; }

}  // namespace

TEST(Inspect, EveryImageOfTheRealDevicesReadsBackAsBuilt) {
  const auto names = corpus_names();
  Workspace w;
  for (const auto& n : names) fs::copy_file(fs::path(CF_TEST_IODD_DIR) / n, w.paths.iodd_catalog() / n);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Each device is paired with the next one and the last with the first, so each takes a turn in
    // slot 0 and in slot 3.
    configure(w, names[i], names[(i + 1) % names.size()]);
    const BuildResult built = build(w.paths, w.conf);
    ASSERT_FALSE(built.refusal);

    DecodedBank2 decoded;
    // The report is text for people; the decoded structures filled beside it allow the exact
    // comparison below.
    const ImageReport bank2 = inspect_bank2(span(built.images.bank2), &decoded);
    EXPECT_TRUE(bank2.problems.empty()) << report_text(bank2);
    // The channel file converted the way the build converts it.
    IOLinkTables expected;
    ASSERT_FALSE(expected.read(w.paths, w.conf));
    ASSERT_EQ(decoded.headers.size(), 4u);
    for (std::size_t k = 0; k < decoded.headers.size(); ++k) {
      // Headers carry the channel number from 1, the tables are indexed from 0: channel 4 is slot
      // 3.
      const int slot = decoded.headers[k].channel - 1;
      ChannelHeader h = expected.header(slot);
      // The expected tables were only read, not laid out, so they lack the image's addresses.
      // Taking these four over means the comparison below covers the other header members, not the
      // addresses.
      h.param_address = decoded.headers[k].param_address;  // laid out by the build
      h.pd_in_address = decoded.headers[k].pd_in_address;
      h.pd_out_address = decoded.headers[k].pd_out_address;
      h.event_address = decoded.headers[k].event_address;
      EXPECT_EQ(decoded.headers[k], h) << "channel " << slot + 1;
      EXPECT_EQ(decoded.tables[k], expected.table(slot)) << "channel " << slot + 1;
    }
    const ImageReport bank1 = inspect_bank1(span(built.images.bank1));
    EXPECT_TRUE(bank1.problems.empty()) << report_text(bank1);
    EXPECT_EQ(field(bank1, "IO-Link channel tables"), "4");
  }
}

TEST(Inspect, GeneralParametersByName) {
  Workspace w;
  write_text(w.conf / "ParGen.xml",
             "<Par_Gen><Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>1</Modbus_TCP_Slave_IP2>"
             "<Modbus_TCP_Slave_IP3>2</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>3</Modbus_TCP_Slave_IP4>"
             "<Modbus_TCP_Slave_Port>1502</Modbus_TCP_Slave_Port><Eth_Conn_Device_Name>Presse-7</Eth_Conn_Device_Name>"
             "<WebServer_Username>op</WebServer_Username><WebServer_Password>s3cr3t</WebServer_Password>"
             "<Modbus_TCP_Slave_Read_Input_Register>0</Modbus_TCP_Slave_Read_Input_Register></Par_Gen>");
  const BuildResult built = build(w.paths, w.conf);
  ASSERT_FALSE(built.refusal);
  const ImageReport r = inspect_bank1(span(built.images.bank1));
  EXPECT_TRUE(r.problems.empty()) << report_text(r);
  EXPECT_EQ(field(r, "IP address"), "10.1.2.3");
  // The port is stored twice in bank 1, and both places must follow the one value in the file.
  EXPECT_EQ(field(r, "Modbus TCP port"), "1502");
  EXPECT_EQ(field(r, "Modbus TCP port (copy)"), "1502");
  EXPECT_EQ(field(r, "Device name"), "\"Presse-7\"");
  EXPECT_EQ(field(r, "Option bits"), "0x40");
  EXPECT_EQ(field(r, "Software version"), "\"1.016\"");
  EXPECT_EQ(field(r, "Web server user name"), "\"op\"");
  // The password is in the image as the gateway needs it, but never printed.
  EXPECT_EQ(field(r, "Web server password"), "(set, 6 characters)");
  // Both output forms are searched whole, so the password may not turn up under another field
  // either.
  EXPECT_EQ(report_text(r).find("s3cr3t"), std::string::npos);
  EXPECT_EQ(report_json(r).text().find("s3cr3t"), std::string::npos);
}

TEST(Inspect, DamageIsReportedNeverACrash) {
  Workspace w;
  const auto names = corpus_names();
  for (const auto& n : {names[0], names[1]}) fs::copy_file(fs::path(CF_TEST_IODD_DIR) / n, w.paths.iodd_catalog() / n);
  configure(w, names[0], names[1]);
  const BuildResult built = build(w.paths, w.conf);
  ASSERT_FALSE(built.refusal);

  std::vector<std::uint8_t> bank1 = built.images.bank1;
  // Flips one bit of the stored checksum and leaves the content alone, which is why exactly one
  // problem is expected.
  bank1[0x7FC] ^= 0x01;
  const ImageReport bad_sum = inspect_bank1(span(bank1));
  ASSERT_EQ(bad_sum.problems.size(), 1u);
  EXPECT_NE(bad_sum.problems[0].find("checksum"), std::string::npos);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
    const char* problem;
  };
  std::vector<Case> cases;
  std::vector<std::uint8_t> beyond = built.images.bank2;
  // Stored addresses are absolute, counted from kBank2Address, so this one points 100 bytes past
  // the end of the image.
  put_le(&beyond[0x18], kBank2Address + beyond.size() + 100, 4);  // first header's process data in
  cases.push_back({"address beyond the end", beyond, "lie outside the tables"});
  // The headers keep their addresses and counts while the last 30 bytes they refer to are gone.
  std::vector<std::uint8_t> truncated(built.images.bank2.begin(), built.images.bank2.end() - 30);
  cases.push_back({"truncated", truncated, "lie outside the tables"});
  cases.push_back({"shorter than a header", {1, 2, 3}, "less than one channel header"});
  std::vector<std::uint8_t> headers = built.images.bank2;
  // The first table starts right behind the headers, so its address tells how many there are. At
  // 56 bytes a header, 57 is no whole number of them.
  put_le(&headers[0x14], kBank2Address + 57, 4);
  cases.push_back({"header count", headers, "does not mark the end"});
  std::vector<std::uint8_t> counts = built.images.bank2;
  // An event record has 12 bytes. In 32 bits 0xFFFFFFFF * 12 wraps to -12, so an end computed that
  // way would fall before the table and look valid.
  put_le(&counts[0x30], 0xFFFFFFFF, 4);  // events of the first channel
  cases.push_back({"huge count", counts, "lie outside the tables"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ImageReport r = inspect_bank2(span(k.image));
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems[0].find(k.problem), std::string::npos) << r.problems[0];
  }
  // The kind from the content, by majority: a damaged byte or two leave a bank 1 a bank 1,
  // and a bank 2 is never taken for one.
  std::vector<std::uint8_t> two_damaged = built.images.bank1;
  // Without a ParGen.xml these bytes are 0x90 and 8; inverted they become 0x6F and 0xF7.
  two_damaged[0x000] ^= 0xFF;
  two_damaged[0x1B4] ^= 0xFF;
  EXPECT_TRUE(looks_like_bank1(span(built.images.bank1)));
  EXPECT_TRUE(looks_like_bank1(span(two_damaged)));
  EXPECT_FALSE(looks_like_bank1(span(built.images.bank2)));
  // The right length alone is not enough: 2048 zero bytes are no bank 1.
  EXPECT_FALSE(looks_like_bank1(std::vector<std::uint8_t>(2048, 0)));
  // Every truncation of both banks is inspected without a crash.
  for (std::size_t n = 0; n < built.images.bank2.size(); n += 7)
    inspect_bank2(std::span<const std::uint8_t>(built.images.bank2.data(), n));
  // Lengths 0, 97, 194 up to 2037, starting with an empty span. The reports are dropped, since
  // only returning from the call matters here.
  for (std::size_t n = 0; n < bank1.size(); n += 97) inspect_bank1(std::span<const std::uint8_t>(bank1.data(), n));
}

TEST(Inspect, DiffNamesTheOneEditedValue) {
  Workspace w;
  const auto names = corpus_names();
  fs::copy_file(fs::path(CF_TEST_IODD_DIR) / names[2], w.paths.iodd_catalog() / names[2]);
  fs::copy_file(fs::path(CF_TEST_IODD_DIR) / names[3], w.paths.iodd_catalog() / names[3]);
  configure(w, names[2], names[3]);
  const BuildResult before = build(w.paths, w.conf);
  auto set = w.open();
  int edited = -1;
  for (VariableItem& v : set->channel(0).variables) {
    ++edited;
    // Only enabled variables get a record, so the first enabled one is parameter 1. configure gave
    // it -3, which is 0xFFFFFFFD, and 11 is 0x0000000B.
    if (v.Enable) {
      v.Value = "11";
      break;
    }
  }
  ASSERT_FALSE(set->save_channel_file());
  const BuildResult after = build(w.paths, w.conf);
  const auto lines = diff_reports(inspect_bank2(span(before.images.bank2)), inspect_bank2(span(after.images.bank2)));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "channel 1, parameter 1, Value: 0xFFFFFFFD → 0x0000000B");
  // Bank 1 holds the number of channels but no parameter values, so the edit must leave it
  // unchanged.
  EXPECT_TRUE(diff_reports(inspect_bank1(span(before.images.bank1)), inspect_bank1(span(after.images.bank1))).empty());
}

// A name that appears twice (two headers for one channel) is compared occurrence by
// occurrence: an image equals itself, and a change in the second copy is named once.
TEST(Inspect, DiffMatchesRepeatedNamesByTheirPlace) {
  ImageReport a;
  a.kind = "bank2";
  // The first entry spells out std::pair to fix the element type; the braced ones after it are
  // converted to that type.
  for (const auto& [name, value] :
       {std::pair{"channel 1, header, Mode", "1"}, {"channel 1, header, Mode", "2"}, {"checksum", "0x10"}}) {
    ImageField f;
    f.name = name;
    f.value = value;
    a.fields.push_back(f);
  }
  EXPECT_TRUE(diff_reports(a, a).empty());
  ImageReport b = a;
  b.fields[1].value = "3";
  EXPECT_EQ(diff_reports(a, b), std::vector<std::string>{"channel 1, header, Mode: 2 → 3"});
  // b now holds Mode 3 and the checksum. The first Mode gives 1 against 3, the second Mode of a
  // has no partner, and the checksum still matches: two lines.
  b.fields.erase(b.fields.begin());
  const auto lines = diff_reports(a, b);
  EXPECT_EQ(lines.size(), 2u);  // the first compared with what is now first, the second absent
}
