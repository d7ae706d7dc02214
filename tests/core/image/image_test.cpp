// Bank 1 and bank 2, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/channels/channel_set.h"
#include "core/comm/comm_params.h"
#include "core/image/image_build.h"
#include "core/image/iolink_tables.h"
#include "core/lang/ui_texts.h"
#include "tests/support/build_result.h"
#include "tests/support/channel_fixture.h"
#include "tests/support/system.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies n bytes out of the image without a bounds check, so offset + n must not exceed its size.
Bytes at(const Bytes& image, std::size_t offset, std::size_t n) {
  return Bytes(image.begin() + static_cast<std::ptrdiff_t>(offset),
               image.begin() + static_cast<std::ptrdiff_t>(offset + n));
}

// Reads four bytes with the lowest first: 88 0F 00 00 gives 3976. All four must lie inside the
// image.
std::uint32_t u32(const Bytes& image, std::size_t offset) {
  return static_cast<std::uint32_t>(get_le(&image[offset], 4));
}

// The order of the Channel elements sets the numbers: the first one is channel 1, the second
// channel 2.
std::string channels_file(const std::string& channels) {
  return "<IO-Link><IO-Link_Channels>" + channels + "</IO-Link_Channels></IO-Link>";
}

// body goes in as children after IODD_File, extra as further attributes of IODD_File itself.
// Nothing is escaped, so both must already be well-formed XML.
std::string channel(const std::string& mode, const std::string& file = "", const std::string& body = "",
                    const std::string& extra = "") {
  return "<Channel><IODD_File FileName=\"" + file + "\" Pin4Mode=\"" + mode + "\" " + extra + "/>" + body +
         "</Channel>";
}

// A configuration with one device in its IODD folder.
struct Config : Workspace {
  // dev.xml has to be there before a build, because the channels of most tests name it as their
  // device.
  Config() {
    fs::create_directories(conf / "IODD");
    write_text(conf / "IODD" / "dev.xml", iodd_text(""));
  }
  // The qualified name is needed, since a plain build would find this member instead of the free
  // function. Tests rewrite files between calls and expect the new content in the result.
  BuildResult build() const { return cf::test::build(paths, conf); }
};

}  // namespace

TEST(Bank1, EditorDefaults) {
  Config c;
  ASSERT_FALSE(write_par_gen(c.conf / "ParGen.xml", comm_editor_defaults()));
  const BuildResult r = c.build();
  ASSERT_FALSE(r.refusal);
  const Bytes& b = r.images.bank1;
  // An ASSERT, because the checks below index the image directly and a shorter one would be read
  // past its end.
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(at(b, 0x028, 4), (Bytes{192, 168, 0, 5}));
  EXPECT_EQ(at(b, 0x02C, 4), (Bytes{255, 255, 255, 0}));
  EXPECT_EQ(at(b, 0x030, 4), (Bytes{255, 255, 255, 255}));
  // Three 16-bit numbers, low byte first: 0x2710 is 10000, and 0x01F6 is the port 502, stored
  // twice.
  EXPECT_EQ(at(b, 0x034, 6), (Bytes{0x10, 0x27, 0xF6, 0x01, 0xF6, 0x01}));
  EXPECT_EQ(b[0x061], 0x40);
  // DNS is off in the defaults, so both server addresses are written as zeros whatever octets the
  // parameters hold.
  EXPECT_EQ(at(b, 0x53C, 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(at(b, 0x58C, 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(at(b, 0x66C, 8), (Bytes{'1', '.', '0', '1', '6', 0, 0, 0}));
  EXPECT_EQ(u32(b, 0x0C4), 0x80000u);
  EXPECT_EQ(u32(b, 0x5F8), 0x80000u);
  EXPECT_EQ(u32(b, 0x70C), 0xC0000u);
  // The number of channels with a header in bank 2. No channel file exists here, so it is 0 and
  // bank 2 comes out empty.
  EXPECT_EQ(u32(b, 0x5F4), 0u);
  EXPECT_EQ(at(b, 0x7FC, 4), (Bytes{0x88, 0x0F, 0x00, 0x00}));  // 3976
  EXPECT_TRUE(r.images.bank2.empty());
}

TEST(Bank1, WithoutParGen) {
  Config c;
  const BuildResult r = c.build();
  ASSERT_FALSE(r.refusal);
  const Bytes& b = r.images.bank1;
  // As 32-bit numbers with the low byte first: 250000, 250000, 0 and 9600.
  EXPECT_EQ(at(b, 0x000, 16), (Bytes{0x90, 0xD0, 0x03, 0, 0x90, 0xD0, 0x03, 0, 0, 0, 0, 0, 0x80, 0x25, 0, 0}));
  EXPECT_EQ(at(b, 0x028, 4), (Bytes{192, 168, 2, 205}));
  EXPECT_EQ(at(b, 0x036, 4), (Bytes{0x11, 0x27, 0x11, 0x27}));
  // The parentheses matter: Bytes(8, 8) is eight bytes of value 8, while braces would make a
  // vector of two bytes.
  EXPECT_EQ(at(b, 0x1B4, 8), Bytes(8, 8));
  // The version text is absent without a ParGen.xml; with the editor's file the same eight bytes
  // hold 1.016.
  EXPECT_EQ(at(b, 0x66C, 8), Bytes(8, 0));
  EXPECT_EQ(at(b, 0x7FC, 4), (Bytes{0x9E, 0x0D, 0x00, 0x00}));  // 3486
}

TEST(Bank1, ValuesFromParGen) {
  Config c;
  CommParams p = comm_editor_defaults();
  p[Comm::Modbus_TCP_Slave_EN_GAT] = "1";
  p[Comm::Eth_Conn_Enable_DNS] = "1";
  p[Comm::Eth_Conn_Secondary_DNS2] = "44";
  p[Comm::Eth_Conn_DHCP_Cable] = "1";
  // 4465 is 0x1171. Its two bytes differ, so a swapped byte order would show as 0x11, 0x71.
  p[Comm::Modbus_TCP_Slave_Port] = "4465";
  p[Comm::Modbus_TCP_Slave_Read_Input_Register] = "1";
  ASSERT_FALSE(write_par_gen(c.conf / "ParGen.xml", p));
  Bytes b = c.build().images.bank1;
  EXPECT_EQ(at(b, 0x030, 4), (Bytes{192, 168, 0, 1}));
  EXPECT_EQ(at(b, 0x58C, 4), (Bytes{8, 8, 8, 8}));
  EXPECT_EQ(at(b, 0x53C, 4), (Bytes{8, 44, 4, 4}));
  EXPECT_EQ(at(b, 0x4E8, 2), (Bytes{1, 0}));
  EXPECT_EQ(at(b, 0x036, 2), (Bytes{0x71, 0x11}));
  EXPECT_EQ(b[0x061], 0);

  // A hand-edited file: long names are cut, a zero byte always ends them.
  write_text(c.conf / "ParGen.xml", "<Par_Gen><Eth_Conn_Device_Name>" + std::string(40, 'N') +
                                        "</Eth_Conn_Device_Name>"
                                        "<WebServer_Username>administrator</"
                                        "WebServer_Username><WebServer_Password>p\xC3\xA4ssw0rd!</WebServer_Password>"
                                        "</Par_Gen>");
  // The hand-edited file replaces the earlier one completely, so b now reflects only the three
  // elements written above.
  b = c.build().images.bank1;
  // The name field has 32 bytes from 0x514. Of the 40 letters 31 are kept, and the byte at 0x514 +
  // 31 = 0x533 is the closing zero.
  EXPECT_EQ(at(b, 0x514, 31), Bytes(31, 'N'));
  EXPECT_EQ(b[0x533], 0);
  // Eight bytes hold seven characters and the zero, so administrator becomes adminis.
  EXPECT_EQ(at(b, 0x724, 8), (Bytes{'a', 'd', 'm', 'i', 'n', 'i', 's', 0}));
  // The two UTF-8 bytes C3 A4 become the single byte E4 before the text is cut. Cutting first
  // would count the letter twice and lose the r.
  EXPECT_EQ(at(b, 0x72C, 8), (Bytes{'p', 0xE4, 's', 's', 'w', '0', 'r', 0}));

  // Numbers edited by hand that set and Set Communication refuse would reach the gateway
  // as other bytes (their low 8 or 16 bits, or 0): the build refuses them as well.
  const struct {
    const char* element;
    const char* value;
    // Index of the message the build must refuse with. The octet messages count from 0, so IP4
    // goes with entry 3.
    int refusal;
  } refused[] = {
      {"Modbus_TCP_Slave_IP4", "256", ui::kSlaveIpOctetInvalid[3]},
      {"Modbus_TCP_Slave_IP1", "x", ui::kSlaveIpOctetInvalid[0]},
      {"Modbus_TCP_Slave_Port", "65536", ui::kSlavePortInvalid},
      {"Modbus_TCP_Slave_Port", "70000", ui::kSlavePortInvalid},
  };
  // Each file holds just the one bad element, so nothing else in it can cause the refusal.
  // Unchecked, 256 would be stored as 0 and 70000 as 70000 - 65536 = 4464.
  for (const auto& r : refused) {
    const std::string e = r.element;
    write_text(c.conf / "ParGen.xml", "<Par_Gen><" + e + ">" + r.value + "</" + e + "></Par_Gen>");
    const BuildResult built = c.build();
    ASSERT_TRUE(built.refusal) << e << "=" << r.value;
    EXPECT_EQ(built.refusal->index, r.refusal) << e << "=" << r.value;
  }
  // With DNS off, its octets are not the image's: not refused.
  write_text(c.conf / "ParGen.xml", "<Par_Gen><Eth_Conn_Secondary_DNS2>300</Eth_Conn_Secondary_DNS2></Par_Gen>");
  EXPECT_FALSE(c.build().refusal);
}

// Four channels, of which the disabled first one gets no header. Channels 2 and 4 are plain
// digital ports, so all the records belong to channel 3, and the addresses of its neighbours show
// where its tables begin and end.
TEST(Bank2, TablesAndAddresses) {
  Config c;
  write_text(
      c.set_access(),
      channels_file(
          channel("Disable") +
          channel("DIn", "", "",
                  "Pin4Pos=\"12\" Pin4Bit=\"3\" Pin4Inv=\"Y\" ReadPin2=\"Y\" Pin2InType=\"NPN (Pull UP)\"") +
          channel("IO-Link", "dev.xml",
                  "<Variables><Variable Enable=\"True\" Index=\"64\" SubIndex=\"2\" Value=\"-1\" Position=\"600\" "
                  "Bit=\"3\" Time=\"\" On_CMD=\"True\" On_Change=\"False\" On_Timer=\"True\" Length=\"8\" "
                  "Access=\"Read Write\" ReadTime=\"100\" ReadPos=\"700\" ReadBit=\"1\" Total_bit_length=\"16\" "
                  "SubindexAccessSupported=\"1\" Bit_offset=\"8\"/>"
                  "<Variable Enable=\"False\" Index=\"1\"/>"
                  "<Variable Enable=\"True\" Index=\"65\" Value=\"4294967295\" Access=\" read only \"/></Variables>"
                  "<ProcessData><processDataCondition>0</processDataCondition><ProcessDataIn>"
                  "<PD_Record VariableId=\"PI\" BitLength=\"\" Gradient=\"\" Offset=\"-5\" UnitCode=\"-1\" "
                  "Position=\"20\" Bit=\"2\" BitOffset=\"16\"/></ProcessDataIn></ProcessData>"
                  "<Events><Event Enable=\"True\" Code=\"16912\" TimeOut=\"500\" Position=\"30\" Bit=\"6\"/>"
                  "<Event Enable=\"False\" Code=\"1\"/></Events>",
                  "TimeOut=\"40\"") +
          channel("DOut")));
  const BuildResult r = c.build();
  ASSERT_FALSE(r.refusal);
  const Bytes& b2 = r.images.bank2;
  // Three headers of 56 bytes end at 0xA8. Two parameters of 36 bytes reach 0xF0, one process data
  // record of 24 reaches 0x108, and one event of 12 ends at 0x114.
  ASSERT_EQ(b2.size(), 0x114u);
  EXPECT_EQ(u32(r.images.bank1, 0x5F4), 3u);

  // Headers of channels 2, 3 and 4.
  EXPECT_EQ(u32(b2, 0x00 + 0x20), 2u);
  EXPECT_EQ(u32(b2, 0x38 + 0x20), 3u);
  EXPECT_EQ(u32(b2, 0x70 + 0x20), 4u);
  // A channel without records still gets four valid addresses, namely the place the layout has
  // reached. Channel 2 points at the start of channel 3's tables, channel 4 at the end of the
  // image.
  for (std::size_t a : {0x14, 0x18, 0x1C, 0x34}) {
    EXPECT_EQ(u32(b2, 0x00 + a), 0x800A8u);
    EXPECT_EQ(u32(b2, 0x70 + a), 0x80114u);
  }
  const std::size_t h3 = 0x38;
  EXPECT_EQ(u32(b2, h3 + 0x14), 0x800A8u);
  EXPECT_EQ(u32(b2, h3 + 0x18), 0x800F0u);
  // There is no process data out, so its table is empty and shares its address with the events
  // that follow.
  EXPECT_EQ(u32(b2, h3 + 0x1C), 0x80108u);
  EXPECT_EQ(u32(b2, h3 + 0x34), 0x80108u);
  EXPECT_EQ(at(b2, h3, 5), (Bytes{2, 2, 1, 0, 0}));  // bit rate COM2, 2 parameters, 1 in, 0 out
  EXPECT_EQ(get_le(&b2[h3 + 0x0E], 2), 40u);
  EXPECT_EQ(u32(b2, h3 + 0x10), 2300u);
  EXPECT_EQ(u32(b2, h3 + 0x30), 1u);
  // The mode byte is 0 for IO-Link, 1 for a digital input and 2 for a digital output, as the other
  // two headers show.
  EXPECT_EQ(b2[h3 + 0x25], 0);
  // The digital input: mode 1, pins, NPN.
  EXPECT_EQ(b2[0x00 + 0x25], 1);
  EXPECT_EQ(b2[0x00 + 0x04], 2);
  EXPECT_EQ(b2[0x00 + 0x24], 1);
  EXPECT_EQ(get_le(&b2[0x00 + 0x28], 2), 12u);
  EXPECT_EQ(get_le(&b2[0x00 + 0x2C], 2), 3u);
  EXPECT_EQ(b2[0x00 + 0x2F], 1);
  EXPECT_EQ(at(b2, 0x00, 4), (Bytes{0, 0, 0, 0}));  // no device: no bit rate, no tables
  EXPECT_EQ(b2[0x70 + 0x25], 2);

  // Parameter records.
  const std::size_t p1 = 0xA8;
  // In order: index 64, subindex 2, the options with the write bit 8 among them, value -1, then
  // 0x02BC = 700 and bit 1 for reading, bit 3 and 0x0258 = 600 for writing, length 8. The empty
  // Time became 0x03E8 = 1000. Total length 16, subindex access 1, read time 100 and bit offset 8
  // close the 36 bytes.
  EXPECT_EQ(at(b2, p1, 0x24),
            (Bytes{64, 0, 2, 0x0E, 0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 0x02, 1, 3, 0x58, 0x02, 8, 0, 0xE8, 0x03,
                   0,  0, 0, 0,    0,    0,    16,   0,    0,    0,    1, 0, 100,  0,    8, 0, 0,    0}));
  // The disabled variable between the two leaves no gap: the second enabled one follows directly
  // after 36 bytes.
  const std::size_t p2 = p1 + 36;
  EXPECT_EQ(b2[p2 + 3], 0);                                       // read only: no write bit
  // The same four bytes as for -1 in the first record: a value may be written signed or unsigned
  // as long as it fits in 32 bits.
  EXPECT_EQ(at(b2, p2 + 4, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));  // 4294967295
  EXPECT_EQ(u32(b2, p2 + 0x10), 0u);                              // Time missing: 0
  // Process data record.
  EXPECT_EQ(at(b2, 0xF0, 24), (Bytes{0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 0, 0, 16, 0, 0, 0,
                                     0xFB, 0xFF, 0xFF, 0xFF, 1,    0,    0, 0, 20, 0, 2, 0}));
  // Event record at 0x108 to 0x113.
  EXPECT_EQ(at(b2, 0x108, 12), (Bytes{0xF4, 0x01, 0, 0, 0x10, 0x42, 30, 0, 6, 0, 0, 0}));
}

// A comma and a point both separate decimals. Text that is no number counts as 1, whereas a
// missing attribute counts as 0, so the two cases must stay apart.
TEST(Bank2, GradientIsReadAsTheEditorChecksIt) {
  Config c;
  write_text(
      c.set_access(),
      channels_file(channel("IO-Link", "dev.xml",
                            "<ProcessData><ProcessDataIn><PD_Record Gradient=\"0,5\"/><PD_Record Gradient=\"0.25\"/>"
                            "<PD_Record Gradient=\"abc\"/><PD_Record/></ProcessDataIn></ProcessData>")));
  const Bytes b2 = c.build().images.bank2;
  // One channel means one header of 56 bytes, so the records start there and follow every 24
  // bytes.
  const std::size_t r = 56;
  // The float 0.5 is 0x3F000000, stored with the low byte first. Below, 0.25 is 0x3E800000 and 1.0
  // is 0x3F800000.
  EXPECT_EQ(at(b2, r, 4), (Bytes{0, 0, 0, 0x3F}));
  EXPECT_EQ(at(b2, r + 24, 4), (Bytes{0, 0, 0x80, 0x3E}));
  EXPECT_EQ(at(b2, r + 48, 4), (Bytes{0, 0, 0x80, 0x3F}));
  EXPECT_EQ(at(b2, r + 72, 4), (Bytes{0, 0, 0, 0}));  // missing: 0
  EXPECT_EQ(u32(b2, r + 72 + 0x10), 0u);              // BitLength missing: 0
}

// The gateway's reading of a stored record: a child of Variables, ProcessDataIn/Out or
// Events whatever its element's name, enabled only by exactly "True", the access trimmed
// and upper-cased; a missing number is 0, one that is empty or no number is 0 too, except a
// time (1000) and a process data length (1).
TEST(Bank2, StoredRecordsAreReadAsTheGatewayReadsThem) {
  Config c;
  write_text(c.set_access(),
             channels_file(channel(
                 "IO-Link", "dev.xml",
                 "<Variables><Var Enable=\"True\" Index=\"70\" Access=\" read write \" Value=\"7\"/>"
                 "<Variable Enable=\"true\" Index=\"71\"/><Variable Enable=\" True\" Index=\"72\"/>"
                 "<Variable Enable=\"True\" Index=\"73\" Time=\"\" Position=\"x\"/>"
                 "<Variable Enable=\"True\" Index=\"74\" Time=\"abc\" Access=\"Read Only\"/></Variables>"
                 "<ProcessData><ProcessDataIn><Record BitLength=\"abc\"/><PD_Record/><PD_Record BitLength=\"\"/>"
                 "</ProcessDataIn><ProcessDataOut><Out Bit=\"3\"/></ProcessDataOut></ProcessData>"
                 "<Events><Ev Enable=\"True\" Code=\"5\"/><Event Enable=\"TRUE\" Code=\"6\"/></Events>")));
  // The tables are read directly here, without a build, so the values can be checked by member
  // instead of by byte offset.
  IOLinkTables tables;
  ASSERT_EQ(tables.read(c.paths, c.conf), std::nullopt);
  const ChannelTables& t = tables.table(0);
  // Five variables are stored. Those with "true" and " True" count as disabled, which leaves 70,
  // 73 and 74 in file order.
  ASSERT_EQ(t.parameters.size(), 3u);
  EXPECT_EQ(t.parameters[0].index, 70);
  EXPECT_EQ(t.parameters[0].options, 8);  // written: the access is READ WRITE
  EXPECT_EQ(t.parameters[0].value, 7u);
  EXPECT_EQ(t.parameters[0].time, 0u);  // missing
  EXPECT_EQ(t.parameters[1].index, 73);
  EXPECT_EQ(t.parameters[1].time, 1000u);  // empty
  EXPECT_EQ(t.parameters[1].position_write, 0);
  EXPECT_EQ(t.parameters[2].time, 1000u);  // no number
  EXPECT_EQ(t.parameters[2].options, 0);
  // Process data records have no Enable to check, so all three are taken, including the one named
  // Record.
  ASSERT_EQ(t.process_data_in.size(), 3u);
  EXPECT_EQ(t.process_data_in[0].bit_length, 1u);  // no number
  EXPECT_EQ(t.process_data_in[1].bit_length, 0u);  // missing
  EXPECT_EQ(t.process_data_in[2].bit_length, 1u);  // empty
  ASSERT_EQ(t.process_data_out.size(), 1u);
  EXPECT_EQ(t.process_data_out[0].Bit, 3);
  // "TRUE" is not "True", so only the event with code 5 is left, although its element is called
  // Ev.
  ASSERT_EQ(t.events.size(), 1u);
  EXPECT_EQ(t.events[0].code, 5);
}

TEST(BuildFiles, WrittenTwiceIdenticallyAndNeverHalfway) {
  Config c;
  ASSERT_FALSE(write_par_gen(c.conf / "ParGen.xml", comm_editor_defaults()));
  write_text(c.set_access(), channels_file(channel("IO-Link", "dev.xml") + channel("DIn")));
  const BuildResult r = c.build();
  ASSERT_FALSE(write_bank_files(c.conf, r.images));
  const std::string bank1 = read_text(c.conf / "bin" / "bank1.bin");
  const std::string bank2 = read_text(c.conf / "bin" / "bank2.bin");
  EXPECT_EQ(bank1.size(), 2048u);
  // Two headers of 56 bytes and no tables, since neither channel has records.
  EXPECT_EQ(bank2.size(), 112u);
  // The second write meets existing files and has to replace them with the same bytes.
  ASSERT_FALSE(write_bank_files(c.conf, c.build().images));
  EXPECT_EQ(read_text(c.conf / "bin" / "bank1.bin"), bank1);
  EXPECT_EQ(read_text(c.conf / "bin" / "bank2.bin"), bank2);
  // Exactly the two banks are left in the folder, so neither write may leave a temporary file
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(c.conf / "bin"), fs::directory_iterator()), 2);
}

// The bin folder belongs to the configuration: made again when it is gone, and its mode
// kept (a new one gets the umask's), never the staging folder's private 0700.
TEST(BuildFiles, TheBinFolderIsMadeAgainAndKeepsItsMode) {
  Config c;
  write_text(c.set_access(), channels_file(channel("DIn")));
  const BuildResult r = c.build();
  ASSERT_FALSE(r.refusal);
  const fs::path bin = c.conf / "bin";
  // Used only in the block that Windows skips, hence maybe_unused. It asks the file system on each
  // call, so it sees the mode after the latest write.
  [[maybe_unused]] const auto mode = [&] { return fs::status(bin).permissions() & fs::perms::mask; };

  fs::remove_all(bin);
#ifndef _WIN32
  // The umask belongs to the whole process, so the old one is kept and put back after the write.
  // Fixing it at 022 makes the expected mode certain: 0777 without 022 is 0755.
  const mode_t mask = ::umask(022);
#endif
  ASSERT_FALSE(write_bank_files(c.conf, r.images));
  EXPECT_EQ(read_text(bin / "bank1.bin").size(), 2048u);
  EXPECT_TRUE(fs::exists(bin / "bank2.bin"));
#ifndef _WIN32  // Windows folders have no mode
  ::umask(mask);
  EXPECT_EQ(mode(), static_cast<fs::perms>(0755));
  // Both modes differ from the 0755 of a new folder and from 0700, so neither can come about by
  // chance. 0775 also has a group write bit that a umask of 022 would remove.
  for (const auto kept : {static_cast<fs::perms>(0750), static_cast<fs::perms>(0775)}) {
    fs::permissions(bin, kept);
    ASSERT_FALSE(write_bank_files(c.conf, r.images));
    EXPECT_EQ(mode(), kept);
  }
#endif

  // A file where the folder should be is not replaced.
  fs::remove_all(bin);
  // The plain file takes the very path of the folder; the write has to fail with message 1126 and
  // leave its text as it was.
  write_text(bin, "not a folder");
  const auto failure = write_bank_files(c.conf, r.images);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->index, 1126);
  EXPECT_EQ(read_text(bin), "not a folder");
}

TEST(BuildFiles, Refusals) {
  struct Case {
    // An empty string means that the file is not written at all, not that it is written empty.
    std::string par_gen, set_access;
    int expected;
    // Many cases share index 1840, so this text is what tells whether the intended value was
    // refused.
    std::string shown;  // part of the rendered message that names what is wrong
  };
  std::string many_vars, many_in, many_events;
  // One more than fits: the header keeps the number of parameters and of process data records in
  // one byte each, so 255 is the most.
  for (int i = 0; i < 256; ++i) many_vars += "<Variable Enable=\"True\" Index=\"" + std::to_string(i) + "\"/>";
  for (int i = 0; i < 256; ++i) many_in += "<PD_Record/>";
  // Events are counted in 32 bits, so here the size is the limit: 44000 * 12 bytes and a header of
  // 56 make 528056, more than the 524288 there is room for.
  for (int i = 0; i < 44000; ++i) many_events += "<Event Enable=\"True\"/>";
  // The limit of a position depends on the length: 8 bits may start at 1438, 32 bits at 1435 at
  // the latest, so the last byte used is 1438 either way. The gradient 1e39 is refused because a
  // 32-bit float ends near 3.4e38. Values may run from the lowest signed to the highest unsigned
  // 32-bit number.
  const Case cases[] = {
      {"<Par_Gen>", "", 1125, "ParGen.xml is not a valid XML file: "},
      {"", "<IO-Link>", 1125, "IOLink_SetAccess.xml is not a valid XML file: "},
      {"", channels_file(channel("IO-Link", "dev.xml", "<Variables>" + many_vars + "</Variables>")), 1440,
       "Channel #01!! Too many enabled Variables (256)"},
      {"",
       channels_file(
           channel("IO-Link", "dev.xml", "<ProcessData><ProcessDataIn>" + many_in + "</ProcessDataIn></ProcessData>")),
       1441, "Channel #01!! Too many ProcessData In records (256)"},
      {"", channels_file(channel("IO-Link", "dev.xml", "<Events>" + many_events + "</Events>")), 1443,
       "needs 528056 bytes, more than the 524288 bytes"},
      {"", channels_file(channel("IO-Link", "broken.xml")), 1244, "Channel #01!! The IODD file broken.xml cannot"},
      // The images take only the physical layer of a description: one without it is refused.
      {"", channels_file(channel("IO-Link", "nolayer.xml")), 1244,
       "nolayer.xml: the required element PhysicalLayer is missing"},
      // Numbers the gateway cannot hold (a file edited by hand) are refused, never wrapped.
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<Variables><Variable Enable=\"True\" Index=\"64\" SubIndex=\"1\" Position=\"65536\" "
                             "Length=\"8\"/></Variables>")),
       1840,
       "Channel #01!! Variable 64/1 Position = 65536 cannot be written into the image: the gateway takes [0..1438]"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<Variables><Variable Enable=\"True\" Index=\"64\" SubIndex=\"\" ReadPos=\"1437\" "
                             "Length=\"32\"/></Variables>")),
       1840, "Variable 64/ ReadPos = 1437 cannot be written into the image: the gateway takes [0..1435]"},
      {"",
       channels_file(
           channel("IO-Link", "dev.xml", "<Events><Event Enable=\"True\" Code=\"6144\" Bit=\"-1\"/></Events>")),
       1840, "Event 6144 Bit = -1 cannot be written"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<ProcessData><ProcessDataIn><PD_Record VariableId=\"PI\" SubIndex=\"1\" "
                             "Gradient=\"1e39\"/></ProcessDataIn></ProcessData>")),
       1840, "PD_Record PI/1 Gradient = 1e39 cannot be written"},
      {"", channels_file(channel("DIn", "", "", "Pin4Pos=\"70000\" Pin4Bit=\"0\"")), 1840, "Pin4Pos = 70000"},
      // A value the device gets is a whole number in 32 bits; 1.5 or a text would reach it as 0.
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<Variables><Variable Enable=\"True\" Index=\"64\" SubIndex=\"\" Access=\"Read Write\" "
                             "Value=\"1.5\" Length=\"32\"/></Variables>")),
       1840, "Variable 64/ Value = 1.5 cannot be written into the image: the gateway takes [-2147483648..4294967295]"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<Variables><Variable Enable=\"True\" Index=\"64\" SubIndex=\"\" Access=\"Write Only\" "
                             "Value=\"4294967296\" Length=\"64\"/></Variables>")),
       1840, "Value = 4294967296"},
      // What the description gives is held to its range too: an event, an item or a length
      // that would reach the gateway as another.
      {"", channels_file(channel("IO-Link", "dev.xml", "<Events><Event Enable=\"True\" Code=\"abc\"/></Events>")), 1840,
       "Event abc Code = abc cannot be written into the image: the gateway takes [0..65535]"},
      {"", channels_file(channel("IO-Link", "dev.xml", "<Events><Event Enable=\"True\" Code=\"70000\"/></Events>")),
       1840, "Event 70000 Code = 70000 cannot be written"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<ProcessData><ProcessDataIn><PD_Record VariableId=\"PI\" SubIndex=\"1\" "
                             "BitLength=\"-1\"/></ProcessDataIn></ProcessData>")),
       1840, "PD_Record PI/1 BitLength = -1 cannot be written into the image: the gateway takes [0..256]"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<Variables><Variable Enable=\"True\" Index=\"x64\" SubIndex=\"\"/></Variables>")),
       1840, "Variable x64/ Index = x64 cannot be written into the image: the gateway takes [0..65535]"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<Variables><Variable Enable=\"True\" Index=\"64\" SubIndex=\"300\"/></Variables>")),
       1840, "Variable 64/300 SubIndex = 300 cannot be written into the image: the gateway takes [0..255]"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<Variables><Variable Enable=\"True\" Index=\"64\" Length=\"70000\"/></Variables>")),
       1840, "Variable 64/ Length = 70000"},
      {"",
       channels_file(channel("IO-Link", "dev.xml",
                             "<ProcessData><ProcessDataOut><PD_Record VariableId=\"PO\" SubIndex=\"\" "
                             "UnitCode=\"65536\"/></ProcessDataOut></ProcessData>")),
       1840, "PD_Record PO/ UnitCode = 65536"},
  };
  for (const Case& k : cases) {
    // A new configuration for each case, so that no file of an earlier case can cause the refusal.
    Config c;
    // Both damaged descriptions are present in every case, but only the cases whose channel names
    // one of them are refused for it.
    write_text(c.conf / "IODD" / "broken.xml", "<IODevice>");
    write_text(c.conf / "IODD" / "nolayer.xml",
               "<IODevice><CommNetworkProfile><TransportLayers/></CommNetworkProfile></IODevice>");
    if (!k.par_gen.empty()) write_text(c.conf / "ParGen.xml", k.par_gen);
    if (!k.set_access.empty()) write_text(c.set_access(), k.set_access);
    const BuildResult r = c.build();
    ASSERT_TRUE(r.refusal) << k.expected;
    EXPECT_EQ(r.refusal->index, k.expected);
    const std::string text = UiTexts().render(*r.refusal);
    EXPECT_NE(text.find(k.shown), std::string::npos) << text;
  }
  // A disabled item never reaches the image: what it holds is not the writer's concern.
  {
    // The same Position 65536 that is refused above for an enabled variable.
    Config c;
    write_text(c.set_access(), channels_file(channel("IO-Link", "dev.xml",
                                                     "<Variables><Variable Enable=\"False\" Index=\"64\" "
                                                     "Position=\"65536\"/></Variables><Events><Event "
                                                     "Enable=\"False\" Code=\"1\" Bit=\"99\"/></Events>")));
    EXPECT_FALSE(c.build().refusal);
  }
  // 255 records still fit.
  Config c;
  // Cuts the text at the start of its last element, which turns 256 variables into 255. The cases
  // above hold their own copies and are not affected.
  many_vars.resize(many_vars.rfind("<Variable"));
  write_text(c.set_access(), channels_file(channel("IO-Link", "dev.xml", "<Variables>" + many_vars + "</Variables>")));
  const BuildResult r = c.build();
  ASSERT_FALSE(r.refusal);
  // Byte 1 of the header is the parameter count, here at the highest value a byte can hold.
  EXPECT_EQ(r.images.bank2[1], 255);
}

TEST(BuildFiles, StoredNamesStayInsideTheIoddFolder) {
  Config c;
  write_text(c.conf / "outside.xml", "<IODevice>");  // would refuse the build if it were read
  write_text(c.set_access(),
             channels_file(channel("IO-Link", "../outside.xml", "<Events><Event Enable=\"True\"/></Events>")));
  const BuildResult r = c.build();
  // The name leads out of the IODD folder, so the channel is built as one without a device. Its
  // enabled event is dropped too; with it the image would have 56 + 12 = 68 bytes.
  ASSERT_FALSE(r.refusal);
  EXPECT_EQ(r.images.bank2.size(), 56u);  // the header, no tables
}

TEST(Bank2, ASecondReadLeavesNothingOfTheFirstInAnInactiveSlot) {
  // Port 1 mapped with records, then the same tables read again after port 1 was
  // disabled: its old records must neither reach the image nor be written past its end.
  Config c;
  write_text(c.set_access(), channels_file(channel("IO-Link", "dev.xml",
                                                   "<Variables><Variable Enable=\"True\" Index=\"64\"/></Variables>"
                                                   "<Events><Event Enable=\"True\" Code=\"6144\"/></Events>")));
  // One object is read twice on purpose, since a fresh one would have no old records to show.
  IOLinkTables tables;
  tables.reset();
  ASSERT_FALSE(tables.read(c.paths, c.conf));
  // Makes sure that the first read did leave a record behind; without it the rest of the test
  // would prove nothing.
  ASSERT_EQ(tables.table(0).parameters.size(), 1u);

  // Channel 2 becomes a digital input so that the image is not empty and there is a header to
  // check.
  write_text(c.set_access(), channels_file(channel("Disable", "dev.xml") + channel("DIn")));
  ASSERT_FALSE(tables.read(c.paths, c.conf));
  std::vector<std::uint8_t> image;
  std::uint32_t channels = 0;
  // Lays the tables out from offset 0 with addresses counted from kBank2Address, fills image and
  // channels, and returns the offset where the data ends.
  const std::size_t end = tables.layout(kBank2Address, 0, image, channels);
  EXPECT_EQ(channels, 1u);
  // Just the header of channel 2. The old parameter and event of channel 1 would add 36 + 12 bytes
  // and move the end to 104.
  EXPECT_EQ(end, ChannelHeader::kSize);
  EXPECT_EQ(image.size(), tables.image_size());
  // The reused object must give the same bytes as a build that starts afresh from the same files.
  EXPECT_EQ(image, c.build().images.bank2);
}
