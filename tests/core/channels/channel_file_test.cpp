// Reading and writing IOLink_SetAccess.xml.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/text_util.h"
#include "core/channels/channel_file.h"
#include "core/channels/channel_set.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

// Wraps the given elements in the two outer levels of the channel file, without an XML
// declaration. Element order inside the text decides which port each one belongs to.
std::string channels_file(const std::string& channels) {
  return "<IO-Link><IO-Link_Channels>" + channels + "</IO-Link_Channels></IO-Link>";
}

// One device with something for each kind of list: a variable at index 64, two 8-bit input items
// in a 16-bit record, one 8-bit output and two events, whose codes the tests below expect as 6144
// and 6145.
const std::string kDevice = iodd_text(
    "<VariableCollection><Variable id=\"V_A\" index=\"64\" accessRights=\"rw\"><Datatype xsi:type=\"UIntegerT\" "
    "bitLength=\"8\"/></Variable></VariableCollection>" +
    process_data("<Datatype xsi:type=\"RecordT\" bitLength=\"16\"><RecordItem subindex=\"1\" bitOffset=\"0\">"
                 "<SimpleDatatype xsi:type=\"UIntegerT\" bitLength=\"8\"/></RecordItem><RecordItem subindex=\"2\" "
                 "bitOffset=\"8\"><SimpleDatatype xsi:type=\"UIntegerT\" bitLength=\"8\"/></RecordItem></Datatype>",
                 16, "<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8) +
    events(2));

}  // namespace

TEST(ChannelFile, PortsFollowTheDeviceVariant) {
  struct Case {
    const char* variant;  // nullptr: no ParGen.xml
    int ports, class_b;
  };
  for (const Case& c :
       {Case{nullptr, 8, 0}, Case{"GW52816-A1-2A-2B", 4, 2}, Case{"gw52816-a1-4b", 4, 4}, Case{"unknown", 8, 0}}) {
    Workspace w;
    if (c.variant) w.variant(c.variant);
    auto set = w.open();
    EXPECT_EQ(set->port_count, c.ports);
    EXPECT_EQ(set->class_b_ports, c.class_b);
    ASSERT_EQ(static_cast<int>(set->ports().size()), c.ports);
    for (int i = 0; i < c.ports; ++i) {
      EXPECT_EQ(set->channel(i).class_a, i >= c.class_b);
      EXPECT_EQ(set->channel(i).mode, PortMode::Disable);
    }
  }
}

TEST(ChannelFile, ReadingRules) {
  Workspace w;
  w.variant("GW52816-A1-2A");  // 2 ports; the third Channel element is ignored
  test::write_text(w.set_access(),
                   "<?xml version=\"1.0\"?><!-- kept by hand -->" +
                       channels_file("<Channel><IODD_File FileName=\"\"/></Channel>"
                                     "<Other><IODD_File FileName=\"\" Pin4Mode=\"DIn\" ReadPin2=\"Y\" Pin2Pos=\"3\" "
                                     "Pin4Pos=\"x\" TimeOut=\"12\"/></Other>"
                                     "<Channel><IODD_File Pin4Mode=\"DOut\"/></Channel>"));
  auto set = w.open();
  const Channel& a = set->channel(0);
  EXPECT_EQ(a.mode, PortMode::Disable);
  EXPECT_FALSE(a.read_pin2);
  EXPECT_FALSE(a.pin2_inverted);
  EXPECT_FALSE(a.pin4_inverted);
  EXPECT_EQ(a.pin2_input, Pin2Input::None);
  EXPECT_EQ(a.pin2_position, "");
  EXPECT_EQ(a.timeout, "");
  const Channel& b = set->channel(1);
  EXPECT_EQ(b.mode, PortMode::DigitalIn);
  EXPECT_TRUE(b.read_pin2);
  EXPECT_EQ(b.pin2_position, "3");
  EXPECT_EQ(b.pin4_position, "x");
  EXPECT_EQ(b.timeout, "12");

  // Fewer elements than ports, unknown modes, a channel without device_file.
  Workspace w2;
  test::write_text(w2.set_access(), channels_file("<Channel><IODD_File FileName=\"\" Pin4Mode=\"io-link\"/></Channel>"
                                                  "<Channel/>"));
  auto two = w2.open();
  EXPECT_EQ(two->channel(0).mode, PortMode::Disable);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(two->channel(i).mode, PortMode::Disable);
}

TEST(ChannelFile, StoredItemsApplyToTheBoundDevice) {
  Workspace w;
  w.catalog("dev.xml", kDevice);
  fs::create_directories(w.conf / "IODD");
  test::write_text(w.conf / "IODD" / "dev.xml", kDevice);
  test::write_text(
      w.set_access(),
      channels_file(
          "<Channel><IODD_File FileName=\"dev.xml\" Pin4Mode=\"IO-Link\" TimeOut=\"30\"/>"
          "<Variables><Variable Enable=\"True\" Index=\"64\" SubIndex=\"\" Value=\"7\" Position=\"600\" "
          "On_CMD=\"true\" "
          "On_Timer=\"True\"/><Variable Enable=\"True\" Index=\"99\" SubIndex=\"\" Value=\"1\"/></Variables>"
          "<ProcessData><processDataCondition>0</processDataCondition>"
          "<ProcessDataIn><PD_Record VariableId=\"ignored\" Gradient=\"0,5\" Offset=\"3\" Position=\"40\" Bit=\"0\"/>"
          "<PD_Record Position=\"41\"/><PD_Record Position=\"99\"/></ProcessDataIn>"
          "<ProcessDataOut><PD_Record VariableId=\"PO\" SubIndex=\"\" Gradient=\"2\" Offset=\"0\" UnitCode=\"5\" "
          "Position=\"9\" Bit=\"0\"/><PD_Record VariableId=\"nope\" Position=\"1\"/></ProcessDataOut></ProcessData>"
          "<Events><Event Enable=\"True\" Code=\"6144\" Position=\"50\" Bit=\"2\"/><Event Code=\"1\"/></Events>"
          "</Channel>"));
  auto set = w.open();
  ASSERT_NE(set->iodd(0), nullptr);
  const Channel& ch = set->channel(0);
  EXPECT_EQ(ch.timeout, "30");
  ASSERT_EQ(ch.variables.size(), 1u);
  EXPECT_TRUE(ch.variables[0].Enable);
  EXPECT_EQ(ch.variables[0].Value, "7");
  EXPECT_EQ(ch.variables[0].Position, "600");
  EXPECT_FALSE(ch.variables[0].on_command);  // only "True" is true
  EXPECT_TRUE(ch.variables[0].on_timer);
  EXPECT_EQ(ch.variables[0].Time, "");
  const auto& in = *ch.process_data_in;
  EXPECT_EQ(in[0].gradient, "0,5");
  EXPECT_EQ(in[0].position, "40");
  EXPECT_EQ(in[0].unitCode, "");  // a missing attribute writes empty text
  EXPECT_EQ(in[1].position, "41");
  EXPECT_EQ(in[1].gradient, "");
  EXPECT_EQ(ch.process_data_out->at(0).position, "9");
  EXPECT_EQ(ch.process_data_out->at(0).unitCode, "5");
  const auto& ev = ch.events;
  EXPECT_TRUE(ev[0].Enable);
  EXPECT_EQ(ev[0].Position, "50");
  EXPECT_EQ(ev[0].timeout, "1000");
  EXPECT_EQ(ev[0].mnemonic, "0");
  EXPECT_FALSE(ev[1].Enable);
  EXPECT_EQ(ev[1].timeout, "0");  // not in the file: as built
  EXPECT_EQ(ev[1].mnemonic, "");
}

TEST(ChannelFile, StoredVariantIsRebuiltFromItsProvisionalStart) {
  Workspace w;
  const std::string two = iodd_text(
      "<ProcessDataCollection>"
      "<ProcessData id=\"P0\"><ProcessDataIn id=\"PI0\" bitLength=\"8\"><Datatype xsi:type=\"UIntegerT\" "
      "bitLength=\"8\"/></ProcessDataIn></ProcessData>"
      "<ProcessData id=\"P1\"><ProcessDataIn id=\"PI1\" bitLength=\"24\"><Datatype xsi:type=\"UIntegerT\" "
      "bitLength=\"24\"/></ProcessDataIn></ProcessData></ProcessDataCollection>");
  fs::create_directories(w.conf / "IODD");
  test::write_text(w.conf / "IODD" / "two.xml", two);
  test::write_text(w.set_access(),
                   channels_file("<Channel><IODD_File FileName=\"two.xml\" Pin4Mode=\"IO-Link\"/><ProcessData>"
                                 "<processDataCondition>1</processDataCondition></ProcessData></Channel>"));
  auto set = w.open();
  EXPECT_EQ(set->channel(0).condition, 1);
  ASSERT_EQ(set->channel(0).process_data_in->size(), 1u);
  EXPECT_EQ(set->channel(0).process_data_in->at(0).variableId, "PI1");
  EXPECT_EQ(set->channel(0).process_data_in->at(0).position, "0");
}

TEST(ChannelFile, SaveWritesTheExactTreeAndReadsBack) {
  Workspace w;
  w.catalog("dev.xml", kDevice);
  auto set = w.open();
  ASSERT_EQ(set->bind(1, "dev.xml"), std::nullopt);
  set->channel(1).mode = PortMode::IoLink;
  // Every field written gets a value of its own, so a reader that takes one for another
  // shows in the round trip.
  VariableItem& v = set->channel(1).variables[0];
  v.Enable = true;
  v.Value = "5";
  v.Position = "600";
  v.Bit = "1";
  v.Time = "250";
  v.on_command = true;
  v.on_timer = true;
  v.read_time = "300";
  v.read_position = "700";
  v.read_bit = "2";
  ProcessDataItem& pd = set->channel(1).process_data_in->at(0);
  pd.gradient = "0.5";
  pd.offset = "-3";
  pd.unitCode = "1001";
  set->channel(1).events[1].mnemonic = "Alarm";
  set->channel(1).events[1].timeout = "2500";
  Channel& digital = set->channel(0);
  digital.mode = PortMode::DigitalIn;
  digital.read_pin2 = true;
  digital.pin2_position = "14";
  digital.pin2_bit = "5";
  digital.pin2_inverted = true;
  digital.pin2_input = Pin2Input::Pnp;
  digital.pin2_mnemonic = "M2";
  digital.pin4_position = "12";
  digital.pin4_bit = "3";
  digital.pin4_inverted = true;
  digital.pin4_mnemonic = "M4";
  digital.timeout = "30";
  ASSERT_FALSE(set->save_channel_file());
  const std::string first = test::read_text(w.set_access());
  EXPECT_EQ(first.rfind("<IO-Link>", 0), 0u);
  EXPECT_NE(first.find("</IO-Link>\n<!--SW_VERSION = 1.016-->"), std::string::npos);
  EXPECT_NE(first.find("<IODD_File FileName=\"\" Pin4Mode=\"DIn\" ReadPin2=\"Y\" Pin2Pos=\"14\" Pin2Bit=\"5\" "
                       "Pin2Inv=\"Y\" Pin2InType=\"PNP (Pull Down)\" Pin2Mne=\"M2\" Pin4Pos=\"12\" Pin4Bit=\"3\" "
                       "Pin4Inv=\"Y\" Pin4Mne=\"M4\" TimeOut=\"30\" />\n    </Channel>"),
            std::string::npos)
      << "a channel without device holds only IODD_File\n"
      << first;
  EXPECT_NE(first.find("<Variable Enable=\"True\" Index=\"64\" SubIndex=\"\" Value=\"5\" Position=\"600\" "
                       "Bit=\"1\" Time=\"250\" On_CMD=\"True\" On_Change=\"False\" On_Timer=\"True\" Length=\"8\" "
                       "Access=\"Read Write\" ReadTime=\"300\" ReadPos=\"700\" ReadBit=\"2\" Total_bit_length=\"8\" "
                       "SubindexAccessSupported=\"0\" Bit_offset=\"\" Name=\"\" VarType=\"UIntegerT\" />"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("<processDataCondition>0</processDataCondition>"), std::string::npos);
  EXPECT_NE(first.find("<PD_Record VariableId=\"PI\" SubIndex=\"1\" BitLength=\"8\" Gradient=\"0.5\" Offset=\"-3\" "
                       "UnitCode=\"1001\" Position=\"1\" Bit=\"0\" BitOffset=\"0\" Name=\"\" VarType=\"UIntegerT\" />"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("<Event Enable=\"False\" Code=\"6145\" TimeOut=\"2500\" Position=\"4\" Bit=\"1\" "
                       "Mnemonic=\"Alarm\" Name=\"\" />"),
            std::string::npos)
      << first;

  auto again = w.open();
  ASSERT_FALSE(again->save_channel_file());
  EXPECT_EQ(test::read_text(w.set_access()), first);
}

TEST(ChannelFile, NamesOutsideTheIoddFolderAreNeverFollowed) {
  Workspace w;
  // A valid device one level up: a stored name must not reach it.
  test::write_text(w.conf / "outside.xml", kDevice);
  fs::create_directories(w.conf / "IODD");
  for (const char* name : {"../outside.xml", "..", ".", "sub\\outside.xml"}) {
    test::write_text(w.set_access(), channels_file(std::string("<Channel><IODD_File FileName=\"") + name +
                                                   "\" Pin4Mode=\"IO-Link\"/><Events><Event Code=\"6144\"/></Events>"
                                                   "</Channel>"));
    auto set = w.open();
    EXPECT_EQ(set->iodd(0), nullptr) << name;
    EXPECT_EQ(set->channel(0).device_file, name);
    EXPECT_TRUE(set->channel(0).events.empty());
  }
}

TEST(ChannelFile, ProblemsAreReportedAndNothingIsLost) {
  Workspace w;
  // Three elements are opened and none is closed, so the text is not well-formed.
  const std::string broken = "<IO-Link><IO-Link_Channels><Channel>";
  test::write_text(w.set_access(), broken);
  std::vector<Message> messages;
  auto set = w.open(&messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].index, 1125);
  EXPECT_TRUE(set->file_status().is_malformed());
  // Opening must not replace a file it could not read with defaults; the user's text stays on disk
  // byte for byte.
  EXPECT_EQ(test::read_text(w.set_access()), broken);

  // An IODD that cannot be decoded: that channel has no device, the others load.
  Workspace w2;
  fs::create_directories(w2.conf / "IODD");
  // This is well-formed XML, so the failure comes from decoding the device and not from parsing
  // the text.
  test::write_text(w2.conf / "IODD" / "bad.xml",
                   "<IODevice><ProfileBody><DeviceIdentity><DeviceName/>"
                   "</DeviceIdentity></ProfileBody></IODevice>");
  test::write_text(w2.conf / "IODD" / "dev.xml", kDevice);
  test::write_text(w2.set_access(),
                   channels_file("<Channel><IODD_File FileName=\"bad.xml\" Pin4Mode=\"IO-Link\"/></Channel>"
                                 "<Channel><IODD_File FileName=\"dev.xml\" Pin4Mode=\"IO-Link\"/></Channel>"));
  // The vector still holds the message from the first workspace. Finding exactly one message
  // afterwards shows that open replaces the contents and does not append.
  auto partial = w2.open(&messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].index, 1244);
  // The channel number in the message counts from 1, so port 0 is reported as 1, followed by the
  // file name.
  EXPECT_EQ(std::get<std::int64_t>(messages[0].args[0]), 1);
  EXPECT_EQ(std::get<std::string>(messages[0].args[1]), "bad.xml");
  EXPECT_EQ(partial->iodd(0), nullptr);
  EXPECT_NE(partial->iodd(1), nullptr);
  // A device that fails to decode is reported as a message only; the status describes the channel
  // file itself, which was read correctly.
  EXPECT_TRUE(partial->file_status().ok());
}

// A description's text that XML cannot carry (a broken byte, U+FFFE, U+FFFF) is repaired
// on its way into the channel file, which stays well-formed.
TEST(ChannelFile, TextsOfADescriptionAreRepairedIntoXml) {
  Workspace w;
  w.catalog("odd.xml", iodd_text(process_data("<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8),
                                 "<Text id=\"T_In\" value=\"In\xEF\xBF\xBF \xEF\xBF\xBE \xFF\"/>"));
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "odd.xml"), std::nullopt);
  ASSERT_EQ(set->save_channel_file(), std::nullopt);
  const std::string saved = read_text(w.conf / "IOLink_SetAccess.xml");
  EXPECT_TRUE(is_xml_text(saved));
  EXPECT_NE(saved.find("In\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"), std::string::npos);
}

// The images read the file without its disabled records: only records written as the
// program writes them, in a channel's Variables or Events, disabled, closing themselves.
TEST(ChannelFile, TheImagesLeaveOutOnlyPlainDisabledRecords) {
  struct Case {
    const char* records;  // inside a channel's Variables
    bool dropped;
  };
  const Case cases[] = {
      {"<Variable Enable=\"False\" Index=\"1\" Value=\"\" />", true},
      {"<Variable\n Enable=\"False\"\tIndex=\"1\"/>", true},
      {"<Variable Index=\"1\" Enable=\"False\" Enable=\"True\" />", true},  // the first Enable counts
      {"<Variable Enable=\"False\" Name=\"a > b\" />", true},
      {"<Variable Enable=\"True\" Index=\"1\" />", false},
      {"<Variable Enable=\"false\" />", false},
      {"<Variable Index=\"1\" />", false},
      {"<Variable Enable=\"False\"></Variable>", false},
      {"<Variable Enable=\"False\" Name=\"a&amp;b\" />", false},
      {"<Variable Enable=\"False\" Name=\"a\tb\" />", false},
      {"<Variable Enable='False' />", false},
      {"<Variable Enable = \"False\" />", false},
      {"<Variable Enable=\"False\"Index=\"1\" />", false},
      {"<Variable Enable=\"False\" Index=1 />", false},
      {"<Event Enable=\"False\" Code=\"1\" />", false},  // an event outside Events
  };
  const auto dropped = [](std::string text) {
    text.resize(drop_disabled_records(text.data(), text.size()));
    return text;
  };
  for (const Case& c : cases) {
    const std::string before = "<IO-Link><IO-Link_Channels><Channel><Variables><Variable Enable=\"True\" />" +
                               std::string(c.records) + "</Variables></Channel></IO-Link_Channels></IO-Link>";
    std::string without = before;
    without.erase(before.find(c.records), std::strlen(c.records));
    EXPECT_EQ(dropped(before), c.dropped ? without : before) << c.records;
  }
  // Outside the lists, in comments and CDATA, after a document type or a broken tag: left
  // as they are.
  for (const char* whole : {
           "<IO-Link><Variables><Variable Enable=\"False\" /></Variables></IO-Link>",
           "<IO-Link><IO-Link_Channels><Channel><Variables><!-- <Variable Enable=\"False\" /> --></Variables>"
           "</Channel></IO-Link_Channels></IO-Link>",
           "<IO-Link><IO-Link_Channels><Channel><Variables><![CDATA[<Variable Enable=\"False\" />]]></Variables>"
           "</Channel></IO-Link_Channels></IO-Link>",
           "<!DOCTYPE IO-Link><IO-Link><IO-Link_Channels><Channel><Variables><Variable Enable=\"False\" />"
           "</Variables></Channel></IO-Link_Channels></IO-Link>",
           "<IO-Link><IO-Link_Channels><Channel><Variables></Channel><Variable Enable=\"False\" />"
           "</Variables></IO-Link_Channels></IO-Link>",
           "<IO-Link><IO-Link_Channels><Channel><Variables x=\"1\" <Variable Enable=\"False\" />"
           "</Variables></Channel></IO-Link_Channels></IO-Link>",
       })
    EXPECT_EQ(dropped(whole), whole);

  // A broken file read for the images is said as the whole parse says it, also when what
  // breaks it is inside a disabled record (a zero byte ends the parse).
  using namespace std::string_literals;
  for (const std::string& broken :
       {"<IO-Link><IO-Link_Channels><Channel><Variables><Variable Enable=\"False\" /></Variables><Events>"
        "</Channel></IO-Link_Channels></IO-Link>"s,
        "<IO-Link><IO-Link_Channels><Channel><Variables><Variable Enable=\"False\" Index=\"\0\" /></Variables>"
        "</Channel></IO-Link_Channels></IO-Link>"s}) {
    Workspace w;
    test::write_text(w.set_access(), broken);
    ChannelFile whole, for_images;
    read_channel_file(w.set_access(), 8, whole, ChannelReading::Whole);
    read_channel_file(w.set_access(), 8, for_images, ChannelReading::ForImages);
    EXPECT_TRUE(whole.status.is_malformed());
    EXPECT_EQ(for_images.status.what(), whole.status.what());
  }
}

// Texts are escaped as XML needs them and read back as they were typed.
TEST(ChannelFile, TextsWithMarkupCharactersRoundTrip) {
  Workspace w;
  w.catalog("dev.xml", kDevice);
  auto set = w.open();
  ASSERT_EQ(set->bind(1, "dev.xml"), std::nullopt);
  const std::string typed = "A&B<\"x\">'y\tz";
  set->channel(1).events[0].mnemonic = typed;
  set->channel(1).pin2_mnemonic = typed;
  ASSERT_FALSE(set->save_channel_file());
  const std::string saved = test::read_text(w.set_access());
  EXPECT_NE(saved.find("Mnemonic=\"A&amp;B&lt;&quot;x&quot;>'y&#09;z\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("Pin2Mne=\"A&amp;B&lt;&quot;x&quot;>'y&#09;z\""), std::string::npos) << saved;
  auto again = w.open();
  EXPECT_EQ(again->channel(1).events[0].mnemonic, typed);
  EXPECT_EQ(again->channel(1).pin2_mnemonic, typed);
}
