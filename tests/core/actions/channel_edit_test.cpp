#include "core/actions/channel_edit.h"

#include <gtest/gtest.h>

#include "core/lang/text_ids.h"
#include "core/lang/ui_texts.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using cf::test::Workspace;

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
      TChannel_IOLink& ch = set->channel(0);
      TVarObjValue& v = ch.Var_List[static_cast<std::size_t>(ch.Get_Index("64", "1"))];
      v.Enable = true;
      v.Value = "0";
      v.ReadPos = "0";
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
  ASSERT_TRUE(set->set_mode(1, "Disable"));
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
  ASSERT_TRUE(w.bound(true)->Save_Configuration() == std::nullopt);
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
