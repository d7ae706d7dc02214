// Arbitrary bytes as IOLink_SetAccess.xml, read for the images with its disabled records
// blanked and read whole: both parse alike, and every record the images take (the pins,
// the enabled variables and events, the process data) is the same in both.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/file_util.h"
#include "core/channels/channel_file.h"
#include "fuzz/fuzz_program.h"

namespace fs = std::filesystem;
namespace xml = cf::set_access_xml;

namespace {

void attributes(pugi::xml_node n, std::string& out) {
  out += n.name();
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    out += ' ';
    out += a.name();
    out += '=';
    out += a.value();
  }
  out += '\n';
}

// What the images read of a file.
std::string taken(const cf::ChannelFile& f) {
  std::string out = f.status ? "ok\n" : f.status.what() + "\n";
  for (const cf::StoredChannel& c : f.channels) {
    attributes(c.file, out);
    for (pugi::xml_node list : {c.variables, c.events})
      cf::for_each_element(list, [&](pugi::xml_node n) {
        if (std::string_view(n.attribute(xml::kEnable).value()) == "True") attributes(n, out);
      });
    for (const char* side : {xml::kProcessDataIn, xml::kProcessDataOut})
      cf::for_each_element(c.process_data.child(side), [&](pugi::xml_node n) { attributes(n, out); });
    out += c.process_data.child(xml::kProcessDataCondition).child_value();
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzProgram program("records");
  const fs::path file = cf::AppPaths::set_access_file(program.conf);
  if (cf::write_file_atomic(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  cf::ChannelFile whole, for_images;
  cf::read_channel_file(file, 64, whole, cf::ChannelReading::Whole);
  cf::read_channel_file(file, 64, for_images, cf::ChannelReading::ForImages);
  if (taken(whole) != taken(for_images)) __builtin_trap();
  return 0;
}
