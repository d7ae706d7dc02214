// What the channel editor shows and what its cell edits change.
#include "core/channels/channel_view.h"

#include <gtest/gtest.h>

#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;

namespace {

// Both numbers index the array of two rows that io_options returns, and edit_io_option takes the
// same index as its row argument. The index of a row stays the same when the other row is hidden.
constexpr int kPin2 = 0;
constexpr int kPin4 = 1;

// Visible rows, and for each its texts and which columns can be edited ("E" / "-").
std::string shown(const std::array<IoRow, 2>& rows) {
  std::string s;
  for (const IoRow& r : rows) {
    // A hidden row leaves no trace in the text, so a pin 4 row shown alone gives one line, just as
    // a pin 2 row does. Only the cell texts tell them apart.
    if (!r.visible) continue;
    // The bar also follows the last cell, so an empty locked cell at the end reads "[-]|".
    for (const IoCell& c : r.cells) s += c.text + (c.editable ? "[E]" : "[-]") + "|";
    s += "\n";
  }
  return s;
}

}  // namespace

TEST(ChannelView, PortRowsFollowTheClassAndTheDevice) {
  Workspace w;
  w.variant("GW52816-A1-2A-2B");  // ports 1 and 2 class B
  w.catalog("dev.xml", iodd_text(""));
  auto set = w.open();
  ASSERT_EQ(set->port_count, 4);
  // Ports are counted from 0 here and from 1 in the texts: index 2 is the third port, and index 0
  // is shown as "Channel #01".
  ASSERT_EQ(set->bind(2, "dev.xml"), std::nullopt);
  const PortRow b = port_row(*set, 0);
  EXPECT_EQ(b.channel, "Channel #01");
  EXPECT_FALSE(b.read_pin2_editable);
  // The return value reports the refusal and the next check reads the stored flag, because a
  // refused edit must also leave the channel as it was.
  EXPECT_FALSE(set_read_pin2(*set, 0, true));
  EXPECT_FALSE(set->channel(0).read_pin2);

  const PortRow a = port_row(*set, 2);
  EXPECT_TRUE(a.read_pin2_editable);
  EXPECT_EQ(a.vendor, "Demo Devices");
  EXPECT_EQ(a.device, "Test device");
  EXPECT_EQ(a.file, "dev.xml");
  EXPECT_EQ(a.mode, "Disable");  // binding does not change the mode
  EXPECT_TRUE(set_read_pin2(*set, 2, true));
  // The row held in a was built before the edit, so a new one is built to see the change.
  EXPECT_TRUE(port_row(*set, 2).read_pin2);
  set_timeout(*set, 2, "250");
  EXPECT_EQ(set->channel(2).timeout, "250");
}

TEST(ChannelView, IoOptionRowsPerModeAndClass) {
  Workspace w;
  w.variant("GW52816-A1-2A-2B");
  auto set = w.open();
  Channel& a = set->channel(2);
  // Only the class A port gets pin values. The class B port keeps empty ones, so its case below
  // expects empty cells that can still be edited.
  a.pin2_position = "5";
  a.pin2_bit = "1";
  a.pin4_position = "6";
  a.pin4_bit = "2";
  a.pin2_input = Pin2Input::None;
  // One row with every cell locked stands for "nothing to show". Disable gives it even with
  // read_pin2 set, and IO-Link gives it when read_pin2 is off.
  const std::string empty_row = "[-]|[-]|[-]|[-]|N[-]|[-]|[-]|\n";
  // The seven cells are name, direction, position, start bit, invert, input type and mnemonic. Pin
  // 2 lets the user choose the input type, while pin 4 has that cell locked.
  const std::string pin2 = "Pin 2[-]|Read Only[-]|5[E]|1[E]|N[E]|None[E]|[E]|\n";
  struct Case {
    int port;
    const char* mode;
    const char* read_pin2;
    std::string expected;
  };
  // Pin 4 shows in the digital modes and pin 2 shows on read_pin2, so DOut with "Y" gives both
  // rows, pin 2 first. The cases share one channel set, so each writes both the mode and the flag
  // before it looks.
  const Case cases[] = {
      {2, "Disable", "Y", empty_row},
      {2, "IO-Link", "N", empty_row},
      {2, "IO-Link", "Y", pin2},
      {2, "DIn", "N", "Pin 4[-]|Read[-]|6[E]|2[E]|N[E]|PNP (Pull Down)[-]|[E]|\n"},
      {2, "DOut", "Y", pin2 + "Pin 4[-]|Write[-]|6[E]|2[E]|N[E]|[-]|[E]|\n"},
      // A class B port has no pin 2 to show beside pin 4.
      {0, "DIn", "Y", "Pin 4[-]|Read[-]|[E]|[E]|N[E]|PNP (Pull Down)[-]|[E]|\n"},
  };
  for (const Case& k : cases) {
    Channel& ch = set->channel(k.port);
    ch.mode = port_mode_named(k.mode).value();
    ch.read_pin2 = std::string_view(k.read_pin2) == "Y";
    EXPECT_EQ(shown(io_options(*set, k.port)), k.expected) << k.port << " " << k.mode << " " << k.read_pin2;
  }
}

TEST(ChannelView, IoOptionEditsGoToThePinOfTheirRow) {
  Workspace w;
  w.variant("GW52816-A1-2A-2B");
  auto set = w.open();
  Channel& a = set->channel(2);
  a.mode = PortMode::DigitalIn;
  a.read_pin2 = false;
  // Only the pin 4 row shows: its invert box and position change pin 4.
  EXPECT_TRUE(edit_io_option(*set, 2, kPin4, IoColumn::Invert, "Y"));
  EXPECT_TRUE(a.pin4_inverted);
  EXPECT_TRUE(edit_io_option(*set, 2, kPin4, IoColumn::Position, "12"));
  EXPECT_EQ(a.pin4_position, "12");
  // The input type of pin 4 is a locked cell, so the edit is refused although the row itself is
  // visible.
  EXPECT_FALSE(edit_io_option(*set, 2, kPin4, IoColumn::InputType, "NPN (Pull UP)"));
  EXPECT_FALSE(edit_io_option(*set, 2, kPin2, IoColumn::Position, "3"));  // the row is hidden
  EXPECT_FALSE(edit_io_option(*set, 2, kPin4, IoColumn::Name, "x"));
  // The position offered to the hidden row must not have reached pin 2 by another way.
  EXPECT_EQ(a.pin2_position, "");

  // With the flag on, the pin 2 row appears, and the row index that was refused above now takes
  // edits.
  a.read_pin2 = true;
  EXPECT_TRUE(edit_io_option(*set, 2, kPin2, IoColumn::InputType, "NPN (Pull UP)"));
  EXPECT_TRUE(edit_io_option(*set, 2, kPin2, IoColumn::StartBit, "7"));
  EXPECT_TRUE(edit_io_option(*set, 2, kPin2, IoColumn::Mnemonic, "door"));
  EXPECT_EQ(a.pin2_input, Pin2Input::Npn);
  EXPECT_EQ(a.pin2_bit, "7");
  EXPECT_EQ(a.pin2_mnemonic, "door");

  // A class B port in IO-Link mode with a stored "Y" shows pin 2 but never stores it.
  Channel& b = set->channel(0);
  b.mode = PortMode::IoLink;
  b.read_pin2 = true;
  EXPECT_FALSE(edit_io_option(*set, 0, kPin2, IoColumn::Position, "9"));
  EXPECT_EQ(b.pin2_position, "");
  // Disabled: nothing to edit.
  a.mode = PortMode::Disable;
  EXPECT_FALSE(edit_io_option(*set, 2, kPin2, IoColumn::Position, "1"));
}

TEST(ChannelView, IdentityAndTransport) {
  // The two views need only a description, so this test reads one directly and opens no channel
  // set.
  Iodd d;
  d.standard_definitions = std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef";
  ASSERT_TRUE(
      d.read_description(
           std::filesystem::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml", false)
          .ok());
  const IdentityView id = identity_view(d);
  EXPECT_EQ(id.values[0], "65534");
  EXPECT_EQ(id.values[1], "Demo Devices");
  EXPECT_EQ(id.values[5], "PS200 pressure sensor (demo)");
  ASSERT_EQ(id.variants.size(), 2u);
  EXPECT_EQ(id.variants[0][0], "PS200-10");
  EXPECT_EQ(transport_view(d), (std::array<std::string, 4>{"COM2", "2500", "True", "11"}));
}

TEST(ChannelView, AnUnreadableDeviceShowsNothingToEdit) {
  Workspace w;
  w.catalog("dev.xml", iodd_text(""));
  {
    // The set lives only in this block: it saves a readable device and is gone before the stored
    // file is damaged. save_channel_file returns a message on failure, so false means that it
    // worked.
    auto set = w.open();
    ASSERT_EQ(set->bind(0, "dev.xml"), std::nullopt);
    set->channel(0).mode = PortMode::IoLink;
    set->channel(0).read_pin2 = true;
    ASSERT_FALSE(set->save_channel_file());
  }
  // This overwrites the copy in the configuration and leaves the catalog file whole. The reopened
  // set reports a problem, so it reads the device from the configuration.
  write_text(w.conf / "IODD" / "dev.xml", "<IODevice>");
  auto set = w.open();
  const PortRow r = port_row(*set, 0);
  ASSERT_TRUE(r.problem);
  EXPECT_EQ(r.problem->index, 1244);
  EXPECT_EQ(r.file, "dev.xml");
  const auto rows = io_options(*set, 0);
  // IO-Link with read_pin2 on would show an editable pin 2 row for a readable device. Here the
  // unreadable one gives the locked row instead.
  EXPECT_EQ(shown(rows), "[-]|[-]|[-]|[-]|N[-]|[-]|[-]|\n");
  EXPECT_FALSE(edit_io_option(*set, 0, kPin2, IoColumn::Position, "1"));
}
