// Images of configurations made from the real device descriptions: rebuilt identically,
// and every header points at its own tables.
#include <gtest/gtest.h>

#include <algorithm>

#include <pugixml.hpp>

#include "core/base/file_util.h"
#include "core/channels/channel_set.h"
#include "core/image/image_build.h"
#include "tests/support/build_result.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

// Only the exact text "True" counts. A node without the attribute gives an empty string and is
// left out.
std::size_t count_enabled(pugi::xml_node parent) {
  std::size_t n = 0;
  for (pugi::xml_node c : parent.children())
    if (std::string(c.attribute("Enable").value()) == "True") ++n;
  return n;
}

// Process data items are counted without looking at Enable, since the header counts them all.
std::size_t count_children(pugi::xml_node parent) {
  return static_cast<std::size_t>(std::distance(parent.children().begin(), parent.children().end()));
}

}  // namespace

TEST(ImageCorpus, HeadersPointAtTheirTables) {
  const auto names = corpus_names();
  Workspace w;
  for (const auto& n : names) fs::copy_file(fs::path(CF_TEST_IODD_DIR) / n, w.paths.iodd_catalog() / n);
  // Takes every fourth description as the first device and its successor as the second. The modulo
  // wraps at the end: with 9 names, index 8 is paired with index 0.
  for (std::size_t i = 0; i < names.size(); i += 4) {
    SCOPED_TRACE(names[i]);
    // Removes what the previous round saved, so that its channels do not carry over into this one.
    fs::remove(w.set_access());
    auto set = w.open();
    // Four ports: two devices, a digital input and a digital output.
    ASSERT_EQ(set->bind(0, names[i]), std::nullopt);
    ASSERT_EQ(set->bind(3, names[(i + 1) % names.size()]), std::nullopt);
    set->channel(0).mode = set->channel(3).mode = PortMode::IoLink;
    set->channel(1).mode = PortMode::DigitalIn;
    set->channel(2).mode = PortMode::DigitalOut;
    for (int c : {0, 3}) {
      Channel& ch = set->channel(c);
      int enabled = 0;
      for (auto& v : ch.variables)
        if (!v.has_item_rows && enabled < 20) {
          v.Enable = true;
          v.Value = "1";
          ++enabled;
        }
      // Enables events 0, 2, 4 and so on, which leaves disabled ones in between that the image has
      // to skip.
      for (std::size_t e = 0; e < ch.events.size(); e += 2) ch.events[e].Enable = true;
    }
    // The build is given only paths and configuration, not this object, so the settings must be on
    // disk before it runs.
    ASSERT_FALSE(set->save_channel_file());

    const BuildResult first = build(w.paths, w.conf);
    ASSERT_FALSE(first.refusal);
    // A second build from unchanged input must give the same bytes, so nothing that varies between
    // runs may reach the image.
    const BuildResult again = build(w.paths, w.conf);
    EXPECT_EQ(again.images.bank1, first.images.bank1);
    EXPECT_EQ(again.images.bank2, first.images.bank2);

    pugi::xml_document doc;
    ASSERT_TRUE(load_xml_file(w.set_access(), doc));
    std::vector<pugi::xml_node> channels;
    for (pugi::xml_node c : doc.child("IO-Link").child("IO-Link_Channels").children("Channel")) channels.push_back(c);

    const auto& b1 = first.images.bank1;
    const auto& b2 = first.images.bank2;
    const std::uint32_t n = static_cast<std::uint32_t>(get_le(&b1[0x5F4], 4));
    EXPECT_EQ(n, 4u);
    // The tables start right behind the headers, 56 bytes each, so 224 bytes into the bank for
    // four channels. Addresses in the image are absolute and include the base of the bank.
    std::uint32_t expected_address = kBank2Address + 56 * n;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* h = &b2[56 * k];
      // The header names its port counting from 1, so the channel is looked up by that number and
      // not by the header's position. A port out of range makes at() throw.
      const std::uint32_t port = static_cast<std::uint32_t>(get_le(h + 0x20, 4));
      const pugi::xml_node ch = channels.at(port - 1);
      const std::size_t params = count_enabled(ch.child("Variables"));
      const std::size_t in = count_children(ch.child("ProcessData").child("ProcessDataIn"));
      const std::size_t out = count_children(ch.child("ProcessData").child("ProcessDataOut"));
      const std::size_t events = count_enabled(ch.child("Events"));
      EXPECT_EQ(h[1], params);
      EXPECT_EQ(h[2], in);
      EXPECT_EQ(h[3], out);
      EXPECT_EQ(get_le(h + 0x30, 4), events);
      // Each channel's tables follow one another without gaps: parameters of 36 bytes, inputs and
      // outputs of 24, events of 12. With 20 parameters, 2 inputs, 1 output and 3 events that is
      // 720 + 48 + 24 + 36 = 828 bytes. An empty table still has an address, the one where the
      // next table starts.
      EXPECT_EQ(get_le(h + 0x14, 4), expected_address);
      expected_address += static_cast<std::uint32_t>(36 * params);
      EXPECT_EQ(get_le(h + 0x18, 4), expected_address);
      expected_address += static_cast<std::uint32_t>(24 * in);
      EXPECT_EQ(get_le(h + 0x1C, 4), expected_address);
      expected_address += static_cast<std::uint32_t>(24 * out);
      EXPECT_EQ(get_le(h + 0x34, 4), expected_address);
      expected_address += static_cast<std::uint32_t>(12 * events);
      // The first parameter record is the first enabled variable of the file.
      if (params > 0) {
        // Turns the absolute address back into an index into the bank. This is done only for a
        // table with records, because an empty one may point at the end of the bank.
        const std::size_t at = get_le(h + 0x14, 4) - kBank2Address;
        for (pugi::xml_node v : ch.child("Variables").children())
          if (std::string(v.attribute("Enable").value()) == "True") {
            EXPECT_EQ(get_le(&b2[at], 2),
                      static_cast<std::uint64_t>(std::stoll(v.attribute("Index").value()) & 0xFFFF));
            break;
          }
      }
      if (events > 0) {
        const std::size_t at = get_le(h + 0x34, 4) - kBank2Address;
        for (pugi::xml_node e : ch.child("Events").children())
          if (std::string(e.attribute("Enable").value()) == "True") {
            // The code sits 4 bytes into the event record and has 16 bits, hence the mask on the
            // number from the file.
            EXPECT_EQ(get_le(&b2[at + 4], 2),
                      static_cast<std::uint64_t>(std::stoll(e.attribute("Code").value()) & 0xFFFF));
            break;
          }
      }
    }
    // After the last channel the running address must meet the end of the bank, which rules out
    // stray bytes behind the tables.
    EXPECT_EQ(expected_address - kBank2Address, b2.size());
  }
}
