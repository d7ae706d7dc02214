// The updater's job file, element by element.
#include "core/update/job_file.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Lists the child elements in document order with their own text. An element that holds only other
// elements comes out with an empty text, which is why Protections and Operations are expected as
// "" and looked into separately. Comments and other nodes that are not elements are skipped.
std::vector<std::pair<std::string, std::string>> children(pugi::xml_node n) {
  std::vector<std::pair<std::string, std::string>> v;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) v.emplace_back(c.name(), c.child_value());
  return v;
}

}  // namespace

// Parses the generated text and compares it as ordered lists, so a missing, extra or misplaced
// element fails as well as a wrong value. Every option is tried with and without read-back.
TEST(JobFile, OperationsPerOptionAndReadBack) {
  TempDir dir;
  const AppPaths paths(dir.path());
  const fs::path conf = paths.configuration_folder("Line 1");
  // Holds just what differs from one file to the next; the other values are the same for each
  // operation or depend on the job or the position.
  struct Op {
    fs::path file;
    const char* start;
    const char* bank;
    const char* css;
  };
  // Firmware files come from the master folder and go to bank 1, and only the .sim file has
  // Ope_Write_CSS set.
  const Op firmware[] = {{paths.master() / "Sim52816.sim", "0x8000", "1", "1"},
                         {paths.master() / "web_files_io_link.bin", "0xC0000", "1", "0"}};
  // The configuration's files come from its own bin folder and go to bank 2.
  const Op configuration[] = {{conf / "bin" / "bank1.bin", "0x07000", "2", "0"},
                              {conf / "bin" / "bank2.bin", "0x80000", "2", "0"}};
  struct Case {
    UpdateOption option;
    std::vector<Op> ops;
  };
  // The order within ops is checked too: with both parts chosen, the firmware operations come
  // before those of the configuration.
  const Case cases[] = {
      {UpdateOption::FirmwareAndConfiguration, {firmware[0], firmware[1], configuration[0], configuration[1]}},
      {UpdateOption::Firmware, {firmware[0], firmware[1]}},
      {UpdateOption::Configuration, {configuration[0], configuration[1]}},
  };
  for (const Case& k : cases)
    for (bool read_back : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(k.option)) + (read_back ? " with read-back" : ""));
      const UpdateJob job{{"192", "168", "2", "205"}, k.option, read_back};
      // The nodes used below are handles into this document, so it has to outlive them.
      pugi::xml_document doc;
      ASSERT_TRUE(doc.load_string(job_file_text(paths, conf, job).c_str()));
      // By default pugixml drops an XML declaration while parsing, so this finds the root with or
      // without one; the next test checks the raw text for that.
      const pugi::xml_node root = doc.first_child();
      EXPECT_STREQ(root.name(), "Ethernet_Update");
      const auto head = children(root);
      const std::vector<std::pair<std::string, std::string>> expected_head = {
          {"Version", "1000"},
          {"Title", "Korvex - CF52816 Ethernet Update"},
          {"IP_Address_Dev", "192.168.2.205"},
          {"Application_Port", "10000"},
          {"Boot_Port", "2008"},
          {"Boot_Port_Sec", "2007"},
          {"Address_Protection", "0x07800"},
          {"Protections", ""},
          {"Operations", ""}};
      EXPECT_EQ(head, expected_head);
      // The value is nested one level down, where the list of the root's children does not show
      // it.
      EXPECT_STREQ(root.child("Protections").child_value("Protection"), "0x1EB");
      std::size_t i = 0;
      for (pugi::xml_node o = root.child("Operations").first_child(); o; o = o.next_sibling(), ++i) {
        // Stops before k.ops is read past its end if the file holds more operations than expected.
        ASSERT_LT(i, k.ops.size());
        const Op& op = k.ops[i];
        // Only the final operation sets Ope_GoToApp_After. With both parts chosen that is the
        // fourth, bank2.bin, while for firmware alone it is the second, web_files_io_link.bin.
        const bool last = i + 1 == k.ops.size();
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Ope_Protection_Enabled", ""},
            {"Ope_GoToBoot_Before", "0"},
            {"Ope_GoToApp_Before", "0"},
            {"Ope_IP_Address", ""},
            {"Ope_Port", "2008"},
            {"Ope_Port_Sec", "2007"},
            {"Ope_Erase_Memory", "0"},
            {"Ope_FileName", fs::absolute(op.file).string()},
            {"Ope_Start_Address", op.start},
            {"Ope_Memory_Type", "0"},
            {"Ope_Bank_Type", op.bank},
            {"Ope_Read_Back", read_back ? "1" : "0"},
            {"Ope_Write_CSS", op.css},
            {"Ope_Address_CSS", "0x07A00"},
            {"Ope_Command_CSS", "0x02"},
            {"Ope_Write_Internal_Data", "0"},
            {"Ope_WID_Address", "0x07810"},
            {"Ope_WID_Command", "0x02"},
            {"Ope_WID_Data", "0x00, 0x00, 0x00, 0x01"},
            {"Ope_GoToApp_After", last ? "1" : "0"}};
        EXPECT_EQ(children(o), expected) << "operation " << i + 1;
      }
      // The check inside the loop catches too many operations, this one too few.
      EXPECT_EQ(i, k.ops.size());
    }
}

TEST(JobFile, WrittenToTheProgramFolderInOneStep) {
  TempDir dir;
  const AppPaths paths(dir.path());
  // An existing job has to be replaced, not added to or refused.
  cf::test::write_text(job_file(paths), "an old job");
  const UpdateJob job{{"127", "0", "0", "1"}, UpdateOption::Configuration, false};
  // An empty result means that writing succeeded.
  ASSERT_EQ(write_job_file(paths, paths.configuration_folder("C"), job), std::nullopt);
  EXPECT_EQ(job_file(paths), dir.path() / "Ethernet_Update.xml");
  const std::string text = cf::test::read_text(job_file(paths));
  // Searching backwards from position 0 can match only at the very start, so this fails if
  // anything, even an XML declaration, comes before the root.
  EXPECT_EQ(text.rfind("<Ethernet_Update>", 0), 0u);  // the root is the first node
  EXPECT_NE(text.find("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>"), std::string::npos);
  // Looks through the whole folder for a leftover temporary file, which would mean the new job was
  // not moved into place or not cleaned up.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".cf52816-tmp-"), std::string::npos);
}
