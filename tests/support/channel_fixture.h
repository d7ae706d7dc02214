/*
 * Builds small IODD documents as strings and sets up a program folder on disk to load them from. A
 * test usually joins process_data and events into the function argument of iodd_text, stores the
 * result with Workspace::catalog, writes a device selection with variant and then calls open for a
 * ChannelSet. The string builders insert their arguments unescaped, so callers pass well-formed
 * XML.
 */
#pragma once
// A program folder with our standard definitions, a catalog and one configuration.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app/app_paths.h"
#include "core/app/configurations.h"
#include "core/channels/channel_set.h"
#include "tests/support/temp_dir.h"

namespace cf::test {

// A minimal IODD 1.1 around the given DeviceFunction children.
inline std::string iodd_text(const std::string& function, const std::string& texts = "") {
  return "<IODevice xmlns=\"http://www.io-link.com/IODD/2010/10\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<ProfileHeader><ProfileRevision>1.1</ProfileRevision></ProfileHeader>"
         "<ProfileBody><DeviceIdentity vendorId=\"65534\" vendorName=\"Demo Devices\" deviceId=\"1\">"
         "<DeviceName textId=\"T_Name\"/></DeviceIdentity><DeviceFunction>" +
         function +
         "</DeviceFunction></ProfileBody><CommNetworkProfile><TransportLayers>"
         "<PhysicalLayer bitrate=\"COM2\" minCycleTime=\"2300\"/></TransportLayers></CommNetworkProfile>"
         "<ExternalTextCollection><PrimaryLanguage xml:lang=\"en\"><Text id=\"T_Name\" value=\"Test device\"/>" +
         texts + "</PrimaryLanguage></ExternalTextCollection></IODevice>";
}

// ProcessData with one ProcessDataIn of the given type element (and optional out).
inline std::string process_data(const std::string& in_type, int in_bits, const std::string& out_type = "",
                                int out_bits = 0) {
  // The input refers to text T_In, while iodd_text itself defines only T_Name; a test that needs
  // the name resolved adds T_In through texts.
  std::string s = "<ProcessDataCollection><ProcessData id=\"P\"><ProcessDataIn id=\"PI\" bitLength=\"" +
                  std::to_string(in_bits) + "\">" + in_type + "<Name textId=\"T_In\"/></ProcessDataIn>";
  // Without an out_type the output element is left out entirely and out_bits is ignored.
  if (!out_type.empty())
    s += "<ProcessDataOut id=\"PO\" bitLength=\"" + std::to_string(out_bits) + "\">" + out_type + "</ProcessDataOut>";
  return s + "</ProcessData></ProcessDataCollection>";
}

// Codes run upward from first_code: events(3) gives 6144, 6145 and 6146, and a count of 0 gives an
// empty collection.
inline std::string events(int own_count, int first_code = 6144) {
  std::string s = "<EventCollection>";
  for (int i = 0; i < own_count; ++i) s += "<Event code=\"" + std::to_string(first_code + i) + "\" type=\"Warning\"/>";
  return s + "</EventCollection>";
}

// File names of the real device descriptions, sorted.
inline std::vector<std::string> corpus_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(CF_TEST_IODD_DIR)))
    if (e.path().extension() == ".xml") names.push_back(e.path().filename().string());
  // directory_iterator promises no order, so sorting keeps runs comparable between machines.
  std::sort(names.begin(), names.end());
  return names;
}

struct Workspace {
  // Must stay declared before paths, whose initializer calls dir.path(); members are initialized
  // in declaration order.
  TempDir dir;
  AppPaths paths{dir.path()};
  std::filesystem::path conf;

  Workspace() {
    // The folders come first because copy_file does not create the target's parent folder.
    paths.ensure_folders();
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef"))
      std::filesystem::copy_file(e.path(), paths.iolink_stadef() / e.path().filename());
    create_configuration(paths, "C");
    conf = paths.configuration_folder("C");
  }
  void catalog(const std::string& name, const std::string& xml) const { write_text(paths.iodd_catalog() / name, xml); }
  // The shipped demo devices (AH4, PS200) in the catalog.
  void catalog_demo_devices() const {
    // copy_file throws when the target exists, so this works once per workspace and only while
    // neither name is in the catalog.
    for (const char* name : {"Demo-Devices-AH4-20261212-IODD1.1.xml", "Demo-Devices-PS200-20261212-IODD1.1.xml"})
      std::filesystem::copy_file(std::filesystem::path(CF_DATA_DIR) / "IODD_Catalog" / name,
                                 paths.iodd_catalog() / name);
  }
  void variant(const std::string& text) const {
    write_text(conf / "ParGen.xml", "<Par_Gen><IOLink_SelectDevice>" + text + "</IOLink_SelectDevice></Par_Gen>");
  }
  // Returns the set even when loading found a malformed file; only a caller that passes messages
  // learns of it. The vector is cleared first, so it can be reused, then holds the malformed-file
  // message, if there is one, followed by the device messages.
  std::unique_ptr<ChannelSet> open(std::vector<Message>* messages = nullptr) const {
    auto set = std::make_unique<ChannelSet>(paths, conf);
    const LoadStatus status = set->open();
    if (messages) {
      messages->clear();
      if (status.is_malformed()) messages->push_back(malformed_file_message(status));
      for (const Message& m : set->device_messages()) messages->push_back(m);
    }
    return set;
  }
  // Gives the path only; the file need not exist yet.
  std::filesystem::path set_access() const { return conf / "IOLink_SetAccess.xml"; }
};

}  // namespace cf::test
