#include "core/actions/communication.h"

#include <gtest/gtest.h>

#include "core/app/app_paths.h"
#include "core/app/configuration_lock.h"
#include "core/base/text_ids.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using cf::test::read_text;
using cf::test::Workspace;
using cf::test::write_text;

// OK of Set Communication asks about a file changed meanwhile before it takes the lock,
// so another program is not kept waiting on the user.
TEST(SaveCommunication, TheQuestionIsAskedWithoutTheLock) {
  Workspace w;
  CommunicationFile opened;
  ASSERT_EQ(open_communication(w.conf, kEditorLockWait, opened), std::nullopt);
  write_text(AppPaths::par_gen_file(w.conf), "<Par_Gen><Modbus_TCP_Slave_Port>2502</Modbus_TCP_Slave_Port></Par_Gen>");
  bool lock_was_free = false;
  Prompts prompts;
  prompts.ask = [&](const Message& m) {
    EXPECT_EQ(m.index, ui::kFileChangedOnDisk);
    ConfigurationLock other(w.conf);
    lock_was_free = !other.acquire(std::chrono::milliseconds(0));
    return Answer::Yes;
  };
  CommParams values = opened.values;
  values[Comm::Modbus_TCP_Slave_Port] = "1502";
  EXPECT_TRUE(save_communication(w.conf, values, opened, kEditorLockWait, prompts));
  EXPECT_TRUE(lock_was_free);
  EXPECT_NE(read_text(AppPaths::par_gen_file(w.conf)).find(">1502<"), std::string::npos);
}

// One rule for a typed value, in the editor as on the command line: a changed text over
// its field's length is refused; a longer one written into the file by hand is kept.
TEST(SaveCommunication, ChangedValuesKeepTheTypedRules) {
  Workspace w;
  const std::string hand_made(40, 'N');
  write_text(AppPaths::par_gen_file(w.conf),
             "<Par_Gen><Eth_Conn_Device_Name>" + hand_made + "</Eth_Conn_Device_Name></Par_Gen>");
  const struct {
    Comm field;
    std::string value;
    int refusal;  // 0: saved
  } cases[] = {
      {Comm::Eth_Conn_Device_Name, std::string(32, 'x'), ui::kCommTooLong},
      {Comm::WebServer_Password, "12345678", ui::kCommTooLong},
      {Comm::WebServer_Username, "a\xff", ui::kInvalidUtf8},
      {Comm::Eth_Conn_Device_Name, "gw\xEF\xBF\xBF", ui::kNotXmlCharacter},
      {Comm::WebServer_Username,
       "\xEF\xBF\xBE"
       "a",
       ui::kNotXmlCharacter},
      {Comm::Modbus_TCP_Slave_Port, "1502", 0},  // the hand-made name unchanged
  };
  for (const auto& c : cases) {
    CommunicationFile opened;
    ASSERT_EQ(open_communication(w.conf, kEditorLockWait, opened), std::nullopt);
    CommParams values = opened.values;
    values[c.field] = c.value;
    const Outcome o = save_communication(w.conf, values, opened, kEditorLockWait, Prompts{});
    EXPECT_EQ(static_cast<bool>(o), c.refusal == 0) << comm_element(c.field);
    if (c.refusal) {
      ASSERT_TRUE(o.reason);
      EXPECT_EQ(o.reason->index, c.refusal) << comm_element(c.field);
    }
    // The same value on the command line.
    const auto set = set_communication(w.conf, {{comm_element(c.field), c.value}}, kCommandLockWait);
    EXPECT_EQ(set ? set->index : 0, c.refusal) << comm_element(c.field);
  }
  EXPECT_NE(read_text(AppPaths::par_gen_file(w.conf)).find(hand_made), std::string::npos);
}
