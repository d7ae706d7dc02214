/*
 * Turns an update job into the XML document the external updater reads. job_file_text chooses the
 * operations by the job's option, firmware before configuration, and add_operation writes each one
 * out with its fixed settings. write_job_file stores the finished text at the path job_file gives.
 * Building the text does not look at whether the named files exist, so missing_firmware has to be
 * asked beforehand.
 */
#include "core/update/job_file.h"

#include <sstream>
#include <vector>

#include <pugixml.hpp>

#include "core/base/file_util.h"
#include "core/base/text_util.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// The pointers are not owned; they refer to string literals, which outlive the list.
struct Operation {
  fs::path file;
  const char* start_address;
  const char* bank_type;
  const char* write_css;
};

void add(pugi::xml_node parent, const char* name, const std::string& value) {
  pugi::xml_node n = parent.append_child(name);
  // An empty value still leaves its element in place, just without text.
  if (!value.empty()) n.text().set(value.c_str());
}

void add_operation(pugi::xml_node operations, const Operation& op, bool read_back, bool last) {
  pugi::xml_node o = operations.append_child("Operation");
  add(o, "Ope_Protection_Enabled", "");
  add(o, "Ope_GoToBoot_Before", "0");
  add(o, "Ope_GoToApp_Before", "0");
  add(o, "Ope_IP_Address", "");
  add(o, "Ope_Port", "2008");
  add(o, "Ope_Port_Sec", "2007");
  add(o, "Ope_Erase_Memory", "0");
  add(o, "Ope_FileName", path_utf8(op.file));
  add(o, "Ope_Start_Address", op.start_address);
  add(o, "Ope_Memory_Type", "0");
  add(o, "Ope_Bank_Type", op.bank_type);
  add(o, "Ope_Read_Back", read_back ? "1" : "0");
  add(o, "Ope_Write_CSS", op.write_css);
  add(o, "Ope_Address_CSS", "0x07A00");
  add(o, "Ope_Command_CSS", "0x02");
  add(o, "Ope_Write_Internal_Data", "0");
  add(o, "Ope_WID_Address", "0x07810");
  add(o, "Ope_WID_Command", "0x02");
  add(o, "Ope_WID_Data", "0x00, 0x00, 0x00, 0x01");
  // Only the job's last operation sends the gateway back to its application.
  add(o, "Ope_GoToApp_After", last ? "1" : "0");
}

}  // namespace

fs::path job_file(const AppPaths& paths) { return paths.program_folder() / "Ethernet_Update.xml"; }

std::vector<std::string> missing_firmware(const AppPaths& paths, UpdateOption option) {
  std::vector<std::string> missing;
  // The configuration alone sends nothing from the master folder.
  if (option == UpdateOption::Configuration) return missing;
  for (const char* name : kFirmwareFiles) {
    std::error_code ec;
    // With ec a failing check does not throw; the file counts as missing.
    if (!fs::is_regular_file(paths.master() / name, ec)) missing.push_back(name);
  }
  return missing;
}

std::string job_file_text(const AppPaths& paths, const fs::path& configuration, const UpdateJob& job) {
  // The updater is a separate program, so a path relative to this one's working folder could lead
  // it elsewhere.
  const fs::path master = fs::absolute(paths.master());
  const fs::path bin = fs::absolute(configuration) / "bin";
  std::vector<Operation> ops;
  if (job.option != UpdateOption::Configuration) {
    ops.push_back({master / kFirmwareFiles[0], "0x8000", "1", "1"});
    ops.push_back({master / kFirmwareFiles[1], "0xC0000", "1", "0"});
  }
  if (job.option != UpdateOption::Firmware) {
    ops.push_back({bin / "bank1.bin", "0x07000", "2", "0"});
    ops.push_back({bin / "bank2.bin", "0x80000", "2", "0"});
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Ethernet_Update");
  add(root, "Version", "1000");
  add(root, "Title", std::string(ProductIdentity::updater_title));
  // The parts are joined unchecked, just as typed: 192, 168, 0 and 10 give 192.168.0.10.
  add(root, "IP_Address_Dev", job.ip[0] + "." + job.ip[1] + "." + job.ip[2] + "." + job.ip[3]);
  add(root, "Application_Port", "10000");
  add(root, "Boot_Port", "2008");
  add(root, "Boot_Port_Sec", "2007");
  add(root, "Address_Protection", "0x07800");
  add(root.append_child("Protections"), "Protection", "0x1EB");  // the gateway model's identifier
  pugi::xml_node operations = root.append_child("Operations");
  // The last operation depends on the option: index 3 of four when everything is sent, index 1 of
  // two otherwise.
  for (std::size_t i = 0; i < ops.size(); ++i) add_operation(operations, ops[i], job.read_back, i + 1 == ops.size());
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

std::optional<Message> write_job_file(const AppPaths& paths, const fs::path& configuration, const UpdateJob& job) {
  return write_file_atomic(job_file(paths), job_file_text(paths, configuration, job));
}

}  // namespace cf
