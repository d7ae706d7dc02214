// Which bits the configured items take, and where they collide.
#include "core/channels/data_map.h"

#include <gtest/gtest.h>

#include "core/lang/ui_texts.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;

namespace {

ProcessDataItem pd(const std::string& id, const std::string& sub, const std::string& bits, int position, int bit = 0) {
  ProcessDataItem p;
  p.variableId = id;
  p.SubIndex = sub;
  p.BitLength = bits;
  p.position = std::to_string(position);
  p.bit = std::to_string(bit);
  return p;
}

// "byte.bit" of every bit the items take in the area, as count per bit: "10.0:1 10.1:1 ...".
std::string taken(const DataMap& m, DataArea area, std::int64_t from, std::int64_t to) {
  std::string s;
  for (std::int64_t byte = from; byte <= to; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      if (const auto n = m.items_at(area, byte, bit).size())
        s += std::to_string(byte) + "." + std::to_string(bit) + ":" + std::to_string(n) + " ";
  return s;
}

}  // namespace

TEST(DataMap, ProcessDataTakeTheirBitsOrBytes) {
  Workspace w;
  auto set = w.open();
  Channel& ch = set->channel(0);
  ch.mode = PortMode::IoLink;
  // A record of three booleans and a UInt16 from 10, and twelve packed booleans from 4.
  ch.process_data_in = ProcDataList{pd("R", "1", "1", 10, 0), pd("R", "2", "1", 10, 1), pd("R", "3", "1", 10, 2),
                                    pd("R", "4", "16", 11)};
  ch.process_data_out.emplace();
  for (int k = 1; k <= 12; ++k)
    ch.process_data_out->push_back(pd("A", std::to_string(k), "1", 4 + (k - 1) / 8, (k - 1) % 8));
  const DataMap m = build_data_map(*set);
  EXPECT_TRUE(m.overlaps.empty());
  std::string bytes_11_12;
  for (int byte : {11, 12})
    for (int bit = 0; bit < 8; ++bit) bytes_11_12 += std::to_string(byte) + "." + std::to_string(bit) + ":1 ";
  EXPECT_EQ(taken(m, DataArea::Input, 9, 13), "10.0:1 10.1:1 10.2:1 " + bytes_11_12);
  EXPECT_EQ(taken(m, DataArea::Output, 3, 6),
            "4.0:1 4.1:1 4.2:1 4.3:1 4.4:1 4.5:1 4.6:1 4.7:1 5.0:1 5.1:1 5.2:1 5.3:1 ");
  EXPECT_EQ(UiTexts().render(describe(m.items[3])), "Channel #01 process data in R/4");
}

TEST(DataMap, PinsEventsAndVariablesAsTheGatewayReadsThem) {
  Workspace w;
  w.variant("GW52816-A1-2A-2B");  // ports 1-2 class B, 3-4 class A
  auto set = w.open();
  for (int c : {0, 2}) {  // DIn on a class B and a class A port, both asking for pin 2
    Channel& ch = set->channel(c);
    ch.mode = PortMode::DigitalIn;
    ch.read_pin2 = true;
    ch.pin2_position = ch.pin4_position = std::to_string(30 + c);
    ch.pin2_bit = "0";
    ch.pin4_bit = "1";
  }
  set->channel(1).mode = PortMode::DigitalOut;
  set->channel(1).pin4_position = "7";
  set->channel(1).pin4_bit = "3";
  Channel& io = set->channel(3);
  io.mode = PortMode::IoLink;
  for (int k = 0; k < 10; ++k) {  // ten events from 20, the last one disabled
    EventItem e;
    e.code = 6144 + k;
    e.Position = std::to_string(20 + k / 8);
    e.Bit = std::to_string(k % 8);
    e.Enable = k < 9;
    io.events.push_back(e);
  }
  VariableItem v;
  v.Index = "64";
  v.bit_length = "16";
  v.read_position = "600";
  v.read_bit = "0";
  v.Position = "600";
  v.Enable = true;
  io.variables.push_back(v);
  const DataMap m = build_data_map(*set);
  EXPECT_EQ(taken(m, DataArea::Input, 20, 32),
            "20.0:1 20.1:1 20.2:1 20.3:1 20.4:1 20.5:1 20.6:1 20.7:1 21.0:1 21.1:1 "
            "30.1:1 32.0:1 32.1:1 ");  // no pin 2 on class B port 1
  EXPECT_EQ(taken(m, DataArea::Output, 7, 7), "7.3:1 ");
  EXPECT_EQ(m.items_at(DataArea::Input, 600, 5).size(), 1u);   // read back
  EXPECT_EQ(m.items_at(DataArea::Output, 601, 7).size(), 1u);  // written
  EXPECT_TRUE(m.overlaps.empty());
  // A variable without a name of its own (a standard one) is named by index and subindex.
  const MapItem& read_back = m.items[m.items_at(DataArea::Input, 600, 0).at(0)];
  EXPECT_EQ(read_back.name, "Index 64");
  EXPECT_EQ(read_back.primary_name, "Index 64");

  // A disabled event under pin 4 does not collide; enabled, it does.
  io.events[9].Position = "32";
  io.events[9].Bit = "1";
  EXPECT_TRUE(build_data_map(*set).overlaps.empty());
  io.events[9].Enable = true;
  const DataMap clash = build_data_map(*set);
  ASSERT_EQ(clash.overlaps.size(), 1u);
  EXPECT_EQ(clash.overlaps[0].byte, 32);
  EXPECT_EQ(clash.overlaps[0].bit, 1);
}

// Placing again after a variant change puts the port after the ports before it, as
// binding did, and keeps the user's scaling.
TEST(DataMap, PlacingAutomaticallyAfterAVariantChangeEndsTheOverlap) {
  Workspace w;
  w.catalog_demo_devices();
  auto set = w.open();
  ASSERT_EQ(set->bind_io_link(0, "Demo-Devices-AH4-20261212-IODD1.1.xml"), std::nullopt);
  ASSERT_EQ(set->bind_io_link(1, "Demo-Devices-PS200-20261212-IODD1.1.xml"), std::nullopt);
  const std::string first_in = (*set->channel(1).process_data_in)[0].position;
  ASSERT_TRUE(set->select_variant(1, 1));
  (*set->channel(1).process_data_in)[0].gradient = "0.5";
  ASSERT_FALSE(build_data_map(*set).overlaps.empty());
  const ChannelSet::Placed placed = set->place_automatically(1);
  EXPECT_TRUE(build_data_map(*set).overlaps.empty());
  EXPECT_EQ(std::to_string(placed.input), first_in);  // where binding put the port
  EXPECT_EQ((*set->channel(1).process_data_in)[0].position, first_in);
  EXPECT_EQ((*set->channel(1).process_data_in)[0].gradient, "0.5");
  EXPECT_GT(placed.input_end, placed.input);
  // The pin byte follows the process data, the events the pin byte.
  EXPECT_EQ(set->channel(1).events[0].Position, std::to_string(std::stoi(set->channel(1).pin4_position) + 1));
}

TEST(DataMap, AVariantChangeMovingProcessDataOntoAnotherPortIsAnOverlap) {
  Workspace w;
  w.catalog_demo_devices();
  auto set = w.open();
  ASSERT_EQ(set->bind_io_link(0, "Demo-Devices-AH4-20261212-IODD1.1.xml"), std::nullopt);
  ASSERT_EQ(set->bind_io_link(1, "Demo-Devices-PS200-20261212-IODD1.1.xml"), std::nullopt);
  EXPECT_TRUE(build_data_map(*set).overlaps.empty());
  ASSERT_TRUE(set->select_variant(1, 1));  // positions restart at 0
  const DataMap m = build_data_map(*set);
  ASSERT_FALSE(m.overlaps.empty());
  const MapOverlap& o = m.overlaps.front();
  EXPECT_EQ(o.area, DataArea::Input);
  EXPECT_EQ(o.byte, 0);
  EXPECT_EQ(m.items[o.first].channel, 0);
  EXPECT_EQ(m.items[o.second].channel, 1);
  const std::string second = UiTexts().render(describe(m.items[o.second]));
  EXPECT_NE(second.find("Channel #02 process data in PI_Extended"), std::string::npos) << second;
}
