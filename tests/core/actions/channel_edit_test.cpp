#include "core/actions/channel_edit.h"

#include <gtest/gtest.h>

#include "core/app/configuration_lock.h"
#include "core/base/text_ids.h"
#include "core/channels/channel_check.h"
#include "core/image/image_build.h"
#include "core/lang/ui_texts.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using cf::test::read_text;
using cf::test::Workspace;
using cf::test::write_text;

namespace {

// Two demo devices on ports 1 and 2; when overlapping, a variable of port 1 is read into
// input byte 0, where port 1's process data lie (the check only warns of it).
struct TwoDevices : Workspace {
  TwoDevices() { catalog_demo_devices(); }
  std::unique_ptr<ChannelSet> bound(bool overlapping) const {
    auto set = open();
    EXPECT_EQ(set->bind_io_link(0, "Demo-Devices-AH4-20261212-IODD1.1.xml"), std::nullopt);
    EXPECT_EQ(set->bind_io_link(1, "Demo-Devices-PS200-20261212-IODD1.1.xml"), std::nullopt);
    if (overlapping) {
      Channel& ch = set->channel(0);
      VariableItem& v = ch.variables[static_cast<std::size_t>(ch.item_index("64", "1"))];
      v.Enable = true;
      v.Value = "0";
      v.read_position = "0";
    }
    return set;
  }
};

struct Recorded {
  std::vector<Message> told, asked;
  Answer answer = Answer::No;
  Prompts prompts() {
    return {[this](const Message& m) { told.push_back(m); },
            [this](const Message& m) {
              asked.push_back(m);
              return answer;
            }};
  }
};

}  // namespace

// OK with items sharing bits asks once, listing them; No goes back with nothing written.
TEST(SaveChannels, OverlapsAreAskedAboutBeforeSaving) {
  TwoDevices w;
  for (const Answer answer : {Answer::No, Answer::Yes}) {
    auto set = w.bound(true);
    Recorded r;
    r.answer = answer;
    const Outcome o = save_channels(*set, kEditorLockWait, r.prompts());
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_EQ(r.asked[0].index, ui::kOverlapQuestion);
    const std::string text = UiTexts().render(r.asked[0]);
    EXPECT_NE(text.find("\ninput 0.0: Channel #01 "), std::string::npos) << text;
    EXPECT_NE(text.find(" and Channel #01 "), std::string::npos) << text;
    EXPECT_EQ(static_cast<bool>(o), answer == Answer::Yes);
    EXPECT_EQ(std::filesystem::exists(w.set_access()), answer == Answer::Yes);
  }
}

// Without overlaps nothing is asked; a device on a disabled port is told, and saved.
TEST(SaveChannels, ADeviceOnADisabledPortIsToldAndSaved) {
  TwoDevices w;
  auto set = w.bound(false);
  ASSERT_TRUE(set->set_mode(1, PortMode::Disable));
  Recorded r;
  EXPECT_TRUE(save_channels(*set, kEditorLockWait, r.prompts()));
  EXPECT_TRUE(r.asked.empty());
  ASSERT_EQ(r.told.size(), 1u);
  EXPECT_EQ(UiTexts().render(r.told[0]), "Warning!! Port 2 has a device but is disabled");
  EXPECT_TRUE(std::filesystem::exists(w.set_access()));
}

// The command line's edits and check say the same as warnings and save.
TEST(EditChannels, OverlapsAreWarningsOnTheCommandLine) {
  TwoDevices w;
  ASSERT_TRUE(w.bound(true)->save_channel_file() == std::nullopt);
  Recorded r;
  const ChannelEdit o =
      edit_channels(w.paths, w.conf, kCommandLockWait, r.prompts(), [](ChannelSet&) { return ChannelEdit{}; });
  EXPECT_TRUE(o);
  EXPECT_TRUE(r.asked.empty());
  ASSERT_FALSE(r.told.empty());
  EXPECT_EQ(r.told.back().index, ui::kOverlapWarning);
  EXPECT_EQ(r.told.back().severity, Severity::Warning);
  std::unique_ptr<ChannelSet> set;
  ASSERT_EQ(read_channels(w.paths, w.conf, kCommandLockWait, set), std::nullopt);
  const std::vector<Message> check = check_channels(*set);
  ASSERT_FALSE(check.empty());
  EXPECT_FALSE(has_error(check));
  EXPECT_EQ(check.back().index, ui::kOverlapWarning);
}

namespace {

constexpr const char* kAh4 = "Demo-Devices-AH4-20261212-IODD1.1.xml";
constexpr const char* kPs200 = "Demo-Devices-PS200-20261212-IODD1.1.xml";

bool passes_check(const ChannelSet& set) { return !has_error(check_configuration(set)); }

// The moves said as the user reads them.
std::string moves_text(const ChannelEdit& e) {
  const auto m = moves_message(e);
  return m ? UiTexts().render(*m) : std::string();
}

}  // namespace

// A bind makes the port IO-Link whatever its mode; binding port 2 after port 3 places
// port 3 again after it, every moved item said old -> new, and the check passes.
TEST(ChannelEdits, BindingAnEarlierPortMovesTheLaterOnesAndSaysSo) {
  TwoDevices w;
  auto set = w.open();
  ASSERT_TRUE(set->set_mode(2, PortMode::DigitalIn));
  ASSERT_TRUE(bind_device(*set, 2, kPs200));
  EXPECT_EQ(set->channel(2).mode, PortMode::IoLink);
  const std::string port3_first = set->channel(2).pd_position_at(true, 0);

  const ChannelEdit e = bind_device(*set, 1, kAh4);
  ASSERT_TRUE(e) << UiTexts().render(*e.outcome.reason);
  EXPECT_EQ(set->channel(1).mode, PortMode::IoLink);
  EXPECT_EQ(e.placed, std::vector<int>{2});
  EXPECT_NE(set->channel(2).pd_position_at(true, 0), port3_first);
  EXPECT_TRUE(passes_check(*set));
  ASSERT_FALSE(e.moves.empty());
  for (const ItemMove& m : e.moves) {
    EXPECT_EQ(m.item.channel, 2);
    EXPECT_NE(std::pair(m.item.byte, m.item.bit), std::pair(m.byte, m.bit));
  }
  const std::string said = moves_text(e);
  EXPECT_NE(said.find("input " + port3_first + ".0 → " + set->channel(2).pd_position_at(true, 0) +
                      ".0: Channel #03 process data in PI_Standard/"),
            std::string::npos)
      << said;

  // A bind that leaves the later ports in order moves nothing.
  const ChannelEdit again = bind_device(*set, 1, kAh4);
  EXPECT_TRUE(again.placed.empty());
  EXPECT_EQ(moves_message(again), std::nullopt);
}

// A configuration the earlier editor saved: port 2's device on a disabled port, its items
// on port 3's bytes. Enabling it moves port 3; unbinding disables the port again.
TEST(ChannelEdits, EnablingAPortBetweenTwoBoundOnesMovesTheNext) {
  TwoDevices w;
  auto set = w.open();
  ASSERT_TRUE(bind_device(*set, 0, kAh4));
  ASSERT_TRUE(bind_device(*set, 2, kPs200));
  ASSERT_EQ(set->bind(1, kPs200), std::nullopt);  // the mode stays "Disable", as it did
  ASSERT_TRUE(set->set_mode(1, PortMode::Disable));
  ASSERT_TRUE(passes_check(*set));

  const ChannelEdit e = set_port_mode(*set, 1, PortMode::IoLink);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.placed, std::vector<int>{2});
  EXPECT_FALSE(e.moves.empty());
  EXPECT_TRUE(passes_check(*set));

  ASSERT_TRUE(unbind_device(*set, 1));
  EXPECT_EQ(set->channel(1).mode, PortMode::Disable);
  EXPECT_EQ(set->iodd(1), nullptr);
  // A digital port stays digital when its device goes.
  ASSERT_TRUE(set->set_mode(2, PortMode::DigitalOut));
  ASSERT_TRUE(unbind_device(*set, 2));
  EXPECT_EQ(set->channel(2).mode, PortMode::DigitalOut);
}

// A port set back to IO-Link after the port before it grew onto its bytes is placed
// itself, after that port, and its moves are said.
TEST(ChannelEdits, IoLinkAgainPlacesThePortItselfAfterAnEarlierOneGrew) {
  TwoDevices w;
  auto set = w.open();
  ASSERT_TRUE(bind_device(*set, 0, kPs200));
  ASSERT_TRUE(bind_device(*set, 1, kAh4));
  ASSERT_TRUE(set_port_mode(*set, 1, PortMode::Disable));
  ASSERT_TRUE(bind_device(*set, 0, kAh4));  // port 2 is disabled: it stays where it was
  const std::string port2_first = set->channel(1).pd_position_at(true, 0);

  const ChannelEdit e = set_port_mode(*set, 1, PortMode::IoLink);
  ASSERT_TRUE(e) << UiTexts().render(*e.outcome.reason);
  EXPECT_EQ(e.placed, std::vector<int>{1});
  EXPECT_NE(set->channel(1).pd_position_at(true, 0), port2_first);
  EXPECT_TRUE(passes_check(*set));
  ASSERT_FALSE(e.moves.empty());
  for (const ItemMove& m : e.moves) EXPECT_EQ(m.item.channel, 1);
  EXPECT_NE(moves_text(e).find("input " + port2_first + ".0 → "), std::string::npos) << moves_text(e);
}

// Mode and pins in one step: a value the port does not take refuses the whole edit, and
// the mode and pins stay as they were.
TEST(ChannelEdits, AModeEditIsTakenWholeOrNotAtAll) {
  TwoDevices w;
  w.variant("GW52816-A1-2A-2B");  // ports 1-2 class B
  auto set = w.open();
  const struct {
    PortMode mode;
    FieldValues<PinField> pins;
    int refusal;  // 0: taken
  } cases[] = {
      {PortMode::DigitalIn, {{PinField::Pin4Position, "40"}, {PinField::Pin4Bit, "3"}}, 0},
      {PortMode::DigitalOut, {{PinField::Pin4Position, "41"}, {PinField::Pin2Read, true}}, ui::kPinFieldNotTaken},
      // A text where a switch is taken (what the command line could not read as one).
      {PortMode::DigitalOut, {{PinField::Pin4Invert, "maybe"}}, ui::kSwitchValue},
      // Pin 2 reads one of its input types; another text is refused, not stored.
      {PortMode::DigitalOut, {{PinField::Pin2InputType, "PNP"}}, ui::kInputTypeValue},
  };
  for (const auto& c : cases) {
    const ChannelEdit e = set_port_mode(*set, 0, c.mode, c.pins);
    EXPECT_EQ(static_cast<bool>(e), c.refusal == 0) << stored_name(c.mode);
    if (c.refusal) EXPECT_EQ(e.outcome.reason->index, c.refusal) << stored_name(c.mode);
    EXPECT_EQ(set->channel(0).mode, PortMode::DigitalIn) << stored_name(c.mode);
    EXPECT_EQ(set->channel(0).pin4_position, "40") << stored_name(c.mode);
  }
}

// Place: the port and every later one with a device, scaling, events and variables kept;
// a variant choice places its port after the ports before it.
TEST(ChannelEdits, PlaceKeepsScalingEventsAndVariables) {
  TwoDevices w;
  auto set = w.open();
  ASSERT_TRUE(bind_device(*set, 0, kAh4));
  ASSERT_TRUE(bind_device(*set, 1, kPs200));
  ASSERT_TRUE(edit_process_data_item(*set, 1, true, ItemRef::at_row(3),
                                     {{ProcessDataField::Gradient, "0.5"}, {ProcessDataField::Position, "0"}}));
  ASSERT_TRUE(edit_event(*set, 1, ItemRef::at_row(1), {{EventField::Enable, true}, {EventField::TimeOut, "250"}}));
  ASSERT_TRUE(edit_variable(*set, 1, item_ref("67"), {{VariableField::Enable, true}, {VariableField::Value, "2"}}));
  ASSERT_FALSE(passes_check(*set));

  const ChannelEdit e = place_ports(*set, 0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.placed, (std::vector<int>{0, 1}));
  EXPECT_TRUE(passes_check(*set));
  const Channel& ch = set->channel(1);
  EXPECT_EQ(ch.pd_gradient(true, "PI_Standard", "3"), "0.5");
  EXPECT_NE(ch.pd_position(true, "PI_Standard", "3"), "0");
  EXPECT_TRUE(ch.events[0].Enable);
  EXPECT_EQ(ch.events[0].timeout, "250");
  EXPECT_TRUE(ch.variable_enabled("67", ""));
  EXPECT_EQ(ch.variable_value("67", ""), "2");
  EXPECT_NE(moves_text(e).find("input 0.0 → "), std::string::npos) << moves_text(e);

  const ChannelEdit variant = choose_variant(*set, 1, 1);
  ASSERT_TRUE(variant);
  EXPECT_EQ(set->channel(1).condition, 1);
  EXPECT_NE(set->channel(1).pd_position_at(true, 0), "0");
  EXPECT_TRUE(passes_check(*set));
  EXPECT_EQ(choose_variant(*set, 0, 0).outcome.reason->index, ui::kNoVariantChoice);  // the AH4 has one
  EXPECT_EQ(choose_variant(*set, 1, 2).outcome.reason->index, ui::kVariantNotOffered);
  EXPECT_EQ(place_ports(*set, 2).outcome.reason->index, ui::kNothingToPlace);
}

// OK never saves over 8 made-up ports when ParGen.xml cannot be read.
TEST(SaveChannels, AnUnreadableParGenRefusesWithTheReason) {
  TwoDevices w;
  write_text(w.conf / "ParGen.xml", "<Par_Gen><IOLink_SelectDevice>");
  auto set = w.open();
  ASSERT_TRUE(bind_device(*set, 0, kAh4));
  Recorded r;
  const Outcome o = save_channels(*set, kEditorLockWait, r.prompts());
  ASSERT_FALSE(o);
  ASSERT_TRUE(o.reason);
  EXPECT_NE(UiTexts().render(*o.reason).find("ParGen.xml"), std::string::npos) << UiTexts().render(*o.reason);
  EXPECT_FALSE(std::filesystem::exists(w.set_access()));
}

// Nobody waits on a person holding the lock: while a question is asked, another program
// can take the configuration's lock at once; the answer counts for the file as asked.
TEST(SaveChannels, QuestionsAreAskedWithoutTheLock) {
  TwoDevices w;
  ASSERT_EQ(w.bound(false)->save_channel_file(), std::nullopt);
  auto set = w.open();
  write_text(w.set_access(), read_text(w.set_access()) + "<!-- another program -->");
  int asked = 0;
  bool lock_was_free = false;
  Prompts prompts;
  prompts.ask = [&](const Message& m) {
    ++asked;
    EXPECT_EQ(m.index, ui::kFileChangedOnDisk);
    ConfigurationLock other(w.conf);
    lock_was_free = !other.acquire(std::chrono::milliseconds(0));
    return Answer::Yes;
  };
  EXPECT_TRUE(save_channels(*set, kEditorLockWait, prompts));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(lock_was_free);

  // Changed again while the question was open: asked again, for what is there now.
  write_text(w.set_access(), read_text(w.set_access()) + "<!-- once more -->");
  asked = 0;
  prompts.ask = [&](const Message&) {
    if (++asked == 1) write_text(w.set_access(), read_text(w.set_access()) + "<!-- and again -->");
    return Answer::Yes;
  };
  EXPECT_TRUE(save_channels(*set, kEditorLockWait, prompts));
  EXPECT_EQ(asked, 2);
}

// Every read of a configuration takes its lock: a report waits for a writer, and says so.
TEST(ReadChannels, AReportWaitsForTheWriter) {
  TwoDevices w;
  ConfigurationLock writer(w.conf);
  ASSERT_EQ(writer.acquire(std::chrono::milliseconds(0)), std::nullopt);
  std::unique_ptr<ChannelSet> set;
  const auto busy = read_channels(w.paths, w.conf, std::chrono::milliseconds(0), set);
  ASSERT_TRUE(busy);
  EXPECT_EQ(set, nullptr);
  writer.release();
  EXPECT_EQ(read_channels(w.paths, w.conf, std::chrono::milliseconds(0), set), std::nullopt);
}

// A record edited by hand that the editor's model does not hold (no item of the device has
// its key, or the description gives the field) is refused by the check as the build
// refuses it, naming the record, the field, the value and the range.
TEST(CheckChannels, RefusesWhatTheBuildRefusesInStoredRecords) {
  TwoDevices w;
  ASSERT_EQ(w.bound(false)->save_channel_file(), std::nullopt);
  const std::string saved = read_text(w.set_access());
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = saved;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::pair<std::string, std::string> cases[] = {
      {with("<Event Enable=\"False\" Code=\"16912\"", "<Event Enable=\"True\" Code=\"abc\""),
       "Channel #02!! Event abc Code = abc cannot be written into the image: the gateway takes [0..65535]"},
      {with("BitLength=\"16\"", "BitLength=\"-1\""),
       "BitLength = -1 cannot be written into the image: the gateway "
       "takes [0..256]"},
  };
  for (const auto& [file, said] : cases) {
    write_text(w.set_access(), file);
    std::unique_ptr<ChannelSet> set;
    ASSERT_EQ(read_channels(w.paths, w.conf, kCommandLockWait, set), std::nullopt);
    EXPECT_FALSE(has_error(check_configuration(*set)));  // the model holds nothing of it
    const std::vector<Message> check = check_channels(*set);
    ASSERT_TRUE(has_error(check)) << said;
    EXPECT_NE(UiTexts().render(check.back()).find(said), std::string::npos) << UiTexts().render(check.back());
    Images images;
    const auto refusal = build_images(w.paths, w.conf, images);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(UiTexts().render(*refusal), UiTexts().render(check.back()));
  }
  // The file as saved builds, and the check passes it.
  write_text(w.set_access(), saved);
  std::unique_ptr<ChannelSet> set;
  ASSERT_EQ(read_channels(w.paths, w.conf, kCommandLockWait, set), std::nullopt);
  EXPECT_FALSE(has_error(check_channels(*set)));
  Images images;
  EXPECT_EQ(build_images(w.paths, w.conf, images), std::nullopt);
}

// The overlap lines are in the user's language, from the same texts as the rest.
TEST(SaveChannels, OverlapLinesAreTranslated) {
  TwoDevices w;
  auto set = w.bound(true);
  UiTexts german;
  ASSERT_TRUE(german.load_language_file(std::filesystem::path(CF_DATA_DIR) / "LANGUAGE" / "Deutsch.lng"));
  const std::vector<Message> check = check_channels(*set);
  ASSERT_EQ(check.back().index, ui::kOverlapWarning);
  const std::string text = german.render(check.back());
  EXPECT_NE(text.find("\nEingang 0.0: Kanal #01 Prozessdaten Eingang "), std::string::npos) << text;
  EXPECT_NE(text.find(" und Kanal #01 Variable gelesen 64/1"), std::string::npos) << text;
  EXPECT_EQ(text.find("\ninput "), std::string::npos) << text;
}

// A typed number the gateway cannot hold is refused where it is typed, on enabled and
// disabled items alike, and nothing of the edit is kept.
TEST(ChannelEdits, ATypedValueOutsideItsRangeIsRefusedAndNothingChanges) {
  TwoDevices w;
  auto set = w.bound(false);
  const std::string before = set->contents();
  struct Case {
    const char* what;
    std::function<ChannelEdit(ChannelSet&)> edit;
    int refusal;
  };
  const auto var = [](VariableField f, const char* value, bool enable) {
    return [=](ChannelSet& s) {
      FieldValues<VariableField> values{{VariableField::Time, "5"}, {f, value}};
      if (enable) values.insert(values.begin(), {VariableField::Enable, true});
      return edit_variable(s, 1, item_ref("67"), values);
    };
  };
  const auto event = [](EventField f, const char* value, bool enable) {
    return [=](ChannelSet& s) {
      FieldValues<EventField> values{{f, value}};
      if (enable) values.insert(values.begin(), {EventField::Enable, true});
      return edit_event(s, 1, ItemRef::at_row(1), values);
    };
  };
  const auto pd = [](ProcessDataField c, const char* value) {
    return [=](ChannelSet& s) {
      return edit_process_data_item(s, 1, true, ItemRef::at_row(1), {{ProcessDataField::Offset, "3"}, {c, value}});
    };
  };
  const Case cases[] = {
      {"position 65536", var(VariableField::Position, "65536", true), ui::kVariablePositionOutside},
      {"position 2147483648", var(VariableField::Position, "2147483648", true), ui::kVariablePositionOutside},
      {"read-position 65536", var(VariableField::ReadPosition, "65536", true), ui::kVariableReadPositionOutside},
      {"value abc", var(VariableField::Value, "abc", true), ui::kVariableValueNotOfType},
      {"value 1.5", var(VariableField::Value, "1.5", true), ui::kVariableValueNotOfType},
      {"disabled position 1e400", var(VariableField::Position, "1e400", false), ui::kVariablePositionInvalid},
      {"disabled value ١", var(VariableField::Value, "\xd9\xa1", false), ui::kVariableValueNotOfType},
      {"disabled time -1", var(VariableField::Time, "-1", false), ui::kVariableTimeInvalid},
      {"disabled bit NaN", var(VariableField::Bit, "NaN", false), ui::kVariableBitInvalid},
      {"event bit 8", event(EventField::Bit, "8", true), ui::kEventBitInvalid},
      {"event bit -1", event(EventField::Bit, "-1", true), ui::kEventBitInvalid},
      {"event bit 1.5", event(EventField::Bit, "1.5", true), ui::kEventBitInvalid},
      {"event bit empty", event(EventField::Bit, "", true), ui::kEventBitInvalid},
      {"event bit 2^63", event(EventField::Bit, "9223372036854775808", true), ui::kEventBitInvalid},
      {"disabled event bit 99", event(EventField::Bit, "99", false), ui::kEventBitInvalid},
      {"event time-out -1", event(EventField::TimeOut, "-1", false), ui::kEventTimeOutInvalid},
      // Texts go into the channel file as they are typed: never repaired behind the user's back.
      {"mnemonic \\xff", event(EventField::Mnemonic, "Hot\xff", false), ui::kInvalidUtf8},
      {"mnemonic U+FFFF", event(EventField::Mnemonic, "Hot\xEF\xBF\xBF", true), ui::kNotXmlCharacter},
      {"mnemonic tab", event(EventField::Mnemonic, "a\tb", true), ui::kControlCharacter},
      {"gradient 1e39", pd(ProcessDataField::Gradient, "1e39"), ui::kProcessDataInChecks.gradient},
      {"gradient -1e39", pd(ProcessDataField::Gradient, "-1e39"), ui::kProcessDataInChecks.gradient},
      {"gradient 1e-50", pd(ProcessDataField::Gradient, "1e-50"), ui::kProcessDataInChecks.gradient},
      {"offset 40000", pd(ProcessDataField::Offset, "40000"), ui::kProcessDataInChecks.offset},
  };
  for (const Case& c : cases) {
    const ChannelEdit e = c.edit(*set);
    ASSERT_FALSE(e) << c.what;
    ASSERT_TRUE(e.outcome.reason) << c.what;
    EXPECT_EQ(e.outcome.reason->index, c.refusal) << c.what;
    EXPECT_EQ(set->contents(), before) << c.what;
  }
  // Numbers in range are taken, stored without the blanks around them.
  ASSERT_TRUE(
      edit_variable(*set, 1, item_ref("67"), {{VariableField::Position, " 700 "}, {VariableField::Value, "7"}}));
  EXPECT_EQ(set->channel(1).variable_position_of("67", ""), "700");
  ASSERT_TRUE(edit_event(*set, 1, ItemRef::at_row(1), {{EventField::Bit, "7"}}));
  ASSERT_TRUE(
      edit_process_data_item(*set, 1, true, ItemRef::at_row(1), {{ProcessDataField::Gradient, "-3.40282347e38"}}));
}

// A unit is typed by its code or its symbol; a symbol of several units, an unknown code
// or a name of none is refused with what would do, and nothing is stored.
TEST(ChannelEdits, AUnitIsTakenByCodeOrSymbol) {
  TwoDevices w;
  auto set = w.bound(false);
  const auto unit = [&](const char* typed) {
    return edit_process_data_item(*set, 1, true, ItemRef::at_row(3), {{ProcessDataField::UnitCode, typed}});
  };
  const auto stored = [&] { return set->channel(1).process_data_in->at(2).unitCode; };
  struct Case {
    const char* typed;
    const char* code;  // stored; empty: refused
    int refusal;
    const char* said;
  };
  const Case cases[] = {
      {"bar", "1137", 0, ""},
      {"1001", "1001", 0, ""},
      {" kPa ", "1133", 0, ""},
      {"none", "-1", 0, ""},
      {"Pa", "1130", 0, ""},
      {"g", "", ui::kUnitSymbolAmbiguous, "g is the symbol of several units: 1089 g, 1658 g; give the code"},
      {"pH", "", ui::kUnitSymbolAmbiguous, "1274 pH, 1422 pH"},
      {"9999", "", ui::kUnitUnknownCode, "has the code 9999"},
      {"BAR", "", ui::kUnitUnknown, "close: 1137 bar"},
      {"kpa", "", ui::kUnitUnknown, "1133 kPa"},
      {"zzz", "", ui::kUnitUnknown, "close: -"},
  };
  for (const Case& c : cases) {
    const std::string before = stored();
    const ChannelEdit e = unit(c.typed);
    if (c.refusal == 0) {
      EXPECT_TRUE(e) << c.typed;
      EXPECT_EQ(stored(), c.code) << c.typed;
      continue;
    }
    ASSERT_FALSE(e) << c.typed;
    EXPECT_EQ(e.outcome.reason->index, c.refusal) << c.typed;
    EXPECT_NE(UiTexts().render(*e.outcome.reason).find(c.said), std::string::npos)
        << UiTexts().render(*e.outcome.reason);
    EXPECT_EQ(stored(), before) << c.typed;
  }
}

// An offset stored rounded is said at the bind and in the check's report, not at every save.
TEST(SaveChannels, ARoundedOffsetIsNotToldAtEverySave) {
  Workspace w;
  const std::string file = "Turck-TTMx-LIUPN-20140728-IODD1.1.xml";
  std::filesystem::copy_file(std::filesystem::path(CF_TEST_IODD_DIR) / file, w.paths.iodd_catalog() / file);
  auto set = w.open();
  const ChannelEdit bound = bind_device(*set, 0, file);
  ASSERT_TRUE(bound);
  ASSERT_EQ(bound.notes.size(), 1u);
  EXPECT_EQ(bound.notes[0].index, ui::kOffsetRounded);
  Recorded r;
  ASSERT_TRUE(save_channels(*set, kEditorLockWait, r.prompts()));
  for (const Message& m : r.told) EXPECT_NE(m.index, ui::kOffsetRounded);
  bool in_report = false;
  for (const Message& m : check_channels(*set)) in_report = in_report || m.index == ui::kOffsetRounded;
  EXPECT_TRUE(in_report);
}
