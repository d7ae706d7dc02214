/*
 * Follows the communication parameters from a stored ParGen.xml to an accepted or refused value.
 * read_par_gen yields a ParGenFile in which an element may be absent, editor_values completes it
 * into a CommParams, and write_par_gen stores that again, so the file tests chain these three in a
 * temporary directory of their own. check_communication and apply_comm_value work on a CommParams
 * in memory. Both return nothing on success and otherwise a message, whose index the tables
 * compare with 0 standing for success.
 */
#include "core/comm/comm_params.h"

#include <gtest/gtest.h>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/lang/ui_texts.h"
#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::read_text;
using cf::test::TempDir;
using cf::test::write_text;

namespace {

// The value goes in unescaped, so callers must pass text without markup characters. An empty value
// gives a start and an end tag, not the short form the writer uses for an empty password.
std::string element(Comm c, const std::string& value) {
  return std::string("<") + comm_element(c) + ">" + value + "</" + comm_element(c) + ">";
}

}  // namespace

TEST(ParGen, MissingFileShowsEditorDefaults) {
  TempDir dir;
  const ParGenFile f = read_par_gen(dir / "ParGen.xml");
  EXPECT_TRUE(f.status.is_missing());
  const CommParams p = editor_values(f);
  EXPECT_EQ(p, comm_editor_defaults());
  // The comparison above sets two results of the same library side by side, so a changed default
  // would pass it. These literals pin the values themselves.
  EXPECT_EQ(p[Comm::IOLink_SelectDevice], "GW52816-A1-4A");
  EXPECT_EQ(p[Comm::Modbus_TCP_Slave_IP4], "5");
  EXPECT_EQ(p[Comm::Eth_Conn_Secondary_DNS3], "4");
  EXPECT_EQ(p[Comm::Modbus_TCP_Slave_Port], "502");
  EXPECT_FALSE(p.flag(Comm::Modbus_TCP_Slave_EN_GAT));
}

TEST(ParGen, WritesTheExactDocumentAndTwiceTheSameBytes) {
  TempDir dir;
  CommParams p = comm_editor_defaults();
  p[Comm::Eth_Conn_Device_Name] = "gw-line4";
  p[Comm::Eth_Conn_DHCP_WiFi] = "1";  // never stored
  ASSERT_FALSE(write_par_gen(dir / "ParGen.xml", p));
  const std::string first = read_text(dir / "ParGen.xml");
  // Searching backwards from position 0 can match only at the very start, so this also proves that
  // no XML declaration comes before the root.
  EXPECT_EQ(first.rfind("<Par_Gen>", 0), 0u) << first;
  EXPECT_NE(first.find("</Par_Gen>\n<!--SW_VERSION = 1.016-->"), std::string::npos) << first;
  std::size_t last = 0;
  // The enum's numeric order is the order of the elements in the document. Leaving the closing
  // bracket out of the search lets it match a filled element as well as an empty one in short
  // form.
  for (int i = 0; i < kCommCount; ++i) {
    const std::size_t at = first.find(std::string("<") + comm_element(static_cast<Comm>(i)));
    // npos is the largest size_t, so without this stop a missing element would pass its own order
    // check below.
    ASSERT_NE(at, std::string::npos) << comm_element(static_cast<Comm>(i));
    EXPECT_GT(at, last) << "order of " << comm_element(static_cast<Comm>(i));
    last = at;
  }
  EXPECT_NE(first.find(element(Comm::Eth_Conn_DHCP_WiFi, "0")), std::string::npos);
  EXPECT_NE(first.find("<WebServer_Password />"), std::string::npos);

  // Takes the file through a full read, completion and write. The bytes can match because the
  // first write had already turned the WiFi flag into 0, so nothing is left to normalise.
  ASSERT_FALSE(write_par_gen(dir / "ParGen.xml", editor_values(read_par_gen(dir / "ParGen.xml"))));
  EXPECT_EQ(read_text(dir / "ParGen.xml"), first);
}

TEST(ParGen, ReadingRules) {
  TempDir dir;
  // Order scrambled by hand, a declaration and a comment before the root, a duplicate
  // element (the first wins), flags that are not exactly "1", an unknown variant and
  // one element missing.
  write_text(dir / "ParGen.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- edited -->\n<Whatever>" +
                 element(Comm::Modbus_TCP_Slave_Port, "1502") + element(Comm::Modbus_TCP_Slave_Port, "9") +
                 element(Comm::Eth_Conn_DHCP_Cable, "true") + element(Comm::Eth_Conn_Enable_DNS, " 1") +
                 element(Comm::Modbus_TCP_Slave_EN_GAT, "1") + element(Comm::IOLink_SelectDevice, "GW99999") +
                 element(Comm::Eth_Conn_DHCP_WiFi, "1") + element(Comm::Modbus_TCP_Slave_SM1, "999") +
                 element(Comm::Eth_Conn_Device_Name, "  spaced  ") + "</Whatever>");
  const ParGenFile f = read_par_gen(dir / "ParGen.xml");
  ASSERT_TRUE(f.status.ok());
  // The file object keeps a missing element apart from a stored one. Only editor_values fills the
  // gap, which is why the same field reads "0" further down.
  EXPECT_FALSE(f[Comm::Modbus_TCP_Slave_SM4]);
  const CommParams p = editor_values(f);
  EXPECT_EQ(p[Comm::Modbus_TCP_Slave_Port], "1502");
  // A flag counts as set only when its text is exactly "1": neither "true" nor " 1" with its
  // leading space does.
  EXPECT_EQ(p[Comm::Eth_Conn_DHCP_Cable], "0");
  EXPECT_EQ(p[Comm::Eth_Conn_Enable_DNS], "0");
  EXPECT_EQ(p[Comm::Modbus_TCP_Slave_EN_GAT], "1");
  EXPECT_EQ(p[Comm::Eth_Conn_DHCP_WiFi], "0");
  EXPECT_EQ(p[Comm::Modbus_TCP_Slave_SM1], "999");  // shown as stored, validated on OK
  EXPECT_EQ(p[Comm::Modbus_TCP_Slave_SM4], "0");
  EXPECT_EQ(p[Comm::Eth_Conn_Device_Name], "  spaced  ");
  EXPECT_EQ(p[Comm::IOLink_SelectDevice], "GW52816-A1-4A");

  // Saving makes the replacement of the unknown variant permanent. The two checks below read the
  // file without editor_values, so they see what was stored and not a value repaired on reading.
  ASSERT_FALSE(write_par_gen(dir / "ParGen.xml", p));
  EXPECT_EQ(*read_par_gen(dir / "ParGen.xml")[Comm::IOLink_SelectDevice], "GW52816-A1-4A");
  EXPECT_EQ(*read_par_gen(dir / "ParGen.xml")[Comm::Eth_Conn_Device_Name], "  spaced  ");
}

TEST(ParGen, VariantMatchIgnoresCase) {
  TempDir dir;
  write_text(dir / "ParGen.xml", "<Par_Gen>" + element(Comm::IOLink_SelectDevice, "gw52816-a1-2a-2b") + "</Par_Gen>");
  EXPECT_EQ(editor_values(read_par_gen(dir / "ParGen.xml"))[Comm::IOLink_SelectDevice], "GW52816-A1-2A-2B");
}

TEST(ParGen, MalformedFileIsReportedWithItsNameAndReason) {
  TempDir dir;
  // The port element is still open when the root's end tag comes, so the parser has to stop inside
  // the text and the offset is above 0.
  write_text(dir / "ParGen.xml", "<Par_Gen><Modbus_TCP_Slave_Port>502</Par_Gen>");
  const ParGenFile f = read_par_gen(dir / "ParGen.xml");
  ASSERT_TRUE(f.status.is_malformed());
  // The message is built from the status alone, so the status itself must carry the path and the
  // reason.
  const std::string text = UiTexts().render(malformed_file_message(f.status));
  EXPECT_NE(text.find((dir / "ParGen.xml").string()), std::string::npos) << text;
  EXPECT_NE(text.find(f.status.description()), std::string::npos) << text;
  EXPECT_FALSE(f.status.reason.empty());
  EXPECT_GT(f.status.offset, 0);
}

TEST(ParGen, VariantsAndPorts) {
  // Has to stop the test on failure, because the next line reads index 10, the last of eleven.
  ASSERT_EQ(device_variants().size(), 11u);
  EXPECT_EQ(device_variants()[10], "RV31KTP-4-M");
  // Class A and class B ports add up to the total, as in 2 + 4 = 6 for GW52816-A1-2A-4B. A name
  // that is not in the list must still give a usable layout, the one with eight class A ports.
  struct Case {
    const char* variant;
    int ports, a, b;
  };
  const Case cases[] = {{"GW52816-A1-4A", 4, 4, 0},    {"GW52816-A1-2A-2B", 4, 2, 2}, {"GW52816-A1-2B", 2, 0, 2},
                        {"GW52816-A1-4A-4B", 8, 4, 4}, {"GW52816-A1-2A-4B", 6, 2, 4}, {"RV31KTP-4-M", 8, 8, 0},
                        {"unknown", 8, 8, 0}};
  for (const Case& c : cases) {
    const PortLayout l = port_layout(device_variant_index(c.variant));
    EXPECT_EQ(l.ports, c.ports) << c.variant;
    EXPECT_EQ(l.class_a, c.a) << c.variant;
    EXPECT_EQ(l.class_b, c.b) << c.variant;
  }
}

TEST(ParGen, ValidationRulesInOrder) {
  // The overrides are laid over the defaults, so the empty list checks that the defaults pass. The
  // expected indexes run on by field: 1113 is the first primary DNS box and 1115 the third, 895
  // the first address box and 898 the fourth. Where a DNS box and an address box are both bad,
  // 1115 is expected, so DNS is checked first.
  struct Case {
    std::vector<std::pair<Comm, std::string>> set;
    int expected;  // 0: passes
  };
  const Case cases[] = {
      {{}, 0},
      {{{Comm::Eth_Conn_Primary_DNS1, "999"}}, 0},  // DNS box cleared: not validated
      {{{Comm::Eth_Conn_Enable_DNS, "1"}, {Comm::Eth_Conn_Primary_DNS1, "999"}}, 1113},
      {{{Comm::Eth_Conn_Enable_DNS, "1"}, {Comm::Eth_Conn_Secondary_DNS4, ""}}, 1120},
      {{{Comm::Eth_Conn_Enable_DNS, "1"}, {Comm::Eth_Conn_Primary_DNS3, "-1"}, {Comm::Modbus_TCP_Slave_IP1, "x"}},
       1115},
      {{{Comm::Modbus_TCP_Slave_IP1, "256"}}, 895},
      {{{Comm::Modbus_TCP_Slave_IP4, ""}}, 898},
      {{{Comm::Modbus_TCP_Slave_SM2, "2 5"}}, 900},
      {{{Comm::Modbus_TCP_Slave_GAT1, "abc"}}, 0},  // gateway box cleared
      {{{Comm::Modbus_TCP_Slave_EN_GAT, "1"}, {Comm::Modbus_TCP_Slave_GAT3, "abc"}}, 905},
      {{{Comm::Eth_Conn_DHCP_Cable, "1"}, {Comm::Modbus_TCP_Slave_IP2, "300"}}, 896},  // validated under DHCP too
      {{{Comm::Modbus_TCP_Slave_Port, "10000"}}, 907},
      {{{Comm::Modbus_TCP_Slave_Port, "65536"}}, 907},
      {{{Comm::Modbus_TCP_Slave_Port, "-1"}}, 907},
      {{{Comm::Modbus_TCP_Slave_Port, ""}}, 907},
      {{{Comm::Modbus_TCP_Slave_Port, "50.2"}}, 907},
      {{{Comm::Modbus_TCP_Slave_Port, "0"}}, 0},
      {{{Comm::Modbus_TCP_Slave_Port, "65535"}}, 0},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case keep one case's overrides out of the next.
    CommParams p = comm_editor_defaults();
    for (const auto& [field, value] : c.set) p[field] = value;
    const auto failure = check_communication(p);
    EXPECT_EQ(failure ? failure->index : 0, c.expected) << (c.set.empty() ? "" : comm_element(c.set.back().first));
  }
}

TEST(ParGen, ValuesSetByNameFollowTheEditorsRules) {
  // Texts count in UTF-16 units, as the edit box and the image builder do: seven "é"
  // (14 bytes) fit a 7-unit field, four characters outside the BMP (8 units) do not.
  const std::string e_acute = "\xC3\xA9";
  // One character, but two UTF-16 units, so four of them make 8. The password also refuses
  // non-ASCII text, yet the table expects the length refusal 1127 here, so length is checked
  // before characters.
  const std::string emoji = "\xF0\x9F\x94\xA7";
  std::string seven_e, four_emoji;
  for (int i = 0; i < 7; ++i) seven_e += e_acute;
  for (int i = 0; i < 4; ++i) four_emoji += emoji;
  struct Case {
    std::string element, value;
    int refusal;           // 0: taken
    std::string expected;  // the stored text when taken
  };
  const Case cases[] = {
      {"Modbus_TCP_Slave_Port", "503", 0, "503"},
      {"Modbus_TCP_Slave_Portt", "1", 1121, ""},
      {"Eth_Conn_DHCP_WiFi", "1", 1122, ""},
      {"Eth_Conn_DHCP_WiFi", "0", 0, "0"},
      {"Eth_Conn_Enable_DNS", "true", 1123, ""},
      {"Modbus_TCP_Slave_EN_GAT", "1", 0, "1"},
      {"IOLink_SelectDevice", "gw52816-a1-2a-2b", 0, "GW52816-A1-2A-2B"},
      {"IOLink_SelectDevice", "GW1", 1124, ""},
      {"Eth_Conn_Device_Name", seven_e, 0, seven_e},
      {"WebServer_Password", four_emoji, 1127, ""},
      {"WebServer_Password", "12345678", 1127, ""},
      {"Eth_Conn_Device_Name", std::string(31, 'n'), 0, std::string(31, 'n')},
      // The image keeps one byte of a character: the login printable ASCII only, the
      // device name up to U+00FF.
      {"WebServer_Username", "adm in~", 0, "adm in~"},
      {"WebServer_Username", "\xD9\xA1\xD9\xA2\xD9\xA3", ui::kCommCharacterNotHeld, ""},  // Arabic-Indic digits
      {"WebServer_Username", "adm" + e_acute, ui::kCommCharacterNotHeld, ""},
      {"WebServer_Password", "\xE6\x97\xA5\xE6\x9C\xAC", ui::kCommCharacterNotHeld, ""},
      {"Eth_Conn_Device_Name", "\xC3\x96lpumpe \xC3\xBF", 0, "\xC3\x96lpumpe \xC3\xBF"},  // up to U+00FF
      {"Eth_Conn_Device_Name", "Pumpe \xC4\x80", ui::kCommCharacterNotHeld, ""},
      {"Eth_Conn_Device_Name", "\xE6\x97\xA5\xE6\x9C\xAC", ui::kCommCharacterNotHeld, ""},
  };
  for (const Case& c : cases) {
    CommParams p = comm_editor_defaults();
    const CommParams before = p;
    const auto refusal = apply_comm_value(p, c.element, c.value);
    if (c.refusal) {
      ASSERT_TRUE(refusal) << c.element << "=" << c.value;
      EXPECT_EQ(refusal->index, c.refusal) << c.element << "=" << c.value;
      // A refusal must leave the whole set untouched, not just the named field.
      EXPECT_EQ(p, before);
    } else {
      // The streamed text is evaluated only when the assertion fails, so the empty result is not
      // dereferenced on success.
      ASSERT_FALSE(refusal) << c.element << "=" << c.value << ": " << UiTexts().render(*refusal);
      // Dereferencing the lookup relies on the value having been taken, which an unknown element
      // name never is.
      EXPECT_EQ(p[*comm_from_element(c.element)], c.expected);
    }
  }
  CommParams p;
  EXPECT_EQ(UiTexts().render(*apply_comm_value(p, "WebServer_Password", "12345678")),
            "WebServer_Password takes at most 7 characters");
  // The bytes D9 A1 decode to U+0661, and the message must show both the character and its code
  // point.
  EXPECT_EQ(UiTexts().render(*apply_comm_value(p, "WebServer_Username", "a\xD9\xA1")),
            "Error!! WebServer_Username cannot take the character '\xD9\xA1' (U+0661): the gateway stores only the "
            "characters U+0020\xE2\x80\x93U+007E");
}
