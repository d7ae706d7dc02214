// Items built from a bound device and their automatic places in the data areas.
#include <gtest/gtest.h>

#include <set>

#include "core/channels/channel_set.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;

namespace {

// No bit length is given, yet each boolean is expected to take exactly one bit.
const char* kBool = "<SimpleDatatype xsi:type=\"BooleanT\"/>";

// Subindexes count up from 1, while every item gets bitOffset 0. The expected places therefore
// come from the order and the types of the items, not from the offsets in the description.
std::string record(const std::vector<std::string>& item_types, int bits) {
  std::string s = "<Datatype xsi:type=\"RecordT\" bitLength=\"" + std::to_string(bits) + "\">";
  int sub = 1;
  for (const std::string& t : item_types)
    s += "<RecordItem subindex=\"" + std::to_string(sub++) + "\" bitOffset=\"0\">" + t +
         "<Name textId=\"T_Item\"/></RecordItem>";
  return s + "</Datatype>";
}

std::string unsigned_type(int bits) {
  return "<SimpleDatatype xsi:type=\"UIntegerT\" bitLength=\"" + std::to_string(bits) + "\"/>";
}

// Positions and bits stay texts, as the items store them. The defaulted comparison lets a whole
// list of places be checked in one expectation.
struct Placed {
  std::string position, bit;
  bool operator==(const Placed&) const = default;
};

std::vector<Placed> places(const ProcDataList& items) {
  std::vector<Placed> p;
  for (const auto& i : items) p.push_back({i.position, i.bit});
  return p;
}

// Binds a device and re-inserts its process data in from position P.
std::vector<Placed> placed_from(Workspace& w, const std::string& in_type, int bits, int P, int* end) {
  // The type describes the input side only, and bits is passed on as the length of the process
  // data.
  w.catalog("dev.xml", iodd_text(process_data(in_type, bits)));
  auto set = w.open();
  EXPECT_EQ(set->bind(0, "dev.xml"), std::nullopt);
  // Binding has already placed the items by its own rule. They are erased so that the list
  // returned below holds only what is inserted from P.
  set->channel(0).erase_process_data();
  *end = set->insert_process_data(0, *set->selected_process_data(0)->ProcessDataIn, true, *set->iodd(0), P);
  return places(*set->channel(0).process_data_in);
}

}  // namespace

// Booleans that follow each other share a byte, up to eight of them. A value of another type
// starts on a byte of its own, and so does a boolean after such a value.
TEST(Placement, RecordsPackConsecutiveBooleans) {
  struct Case {
    std::vector<std::string> items;
    int start;
    std::vector<Placed> expected;
    int end;
  };
  // In the first case three booleans take bits 0 to 2 of byte 10, the 16-bit value takes bytes 11
  // and 12, and the end is 13, the first byte after the items. In the second, eight booleans fill
  // byte 0 and the ninth opens byte 1, so the end is 2.
  const Case cases[] = {
      {{kBool, kBool, kBool, unsigned_type(16)}, 10, {{"10", "0"}, {"10", "1"}, {"10", "2"}, {"11", "0"}}, 13},
      {std::vector<std::string>(9, kBool),
       0,
       {{"0", "0"}, {"0", "1"}, {"0", "2"}, {"0", "3"}, {"0", "4"}, {"0", "5"}, {"0", "6"}, {"0", "7"}, {"1", "0"}},
       2},
      {{unsigned_type(8), kBool}, 5, {{"5", "0"}, {"6", "0"}}, 7},
  };
  for (const Case& c : cases) {
    // Each case writes its own dev.xml, so each gets a new workspace and nothing of the case
    // before is left.
    Workspace w;
    int end = 0;
    // The length of 32 is the same for all cases although their items add up to 19, 9 and 9 bits.
    // The places and the end must not depend on it.
    EXPECT_EQ(placed_from(w, record(c.items, 32), 32, c.start, &end), c.expected);
    EXPECT_EQ(end, c.end);
  }
}

TEST(Placement, ArraysAndSimpleValues) {
  Workspace w;
  int end = 0;
  // An array of booleans packs like a record of them: elements 1 to 8 fill byte 4, elements 9 to
  // 12 take bits 0 to 3 of byte 5, and the end is 6.
  const auto bools =
      placed_from(w, "<Datatype xsi:type=\"ArrayT\" count=\"12\">" + std::string(kBool) + "</Datatype>", 12, 4, &end);
  // A shorter list must stop the test here, since the checks below index into it.
  ASSERT_EQ(bools.size(), 12u);
  EXPECT_EQ(bools[0], (Placed{"4", "0"}));
  EXPECT_EQ(bools[7], (Placed{"4", "7"}));
  EXPECT_EQ(bools[8], (Placed{"5", "0"}));
  EXPECT_EQ(bools[11], (Placed{"5", "3"}));
  EXPECT_EQ(end, 6);

  Workspace w2;
  // Elements of 16 bits step by two bytes, so three of them from byte 2 start at 2, 4 and 6 and
  // end at 8. Each starts at bit 0.
  const auto words =
      placed_from(w2, "<Datatype xsi:type=\"ArrayT\" count=\"3\">" + unsigned_type(16) + "</Datatype>", 48, 2, &end);
  EXPECT_EQ(words, (std::vector<Placed>{{"2", "0"}, {"4", "0"}, {"6", "0"}}));
  EXPECT_EQ(end, 8);

  // A boolean value without bit length: one bit, one byte.
  Workspace w3;
  // Neither the process data nor its type states a length here, so the "1" expected below is
  // worked out from the type alone.
  w3.catalog("b.xml", iodd_text("<ProcessDataCollection><ProcessData id=\"P\"><ProcessDataIn id=\"PI\"><Datatype "
                                "xsi:type=\"BooleanT\"/></ProcessDataIn></ProcessData></ProcessDataCollection>"));
  auto set = w3.open();
  ASSERT_EQ(set->bind(0, "b.xml"), std::nullopt);
  const ProcessDataItem& b = set->channel(0).process_data_in->at(0);
  EXPECT_EQ(b.BitLength, "1");
  // A single value without a menu reference has "-1" as its unit code, whereas record items
  // without one have an empty text, as the scaling test shows.
  EXPECT_EQ(b.unitCode, "-1");
  EXPECT_EQ(set->channel(0).pin2_position, "1");  // the pin byte follows the one data byte
}

TEST(Placement, EventsEightToAByte) {
  // Ten events from byte 20 fill that byte and take two bits of 21, so the next free byte is 22.
  // Eight events fill byte 20 exactly, and the next free byte must then be 21, with no empty byte
  // left between.
  for (const auto& [count, last_position, last_bit, next] :
       std::vector<std::tuple<int, std::string, std::string, int>>{{10, "21", "1", 22}, {8, "20", "7", 21}}) {
    Workspace w;
    w.catalog("e.xml", iodd_text(events(count)));
    auto set = w.open();
    ASSERT_EQ(set->bind(0, "e.xml"), std::nullopt);
    // Binding has already made event items, so the list is emptied first. Otherwise the count
    // below could include items that were not placed from byte 20.
    set->channel(0).events.clear();
    EXPECT_EQ(set->make_event_items(0, 20), next);
    const auto& ev = set->channel(0).events;
    ASSERT_EQ(static_cast<int>(ev.size()), count);
    EXPECT_EQ(ev[0].Position, "20");
    EXPECT_EQ(ev[7].Bit, "7");
    EXPECT_EQ(ev.back().Position, last_position);
    EXPECT_EQ(ev.back().Bit, last_bit);
    EXPECT_EQ(ev[0].timeout, "0");
    EXPECT_EQ(ev[0].mnemonic, "");
    EXPECT_EQ(ev[0].EventType, "Warning");
  }
}

TEST(Placement, ThirdPortAfterADigitalOutputAndAnEmptyPort) {
  Workspace w;
  // Port 1: in items up to byte 4 (5 bytes), out 2 bytes, no events, mode DOut.
  w.catalog("five.xml", iodd_text(process_data("<Datatype xsi:type=\"OctetStringT\" fixedLength=\"5\"/>", 40,
                                               "<Datatype xsi:type=\"UIntegerT\" bitLength=\"16\"/>", 16)));
  w.catalog("dev.xml", iodd_text(process_data("<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8,
                                              "<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8) +
                                 events(3)));
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "five.xml"), std::nullopt);
  // The mode must be set before the third port is bound, because binding works out the places from
  // the ports before it as they are at that moment. Set later, the extra output byte would not be
  // counted.
  set->channel(0).mode = PortMode::DigitalOut;
  ASSERT_EQ(set->bind(2, "dev.xml"), std::nullopt);
  const Channel& port3 = set->channel(2);
  EXPECT_EQ(port3.process_data_in->at(0).position, "7");   // 5, plus one pin byte for ports 1 and 2
  EXPECT_EQ(port3.process_data_out->at(0).position, "3");  // port 1's out end, plus one for DOut
  // The input byte of this port is 7, so its pin byte is 8. Both pins share that byte, pin 4 on
  // bit 1, and the events begin in the byte after it.
  EXPECT_EQ(port3.pin2_position, "8");
  EXPECT_EQ(port3.pin4_position, "8");
  EXPECT_EQ(port3.pin4_bit, "1");
  EXPECT_EQ(port3.events.at(0).Position, "9");
}

TEST(Placement, VariableItems) {
  Workspace w;
  // The description covers the special cases together: a standard reference that cannot be
  // resolved, an array that forbids access by subindex, and a record whose subindexes jump from 2
  // to 5 and whose last two items have no name.
  w.catalog("v.xml", iodd_text("<VariableCollection>"
                               "<StdVariableRef id=\"V_VendorName\"/><StdVariableRef id=\"V_ProductName\"/>"
                               "<StdVariableRef id=\"V_SerialNumber\"/><StdVariableRef id=\"V_NotStandard\"/>"
                               "<Variable id=\"V_Arr\" index=\"64\" accessRights=\"rw\"><Datatype xsi:type=\"ArrayT\" "
                               "count=\"4\" subindexAccessSupported=\"false\"><SimpleDatatype xsi:type=\"UIntegerT\" "
                               "bitLength=\"8\"/></Datatype><Name textId=\"T_Arr\"/></Variable>"
                               "<Variable id=\"V_Rec\" index=\"65\" accessRights=\"ro\"><Datatype xsi:type=\"RecordT\" "
                               "bitLength=\"32\"><RecordItem subindex=\"1\" bitOffset=\"24\">" +
                                   unsigned_type(8) +
                                   "<Name textId=\"T_R1\"/></RecordItem><RecordItem subindex=\"2\" bitOffset=\"16\">" +
                                   unsigned_type(8) + "</RecordItem><RecordItem subindex=\"5\" bitOffset=\"0\">" +
                                   unsigned_type(16) +
                                   "</RecordItem></Datatype><Name textId=\"T_Rec\"/></Variable>"
                                   "</VariableCollection>",
                               "<Text id=\"T_Arr\" value=\"Limits\"/><Text id=\"T_Rec\" value=\"Setup\"/>"
                               "<Text id=\"T_R1\" value=\"Mode\"/>"));
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "v.xml"), std::nullopt);
  const auto& v = set->channel(0).variables;
  // 3 resolvable standard references, then 5 array rows and 4 record rows.
  ASSERT_EQ(v.size(), 12u);
  // The file gives only the id of this variable, so its index, length and access right have to
  // come from the standard definitions.
  EXPECT_EQ(v[0].Index, "16");
  EXPECT_EQ(v[0].bit_length, "512");
  EXPECT_EQ(v[0].Access, "Read Only");
  EXPECT_FALSE(v[0].has_item_rows);
  // A variable with items begins with a head row that has an empty subindex, and its item rows
  // follow directly: the array has its head at 3 and its elements at 4 to 7, the record its head
  // at 8 and its items at 9 to 11.
  EXPECT_EQ(v[3].Index, "64");
  EXPECT_EQ(v[3].SubIndex, "");
  EXPECT_TRUE(v[3].has_item_rows);
  // The head row of an array has no length of its own, unlike that of a record, which shows the
  // length of the whole record.
  EXPECT_EQ(v[3].bit_length, "");
  EXPECT_EQ(v[3].subindexAccessSupported, "0");
  // The value alone cannot tell a stated "false" from a missing attribute, so a separate flag
  // records that the description said it.
  EXPECT_TRUE(v[3].subindex_access_known);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(v[3 + i].SubIndex, std::to_string(i));  // array elements count from 1
    EXPECT_EQ(v[3 + i].bit_length, "8");
    EXPECT_EQ(v[3 + i].bit_offset, "0");
  }
  EXPECT_EQ(v[8].bit_length, "32");
  // Record rows keep the subindex written in the description, so the third row is 5 and not 3.
  EXPECT_EQ(v[9].SubIndex, "1");
  EXPECT_EQ(v[10].SubIndex, "2");
  EXPECT_EQ(v[11].SubIndex, "5");
  EXPECT_EQ(v[11].bit_offset, "0");
  EXPECT_EQ(v[9].bit_offset, "24");
  // The access right is written on the record, and its item rows carry it too, together with the
  // total length.
  EXPECT_EQ(v[11].Access, "Read Only");
  EXPECT_EQ(v[11].total_bit_length, "32");
  // The names are there as soon as the items are made.
  EXPECT_EQ(v[0].Name, "");  // standard references keep empty names
  EXPECT_EQ(v[2].VarType, "");
  EXPECT_EQ(v[3].Name, "Limits");
  EXPECT_EQ(v[3].VarType, "ArrayT");
  // An array element has no name in the description, so it takes the name of the array, but its
  // type is that of the element.
  EXPECT_EQ(v[4].Name, "Limits");
  EXPECT_EQ(v[4].VarType, "UIntegerT");
  EXPECT_EQ(v[8].VarType, "RecordT");
  // A record item with a name of its own shows that one and not the name of the record.
  EXPECT_EQ(v[9].Name, "Mode");
  EXPECT_EQ(v[11].VarType, "UIntegerT");
}

TEST(Placement, ScalingFromTheMenus) {
  const std::string in = record({unsigned_type(16), unsigned_type(16), unsigned_type(16)}, 48);
  // Each reference finds its record item by subindex. The attributes are left out in different
  // ways to show what stands in for a missing one: gradient "1", offset "0" and an empty unit
  // code.
  const std::string menus =
      "<UserInterface><MenuCollection><Menu id=\"M\">"
      "<RecordItemRef variableId=\"V_ProcessDataInput\" subindex=\"1\" gradient=\"0.01\" unitCode=\"1137\"/>"
      "<RecordItemRef variableId=\"V_ProcessDataInput\" subindex=\"2\" offset=\"-40\"/>"
      "<RecordItemRef variableId=\"V_ProcessDataInput\" subindex=\"3\" unitCode=\"1001\"/>"
      "<RecordItemRef variableId=\"V_ProcessDataInput\" subindex=\"3\" gradient=\"2\" offset=\"1\"/>"
      "</Menu></MenuCollection></UserInterface>";
  Workspace w;
  w.catalog("s.xml", iodd_text(process_data(in, 48) + menus));
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "s.xml"), std::nullopt);
  const auto& items = *set->channel(0).process_data_in;
  EXPECT_EQ(items[0].gradient, "0.01");
  EXPECT_EQ(items[0].offset, "0");
  EXPECT_EQ(items[0].unitCode, "1137");
  EXPECT_EQ(items[1].gradient, "1");
  EXPECT_EQ(items[1].offset, "-40");
  EXPECT_EQ(items[1].unitCode, "");
  // A reference with only a unit code does not count for record items: the next one does.
  EXPECT_EQ(items[2].gradient, "2");
  EXPECT_EQ(items[2].offset, "1");

  Workspace none;
  none.catalog("n.xml", iodd_text(process_data(in, 48)));
  auto plain = none.open();
  ASSERT_EQ(plain->bind(0, "n.xml"), std::nullopt);
  EXPECT_EQ(plain->channel(0).process_data_in->at(0).gradient, "1");
  EXPECT_EQ(plain->channel(0).process_data_in->at(0).offset, "0");
  EXPECT_EQ(plain->channel(0).process_data_in->at(0).unitCode, "");
}

// The image holds a whole 16-bit offset: a description's fraction is rounded to the
// nearest, a value beyond is clamped, and what the description said is kept to be told.
TEST(Placement, OffsetsRoundToTheNearestWholeSixteenBitNumber) {
  // Halves round away from zero, so 12.5 becomes 13. Values outside the range stop at its ends:
  // -40000.2 gives -32768 and 99999 gives 32767. A text that is no number passes through
  // unchanged.
  const struct {
    const char *given, *stored;
  } cases[] = {{"-289.6325099", "-290"}, {"12.5", "13"}, {"0.4", "0"},         {"-40000.2", "-32768"},
               {"99999", "32767"},       {"7", "7"},     {"-32768", "-32768"}, {"abc", "abc"}};
  const std::string in = record({unsigned_type(16)}, 16);
  for (const auto& c : cases) {
    // The given text is added to each failure message, since all cases run through the same
    // checks.
    SCOPED_TRACE(c.given);
    Workspace w;
    w.catalog("s.xml", iodd_text(process_data(in, 16) +
                                 "<UserInterface><MenuCollection><Menu id=\"M\"><RecordItemRef "
                                 "variableId=\"V_ProcessDataInput\" subindex=\"1\" offset=\"" +
                                 c.given + "\"/></Menu></MenuCollection></UserInterface>"));
    auto set = w.open();
    ASSERT_EQ(set->bind(0, "s.xml"), std::nullopt);
    const ProcessDataItem& p = set->channel(0).process_data_in->at(0);
    EXPECT_EQ(p.offset, c.stored);
    // Kept only when it was changed; a text that is no number is left for the check to name.
    EXPECT_EQ(p.description_offset, std::string(c.given) == c.stored ? "" : c.given);
  }
}

TEST(Placement, VariantChangeRestartsAtZeroAndBindingKeepsAValidVariant) {
  Workspace w;
  // The conditions make two variants of one device: value 0 selects one input byte and value 1
  // selects two. The different ids show which variant the items came from.
  const std::string two =
      "<ProcessDataCollection>"
      "<ProcessData id=\"P0\"><Condition variableId=\"V_Sel\" value=\"0\"/><ProcessDataIn id=\"PI0\" bitLength=\"8\">"
      "<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/></ProcessDataIn></ProcessData>"
      "<ProcessData id=\"P1\"><Condition variableId=\"V_Sel\" value=\"1\"/><ProcessDataIn id=\"PI1\" bitLength=\"16\">"
      "<Datatype xsi:type=\"UIntegerT\" bitLength=\"16\"/></ProcessDataIn></ProcessData></ProcessDataCollection>";
  w.catalog("one.xml", iodd_text(process_data("<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8)));
  w.catalog("two.xml", iodd_text(two));
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "one.xml"), std::nullopt);
  ASSERT_EQ(set->bind(1, "two.xml"), std::nullopt);
  // The first port takes one data byte and one pin byte, so binding starts the second port at 2.
  EXPECT_EQ(set->channel(1).process_data_in->at(0).position, "2");
  EXPECT_TRUE(set->select_variant(1, 1));
  EXPECT_EQ(set->channel(1).process_data_in->at(0).variableId, "PI1");
  // Changing the variant does not look at the other ports: the items start at 0, where the first
  // port already has its data.
  EXPECT_EQ(set->channel(1).process_data_in->at(0).position, "0");
  // The device has variants 0 and 1 only, and the device on the first port has no second variant.
  // Both requests are refused.
  EXPECT_FALSE(set->select_variant(1, 2));
  EXPECT_FALSE(set->select_variant(0, 1));

  // Binding a device with one variant to a channel that had variant 1 stores variant 0.
  ASSERT_EQ(set->bind(1, "one.xml"), std::nullopt);
  EXPECT_EQ(set->channel(1).condition, 0);
  EXPECT_EQ(set->bind(1, "absent.xml")->index, 1246);
  // A name that leads out of the catalog folder is refused with the same message as an absent
  // file, and after both refusals the channel still has its device.
  EXPECT_EQ(set->bind(1, "../C/ParGen.xml")->index, 1246);
  EXPECT_EQ(set->channel(1).device_file, "one.xml");
}

TEST(Placement, UndecodableDeviceIsRefusedAndTheChannelKeepsItsDevice) {
  Workspace w;
  w.catalog("good.xml", iodd_text(events(1)));
  w.catalog("bad.xml", "<IODevice><ProfileBody>");
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "good.xml"), std::nullopt);
  const std::optional<Message> failure = set->bind(0, "bad.xml");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->index, 1244);
  // The message must carry the file name, so that the user can be told which device could not be
  // read.
  EXPECT_EQ(std::get<std::string>(failure->args[1]), "bad.xml");
  // A refused bind must not cost the user the device that was there.
  EXPECT_NE(set->iodd(0), nullptr);
  EXPECT_EQ(set->channel(0).device_file, "good.xml");
  EXPECT_EQ(set->channel(0).events.size(), 1u);
  // Nothing of the refused file is left in the configuration; the bound one comes with the save.
  EXPECT_FALSE(std::filesystem::exists(set->iodd_folder() / "bad.xml"));
  EXPECT_FALSE(std::filesystem::exists(set->iodd_folder() / "good.xml"));
  ASSERT_EQ(set->save_channel_file(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(set->iodd_folder() / "bad.xml"));
  EXPECT_TRUE(std::filesystem::exists(set->iodd_folder() / "good.xml"));
}

// A description that names another port's description as its icon: binding it copies
// nothing until the save, and then only its real pictures, never over a bound device.
TEST(Placement, ABindCopiesItsDescriptionAndPicturesOnlyWithTheSave) {
  Workspace w;
  w.catalog_demo_devices();
  const std::string ah4 = "Demo-Devices-AH4-20261212-IODD1.1.xml";
  std::string hostile = read_text(w.paths.iodd_catalog() / ah4);
  // The counts 38 and 39 are the lengths of the two attributes being replaced, quotes included,
  // and must change with those texts. If an attribute is not found, replace throws and the test
  // stops.
  hostile.replace(hostile.find("deviceIcon=\"Demo-Devices-AH4-icon.png\""), 38, "deviceIcon=\"" + ah4 + "\"");
  hostile.replace(hostile.find("deviceSymbol=\"Demo-Devices-AH4-pic.png\""), 39, "deviceSymbol=\"Other-pic.PNG\"");
  w.catalog("Other.xml", hostile);
  write_text(w.paths.iodd_catalog() / "Other-pic.PNG", "picture");
  {
    // This first save puts the description of the second port into the configuration, which gives
    // the later steps a file that must stay as it is.
    auto set = w.open();
    ASSERT_EQ(set->bind_io_link(1, ah4), std::nullopt);
    ASSERT_EQ(set->save_channel_file(), std::nullopt);
  }
  const std::string bound = read_text(w.conf / "IODD" / ah4);
  ASSERT_FALSE(bound.empty());
  // With the catalog file now different, a copy made over the bound description would show as a
  // changed text. Were both the same, it would go unnoticed.
  write_text(w.paths.iodd_catalog() / ah4, "not an iodd");  // the catalog's file of that name changed since
  // The names go into a set because a directory is listed in no fixed order. Only names are
  // compared this way, and contents are read separately below.
  const auto folder = [&] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(w.conf / "IODD"))
      names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> before = folder();

  // Bound, then left without a save (a refused check, a cancelled editor): nothing changed.
  auto set = w.open();
  ASSERT_EQ(set->bind_io_link(0, "Other.xml"), std::nullopt);
  EXPECT_EQ(set->iodd_file("Other-pic.PNG"), std::optional<std::string>("picture"));  // shown before the save
  EXPECT_EQ(folder(), before);
  // Opening again drops the unsaved binding, and neither step may add a file.
  set = w.open();
  EXPECT_EQ(folder(), before);

  // Saved: the description and its picture; the other port's description is untouched.
  ASSERT_EQ(set->bind_io_link(0, "Other.xml"), std::nullopt);
  ASSERT_EQ(set->save_channel_file(), std::nullopt);
  EXPECT_EQ(read_text(w.conf / "IODD" / ah4), bound);
  EXPECT_EQ(read_text(w.conf / "IODD" / "Other.xml"), hostile);
  EXPECT_EQ(read_text(w.conf / "IODD" / "Other-pic.PNG"), "picture");

  // Bound and unbound again before the save: nothing of it is written.
  set = w.open();
  // The picture in the catalog changes, so that the last check can tell a new copy from the one
  // saved before.
  write_text(w.paths.iodd_catalog() / "Other-pic.PNG", "newer");
  ASSERT_EQ(set->bind_io_link(2, "Other.xml"), std::nullopt);
  set->unbind(2);
  // The first port uses the same description from the earlier save, so it is unbound too. No port
  // then needs the picture, and the save must not fetch the newer one.
  set->unbind(0);
  ASSERT_EQ(set->save_channel_file(), std::nullopt);
  EXPECT_EQ(read_text(w.conf / "IODD" / "Other-pic.PNG"), "picture");
}
