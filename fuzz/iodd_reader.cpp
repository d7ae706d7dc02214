// Decodes arbitrary bytes as an IODD, at both depths: no crash, no leak, bounded memory.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/iodd/iodd_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool simple : {true, false}) {
    cf::TIODD iodd;
    iodd.StandardDef_Path = std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef";
    const cf::LoadStatus r = iodd.Decode_IODD_Buffer(bytes, "fuzz.xml", simple);
    if (!r && r.reason.empty()) __builtin_trap();  // every failure says why
    // Touch what the callers use, so lifetime faults show up here.
    for (const auto& v : iodd.ProfileBody.DeviceFunction.VariableCollection.Var_List) {
      (void)v->Get_DataType(iodd, false);
      (void)v->Get_Length(iodd, false);
      (void)iodd.GetDesc_ExtTextCol(false, v->Name);
    }
    for (const auto& v : iodd.ProfileBody.DeviceFunction.VariableCollection.StdVar_List)
      if (const cf::TVariable* s = v->Get_Index_Var_Ref(iodd)) (void)s->Get_Length(iodd, true);
    for (const auto& pd : iodd.ProfileBody.DeviceFunction.ProcessDataCollection.ProcessData_List)
      if (pd->ProcessDataIn) (void)pd->ProcessDataIn->Get_DataTypeStr(iodd);
    (void)iodd.PhysicalLayer.Get_BitRate();
  }
  return 0;
}
