#include "core/channels/channel_file.h"

#include "core/app/file_util.h"

namespace cf {

namespace xml = set_access_xml;

void read_channel_file(const std::filesystem::path& file, std::size_t limit, ChannelFile& out) {
  out.channels.clear();
  out.status = load_xml_file(file, out.doc, out.bytes);
  if (!out.status) return;
  const pugi::xml_node list = first_element(out.doc).child(xml::kChannelList);
  for (pugi::xml_node element = list.first_child(); element && out.channels.size() < limit;
       element = element.next_sibling()) {
    if (element.type() != pugi::node_element) continue;
    out.channels.push_back({element, element.child(xml::kIODDFile), element.child(xml::kVariables),
                            element.child(xml::kProcessData), element.child(xml::kEvents)});
  }
}

std::string_view stored_text(pugi::xml_node n, const char* name, const char* fallback) {
  const pugi::xml_attribute a = n.attribute(name);
  return a ? std::string_view(a.value()) : std::string_view(fallback);
}

}  // namespace cf
