// Decodes arbitrary bytes as an IODD, at both depths: no crash, no leak, bounded memory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "iodd/iodd_model.h"

namespace {

const std::filesystem::path& scratch_file() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("cf52816_fuzz_" + std::to_string(getpid()) + ".xml");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(scratch_file().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (bool simple : {true, false}) {
    cf::TIODD iodd;
    iodd.StandardDef_Path = std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef";
    const cf::DecodeResult r = iodd.Decode_IODD(scratch_file(), simple);
    if (!r.ok() && r.error.empty()) __builtin_trap();  // every failure says why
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
