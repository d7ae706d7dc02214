// Decodes arbitrary bytes as an IODD, at both depths: no crash, no leak, bounded memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/iodd/iodd_model.h"

// What the catalog lists of a description.
std::vector<std::string> identity(const cf::Iodd& iodd) {
  const cf::IoddDeviceIdentity& id = iodd.ProfileBody.DeviceIdentity;
  std::vector<std::string> row{std::string(std::string_view(id.VendorId)), std::string(std::string_view(id.DeviceId)),
                               iodd.shown_description_text(false, id.VendorName),
                               iodd.shown_description_text(false, id.DeviceName),
                               std::string(std::string_view(id.VendorLogo))};
  for (const auto& v : id.variants) row.emplace_back(std::string_view(v->ProductId));
  return row;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The catalog's depth leaves the device's function out of its parse: where both depths
  // read the file, they read the same identity.
  std::optional<std::vector<std::string>> listed;
  for (bool simple : {true, false}) {
    cf::Iodd iodd;
    iodd.standard_definitions = std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef";
    const cf::LoadStatus r = iodd.read_bytes(bytes, "fuzz.xml", simple, cf::Iodd::Parse::WithoutFunction);
    if (!r && r.reason.empty()) __builtin_trap();  // every failure says why
    if (r && simple) listed = identity(iodd);
    if (r && !simple && listed && *listed != identity(iodd)) __builtin_trap();
    // Touch what the callers use, so lifetime faults show up here.
    for (const auto& v : iodd.ProfileBody.DeviceFunction.VariableCollection.variables) {
      (void)v->data_type_name(iodd, false);
      (void)v->bit_length_text(iodd, false);
      (void)iodd.description_text(false, v->Name);
    }
    for (const auto& v : iodd.ProfileBody.DeviceFunction.VariableCollection.standard_variable_refs)
      if (const cf::IoddVariable* s = v->referenced_standard_variable(iodd)) (void)s->bit_length_text(iodd, true);
    for (const auto& pd : iodd.ProfileBody.DeviceFunction.ProcessDataCollection.process_data)
      if (pd->ProcessDataIn) (void)pd->ProcessDataIn->type_name_of(iodd);
    (void)iodd.PhysicalLayer.bit_rate_code();
  }
  return 0;
}
