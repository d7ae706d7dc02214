// The configuration check run by OK in the channel editor.
#include <gtest/gtest.h>

#include "core/base/text_ids.h"
#include "core/channels/channel_check.h"
#include "core/channels/item_values.h"
#include "core/export/register_map.h"
#include "core/lang/ui_texts.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;

namespace {

struct CheckResult {
  std::vector<Message> messages;
  bool passed;
};

CheckResult run_check(const ChannelSet& set) {
  std::vector<Message> messages = check_configuration(set);
  const bool passed = !has_error(messages);
  return {std::move(messages), passed};
}

// One byte of process data in, one out, three events, and an 8-bit writable variable.
const std::string kDevice = iodd_text(
    "<VariableCollection><Variable id=\"V_Byte\" index=\"64\" accessRights=\"rw\"><Datatype xsi:type=\"UIntegerT\" "
    "bitLength=\"8\"/></Variable><Variable id=\"V_Arr\" index=\"65\" accessRights=\"rw\"><Datatype xsi:type=\"ArrayT\" "
    "count=\"3\" subindexAccessSupported=\"false\"><SimpleDatatype xsi:type=\"IntegerT\" bitLength=\"8\"/></Datatype>"
    "</Variable><Variable id=\"V_RO\" index=\"66\" accessRights=\"ro\"><Datatype xsi:type=\"UIntegerT\" "
    "bitLength=\"8\"/></Variable></VariableCollection>" +
    process_data("<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8,
                 "<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>", 8) +
    events(3));

struct Bound {
  Workspace w;
  std::unique_ptr<ChannelSet> set;
  explicit Bound(int devices = 1) {
    w.catalog("dev.xml", kDevice);
    set = w.open();
    for (int c = 0; c < devices; ++c) {
      EXPECT_EQ(set->bind(c, "dev.xml"), std::nullopt);
      set->channel(c).mode = PortMode::IoLink;
    }
  }
  Channel& ch(int c) { return set->channel(c); }
  VariableItem& var(int c, const std::string& index, const std::string& sub = "") {
    return ch(c).variables[static_cast<std::size_t>(ch(c).item_index(index, sub))];
  }
  CheckResult check() { return run_check(*set); }
};

std::vector<int> indices(const CheckResult& r) {
  std::vector<int> v;
  for (const Message& m : r.messages) v.push_back(m.index);
  return v;
}

}  // namespace

TEST(Check, FreshlyBoundDevicesPass) {
  Bound b(2);
  const CheckResult r = b.check();
  EXPECT_TRUE(r.passed) << (r.messages.empty() ? 0 : r.messages[0].index);
  EXPECT_TRUE(r.messages.empty());
}

TEST(Check, NextChannelMustStartAfterTheEventSpan) {
  // Channel 1: in items end at byte 6, events at byte 7 bits 0 to 2; channel 2 starts at 7.
  Bound b(2);
  b.ch(0).process_data_in->at(0).position = "5";
  for (int i = 0; i < 3; ++i) {
    b.ch(0).events[static_cast<std::size_t>(i)].Position = "7";
    b.ch(0).events[static_cast<std::size_t>(i)].Bit = std::to_string(i);
  }
  b.ch(1).process_data_in->at(0).position = "7";
  CheckResult r = b.check();
  ASSERT_FALSE(r.passed);
  EXPECT_EQ(indices(r), std::vector<int>{1705});
  EXPECT_EQ(UiTexts().render(r.messages[0]), "Error in Channel #02!! ProcessData In Position must start at index #08!");

  // With the last event on bit 0 the span ends at 7.
  for (auto& e : b.ch(0).events) e.Bit = "0";
  r = b.check();
  EXPECT_TRUE(r.passed) << indices(r)[0];
}

TEST(Check, ProcessDataValues) {
  struct Case {
    bool in;
    const char* field;
    std::string value;
    int error;  // 0: passes
  };
  const Case cases[] = {
      {true, "gradient", "0,5", 0},
      {true, "gradient", "0.5", 0},
      {true, "gradient", "abc", 1283},
      {true, "gradient", "", 1283},
      {false, "gradient", "x1", 1288},
      {true, "offset", "-32769", 1284},
      {true, "offset", "32767", 0},
      {true, "offset", "-32768", 0},
      {true, "offset", "", 1284},
      {true, "offset", "1.5", 1284},
      {false, "offset", "40000", 1289},
      {true, "position", "1439", 1286},
      {false, "position", "-1", 1291},
      {true, "bit", "8", 1287},
      {false, "bit", "", 1292},
      // A gradient is stored as a 32-bit float: beyond one it would be infinity or 0.
      {true, "gradient", "1e39", 1283},
      {true, "gradient", "3.5e38", 1283},
      {false, "gradient", "-1e39", 1288},
      {true, "gradient", "1e-50", 1283},
      {true, "gradient", "0", 0},
      {true, "gradient", "1.17549435e-38", 0},
      {true, "gradient", "-3.40282347e38", 0},
  };
  for (const Case& c : cases) {
    {
      Bound b;
      ProcessDataItem& item = (c.in ? b.ch(0).process_data_in : b.ch(0).process_data_out)->at(0);
      std::string ProcessDataItem::*field = std::string(c.field) == "gradient"   ? &ProcessDataItem::gradient
                                            : std::string(c.field) == "offset"   ? &ProcessDataItem::offset
                                            : std::string(c.field) == "position" ? &ProcessDataItem::position
                                                                                 : &ProcessDataItem::bit;
      item.*field = c.value;
      const CheckResult r = b.check();
      EXPECT_EQ(r.passed, c.error == 0) << c.field << "=" << c.value;
      if (c.error) EXPECT_EQ(indices(r).back(), c.error) << c.field << "=" << c.value;
    }
  }
}

TEST(Check, VariableValuesAndPositions) {
  struct Case {
    std::string index, sub, value, position, read_time, read_pos;
    std::vector<int> messages;
    bool passed;
  };
  const Case cases[] = {
      {"64", "", "255", "", "", "", {}, true},
      {"64", "", "256", "", "", "", {1841}, false},
      {"64", "", "ff", "", "", "", {1841}, false},
      {"64", "", "-1", "", "", "", {1841}, false},
      {"64", "", "  ", "", "", "", {1282}, false},
      {"64", "", "1", "100", "", "", {1728}, true},
      {"64", "", "1", "511", "", "", {1728}, true},  // the last position that warns
      {"64", "", "1", "512", "", "", {}, true},
      {"64", "", "1", "-1", "", "", {1727}, false},
      // The variable's first and last byte in the data area, as the image stores 16 bits.
      {"64", "", "1", "1438", "", "", {}, true},
      {"64", "", "1", "1439", "", "", {1837}, false},
      {"64", "", "1", "65536", "", "", {1837}, false},
      {"64", "", "1", "99999999", "", "", {1837}, false},
      {"64", "", "1", "2147483648", "", "", {1837}, false},
      {"64", "", "1", "", "", "65536", {1838}, false},
      {"64", "", "1", "", "65536", "", {1730}, false},
      {"64", "", "1", "", "", "7", {1736}, true},
      {"64", "", "1", "", "", "x", {1735}, false},
      {"66", "", "", "", "", "", {}, true},  // read only: no value needed
      {"65", "1", "-128", "", "", "", {}, true},
      {"65", "3", "127", "", "", "", {}, true},  // the last element exists
      {"65", "2", "128", "", "", "", {1841}, false},
  };
  for (const Case& c : cases) {
    Bound b;
    VariableItem& v = b.var(0, c.index, c.sub);
    v.Enable = true;
    v.Value = c.value;
    v.Position = c.position;
    v.read_time = c.read_time;
    v.read_position = c.read_pos;
    if (c.index == "65") {
      // Elements of an array without single access go together.
      for (const char* s : {"1", "2", "3"}) {
        b.var(0, "65", s).Enable = true;
        b.var(0, "65", s).Value = "0";
      }
      v.Value = c.value;
    }
    const CheckResult r = b.check();
    EXPECT_EQ(indices(r), c.messages) << c.index << "/" << c.sub << " " << c.value;
    EXPECT_EQ(r.passed, c.passed) << c.index << "/" << c.sub << " " << c.value;
  }
}

// Time, Start Bit and Read Start Bit are stored as typed; a text that is not a number in
// range is refused with the variable and the column named.
TEST(Check, VariableTimeAndBits) {
  struct Case {
    std::string time, bit, read_bit;
    std::vector<int> messages;
    std::string shown;
  };
  const Case cases[] = {
      {"1000", "7", "0", {}, ""},
      {"", "", "", {}, ""},
      {"abc", "", "", {1747}, "Time of Variable Index 64 and SubIndex "},
      {"4294967296", "", "", {1747}, "Time of Variable"},
      {"-1", "", "", {1747}, "Time of Variable"},
      {"", "8", "", {1748}, "Start Bit of Variable Index 64"},
      {"", "x", "", {1748}, "Start Bit of Variable"},
      {"", "", "9", {1749}, "Read Start Bit of Variable Index 64"},
  };
  for (const Case& c : cases) {
    Bound b;
    VariableItem& v = b.var(0, "64", "");
    v.Enable = true;
    v.Value = "1";
    v.Position = "512";
    v.Time = c.time;
    v.Bit = c.bit;
    v.read_bit = c.read_bit;
    const CheckResult r = b.check();
    EXPECT_EQ(indices(r), c.messages) << c.time << "/" << c.bit << "/" << c.read_bit;
    EXPECT_EQ(r.passed, c.messages.empty());
    if (!c.shown.empty() && !r.messages.empty())
      EXPECT_NE(UiTexts().render(r.messages.back()).find(c.shown), std::string::npos)
          << UiTexts().render(r.messages.back());
  }
}

// An enabled event's start bit is 0 to 7, whatever was typed; a disabled one never
// reaches the image.
TEST(Check, EventBits) {
  const struct {
    std::string bit;
    bool enabled;
    bool passed;
  } cases[] = {
      {"0", true, true},
      {"7", true, true},
      {"-1", true, false},
      {"8", true, false},
      {"99", true, false},
      {"NaN", true, false},
      {"9223372036854775808", true, false},
      {"1.5", true, false},
      {"", true, false},
      {"99", false, true},
  };
  for (const auto& c : cases) {
    Bound b;
    EventItem& e = b.ch(0).events[0];
    e.Enable = c.enabled;
    e.Bit = c.bit;
    const CheckResult r = b.check();
    EXPECT_EQ(r.passed, c.passed) << c.bit;
    if (!c.passed) EXPECT_EQ(indices(r).back(), 1839) << c.bit;
  }
}

// Only the variable's length decides how close to the end of the area it may start.
TEST(Check, AVariableEndsInsideTheDataArea) {
  const std::string wide = iodd_text(
      "<VariableCollection><Variable id=\"V_Word\" index=\"70\" accessRights=\"rw\"><Datatype "
      "xsi:type=\"UIntegerT\" bitLength=\"16\"/></Variable></VariableCollection>");
  for (const auto& [position, passed] : {std::pair{"1437", true}, {"1438", false}}) {
    Workspace w;
    w.catalog("word.xml", wide);
    auto set = w.open();
    ASSERT_EQ(set->bind(0, "word.xml"), std::nullopt);
    set->channel(0).mode = PortMode::IoLink;
    VariableItem& v = set->channel(0).variables.at(0);
    v.Enable = true;
    v.Value = "1";
    v.Position = position;
    EXPECT_EQ(!has_error(check_configuration(*set)), passed) << position;
  }
}

TEST(Check, ArrayElementsAllOrNothing) {
  Bound b;
  b.var(0, "65", "1").Enable = true;
  b.var(0, "65", "1").Value = "1";
  const CheckResult r = b.check();
  EXPECT_EQ(indices(r), std::vector<int>{1293});
  EXPECT_EQ(UiTexts().render(r.messages[0]),
            "Error in Channel #01!! Variable Index 65 must be all selected or unselected");
}

TEST(Check, ArraySubindexRange) {
  Bound b;
  // The file can hold any subindex; only 1 ... count exist.
  for (const char* s : {"1", "2", "3"}) b.var(0, "65", s).Enable = true;
  b.var(0, "65", "1").Value = "1";
  b.var(0, "65", "2").Value = "1";
  VariableItem& last = b.var(0, "65", "3");
  last.Value = "1";
  last.SubIndex = "4";
  EXPECT_EQ(indices(b.check()), std::vector<int>{1279});
  last.SubIndex = "0";
  EXPECT_EQ(indices(b.check()), std::vector<int>{1279});
}

TEST(Check, ChannelSettingsAndDigitalPorts) {
  {
    Bound b;
    b.set->remove_device(0);
    EXPECT_EQ(indices(b.check()), std::vector<int>{1700});
  }
  {
    Bound b;
    b.ch(0).timeout = "65001";
    EXPECT_EQ(indices(b.check()), std::vector<int>{1732});
    b.ch(0).timeout = "65000";
    EXPECT_TRUE(b.check().passed);
  }
  {
    Bound b;
    b.ch(0).events[1].timeout = "100000001";
    EXPECT_EQ(indices(b.check()), std::vector<int>{1725});
    b.ch(0).events[1].timeout = "0";
    b.ch(0).events[2].Position = "";
    EXPECT_EQ(indices(b.check()), std::vector<int>{1726});
  }
  {
    Bound b;
    b.ch(0).read_pin2 = true;
    b.ch(0).pin2_bit = "9";
    EXPECT_EQ(indices(b.check()), std::vector<int>{1702});
  }
  {
    // "DIn" on a class B port: pin 2 is not looked at, pin 4 must have a place.
    Workspace w;
    w.variant("GW52816-A1-2A-2B");
    auto set = w.open();
    set->channel(0).mode = PortMode::DigitalIn;
    set->channel(0).read_pin2 = true;
    const CheckResult r = run_check(*set);
    EXPECT_EQ(indices(r), std::vector<int>{1703});
    EXPECT_EQ(UiTexts().render(r.messages[0]),
              "Error in Channel #01!! I/O Options, Pin 4, Position must be a valid value [0..1438]");
    set->channel(0).pin4_position = "0";
    set->channel(0).pin4_bit = "7";
    EXPECT_TRUE(run_check(*set).passed);
    set->channel(2).mode = PortMode::DigitalOut;  // class A with pin 2 read
    set->channel(2).read_pin2 = true;
    set->channel(2).pin4_position = "1";
    set->channel(2).pin4_bit = "0";
    EXPECT_EQ(indices(run_check(*set)), std::vector<int>{1701});
  }
}

TEST(Check, DigitalChannelsDoNotMoveTheNextInputByte) {
  // Channels 1 and 3 bound, channel 2 digital; channel 3's data sit right after channel 1's span.
  Workspace w;
  w.catalog("dev.xml", kDevice);
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "dev.xml"), std::nullopt);
  ASSERT_EQ(set->bind(2, "dev.xml"), std::nullopt);
  set->channel(0).mode = set->channel(2).mode = PortMode::IoLink;
  set->channel(1).mode = PortMode::DigitalIn;
  set->channel(1).pin4_position = "3";
  set->channel(1).pin4_bit = "0";
  // Channel 1: data at 0, events at 2 (span 3). Channel 3 starts at 3.
  set->channel(2).process_data_in->at(0).position = "3";
  set->channel(2).process_data_out->at(0).position = "1";
  for (auto& e : set->channel(2).events) e.Position = "4";
  EXPECT_TRUE(run_check(*set).passed);
  set->channel(2).process_data_in->at(0).position = "2";
  EXPECT_EQ(indices(run_check(*set)), std::vector<int>{1705});
}

TEST(Check, DataAreaOverflow) {
  Bound b;
  b.ch(0).process_data_in->at(0).position = "1438";
  for (auto& e : b.ch(0).events) e.Position = "0";
  CheckResult r = b.check();
  ASSERT_FALSE(r.passed);
  EXPECT_EQ(indices(r), std::vector<int>{1707});
  EXPECT_EQ(UiTexts().render(r.messages.back()), "Error!! Too many bytes used in ProcessData In (#1439)");
  b.ch(0).process_data_in->at(0).position = "0";
  b.ch(0).process_data_out->at(0).position = "1438";
  EXPECT_EQ(indices(b.check()), std::vector<int>{1708});
}

TEST(Check, SimpleTypes) {
  auto type = [](SimpleTypeKind k, int bits) {
    IoddSimpleType t;
    t.ActualSimpleDataType = k;
    t.BitLength = bits;
    return t;
  };
  // What each type takes, within what the image carries: the value as a 32-bit whole number.
  struct Case {
    IoddSimpleType t;
    const char* value;
    const char* takes;  // empty: taken
  };
  const Case cases[] = {
      {type(SimpleTypeKind::Boolean, 0), "1", ""},
      {type(SimpleTypeKind::Boolean, 0), "2", "0..1"},
      {type(SimpleTypeKind::Boolean, 0), "true", "0..1"},
      {type(SimpleTypeKind::UInteger, 8), "255", ""},
      {type(SimpleTypeKind::UInteger, 8), "256", "0..255"},
      {type(SimpleTypeKind::UInteger, 32), "4294967295", ""},
      {type(SimpleTypeKind::UInteger, 32), "4294967296", "0..4294967295"},
      // Wider types are cut to 32 bits by the image: refused rather than cut.
      {type(SimpleTypeKind::UInteger, 64), "18446744073709551615", "0..4294967295"},
      {type(SimpleTypeKind::UInteger, 64), "abc", "0..4294967295"},
      {type(SimpleTypeKind::Integer, 40), "letters", "-2147483648..2147483647"},
      {type(SimpleTypeKind::Integer, 64), "2147483648", "-2147483648..2147483647"},
      {type(SimpleTypeKind::Integer, 16), "-32768", ""},
      {type(SimpleTypeKind::Integer, 16), "32768", "-32768..32767"},
      {type(SimpleTypeKind::Integer, 8), " 5", "-128..127"},
      {type(SimpleTypeKind::Integer, 8), "+5", ""},
      // The image carries whole numbers: a fraction would reach the device as 0.
      {type(SimpleTypeKind::Float32, 0), "2", ""},
      {type(SimpleTypeKind::Float32, 0), "-7", ""},
      {type(SimpleTypeKind::Float32, 0), "1.5", "-2147483648..2147483647"},
      {type(SimpleTypeKind::Float32, 0), "1,5", "-2147483648..2147483647"},
      {type(SimpleTypeKind::Float32, 0), "1e3", "-2147483648..2147483647"},
      // A text would reach the device as 0.
      {type(SimpleTypeKind::String, 0), "anything", "-2147483648..4294967295"},
      {type(SimpleTypeKind::String, 0), "12", ""},
      {type(SimpleTypeKind::Time, 0), "", "-2147483648..4294967295"},
  };
  for (const Case& c : cases) {
    const auto problem = simple_value_problem(c.t, c.value);
    EXPECT_EQ(problem ? problem->takes : "", c.takes) << c.value;
  }
  EXPECT_EQ(simple_value_problem(type(SimpleTypeKind::UInteger, 8), "x")->type, "UIntegerT 8 bits");
}

// The message names the variable, the value typed, its type and what that type takes.
TEST(Check, AValueOutsideItsTypeNamesTheTypeAndRange) {
  Bound b;
  VariableItem& v = b.var(0, "64");
  v.Enable = true;
  v.Value = "abc";
  const CheckResult r = b.check();
  ASSERT_EQ(indices(r), std::vector<int>{1841});
  EXPECT_EQ(UiTexts().render(r.messages[0]),
            "Error in Channel #01!! Variable Index 64 and SubIndex : \"abc\" is not a value of UIntegerT 8 bits, "
            "which takes the whole numbers 0..255");
}

// Junk on a disabled item never reaches the image: the configuration builds, with a
// warning naming what could not be enabled as it stands.
TEST(Check, JunkOnADisabledItemIsAWarning) {
  struct Case {
    const char* field;
    const char* value;
    int problem;
  };
  const Case cases[] = {
      {"position", "1e400", 1727},      {"value", "\xd9\xa1", 1841}, {"time", "-1", 1747},
      {"read-position", "65536", 1838}, {"bit", "NaN", 1748},        {"event-bit", "NaN", 1839},
  };
  for (const Case& c : cases) {
    Bound b;
    VariableItem& v = b.var(0, "64");
    const std::string f = c.field;
    if (f == "position") v.Position = c.value;
    if (f == "value") v.Value = c.value;
    if (f == "time") v.Time = c.value;
    if (f == "read-position") v.read_position = c.value;
    if (f == "bit") v.Bit = c.value;
    if (f == "event-bit") b.ch(0).events.at(0).Bit = c.value;
    const CheckResult r = b.check();
    EXPECT_TRUE(r.passed) << c.field;
    ASSERT_EQ(indices(r), std::vector<int>{1842}) << c.field;
    EXPECT_EQ(std::get<MessageList>(r.messages[0].args[0]).items.at(0).index, c.problem) << c.field;
    EXPECT_EQ(r.messages[0].severity, Severity::Warning);
  }
}

// A real temperature sensor gives its process data a fractional offset, which the image
// cannot hold: bound with it rounded, and said at every check until the description's
// offset is back (never: it is no whole number), also after saving and opening again.
TEST(Check, FractionalOffsetOfADescriptionIsRoundedAndKeptSaying) {
  Workspace w;
  const std::string file = "Turck-TTMx-LIUPN-20140728-IODD1.1.xml";
  std::filesystem::copy_file(std::filesystem::path(CF_TEST_IODD_DIR) / file, w.paths.iodd_catalog() / file);
  auto set = w.open();
  ASSERT_FALSE(set->bind_io_link(0, file));
  const ProcessDataItem& temperature = set->channel(0).process_data_in->at(0);
  EXPECT_EQ(temperature.description_offset, "-289.6325099");
  EXPECT_EQ(temperature.offset, "-290");

  const auto rounded = [](const std::vector<Message>& messages) {
    std::vector<std::string> texts;
    for (const Message& m : messages)
      if (m.index == ui::kOffsetRounded) {
        EXPECT_EQ(m.severity, Severity::Warning);
        texts.push_back(UiTexts().render(m));
      }
    return texts;
  };
  const std::vector<std::string> said = rounded(rounded_offsets(*set, 0));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("-289.6325099 is stored as -290"), std::string::npos) << said[0];
  const std::vector<Message> check = check_configuration(*set);
  EXPECT_FALSE(has_error(check));
  EXPECT_EQ(rounded(check), said);

  ASSERT_FALSE(set->save_channel_file());
  auto again = w.open();
  EXPECT_EQ(again->channel(0).process_data_in->at(0).offset, "-290");
  EXPECT_EQ(rounded(check_configuration(*again)), said);
  // The register map flags it too.
  const RegisterMap m = build_register_map(*again, build_data_map(*again), {}, ByteOrder::HighFirst, true);
  EXPECT_EQ(std::count_if(m.rows.begin(), m.rows.end(),
                          [](const RegisterRow& r) { return r.description_offset == "-289.6325099"; }),
            1);
  // A user's own whole offset still differs from the description's: still said.
  again->channel(0).process_data_in->at(0).offset = "-289";
  EXPECT_EQ(rounded(check_configuration(*again)).size(), 1u);
}

// A channel file edited by hand: a variant the device has not maps none of the stored
// process data, which the images would still take as they stand. The check refuses it,
// so that what it passes the images take (a fuzz finding, kept as it was minimized).
TEST(Check, AStoredVariantTheDeviceHasNotIsRefused) {
  Workspace w;
  std::filesystem::create_directories(w.conf / "IODD");
  std::filesystem::copy_file(
      std::filesystem::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml",
      w.conf / "IODD" / "d.xml");
  const auto stored = [&](const std::string& condition) {
    write_text(w.set_access(),
               "<IO-Link><IO-Link_Channels><Channel><IODD_File FileName=\"d.xml\" Pin4Mode=\"IO-Link\"/><ProcessData>"
               "<processDataCondition>" +
                   condition +
                   "</processDataCondition><ProcessDataIn><o Position=\"9999\"/></ProcessDataIn></ProcessData>"
                   "</Channel></IO-Link_Channels></IO-Link>");
    return run_check(*w.open());
  };
  for (const char* condition : {"2", "-1", "7"}) {
    const CheckResult r = stored(condition);
    EXPECT_FALSE(r.passed) << condition;
    EXPECT_EQ(indices(r).back(), ui::kStoredVariantNotInDevice) << condition;
  }
  // One of its variants: the stored record is the model's, and the position is checked.
  const CheckResult in_range = stored("1");
  EXPECT_FALSE(in_range.passed);
  EXPECT_NE(indices(in_range).back(), ui::kStoredVariantNotInDevice);
}
