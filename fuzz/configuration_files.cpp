// Arbitrary bytes as ParGen.xml and as IOLink_SetAccess.xml of a configuration whose IODD
// folder holds a demo device: opened by the channel editor's model and built into images.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/actions/channel_edit.h"
#include "core/base/text_ids.h"
#include "core/channels/channel_set.h"
#include "core/image/image_build.h"
#include "fuzz/fuzz_program.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::uint8_t* data, std::size_t size) {
  if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzProgram program("conf");
  // The first byte chooses the file the rest becomes.
  if (size == 0) return 0;
  const bool par_gen = data[0] & 1;
  fs::remove(program.conf / "ParGen.xml");
  fs::remove(program.conf / "IOLink_SetAccess.xml");
  write(program.conf / (par_gen ? "ParGen.xml" : "IOLink_SetAccess.xml"), data + 1, size - 1);
  cf::ChannelSet set(program.paths, program.conf);
  const cf::LoadStatus status = set.open();
  cf::Images images;
  const auto refusal = cf::build_images(program.paths, program.conf, images);
  if (!refusal && images.bank1.size() != 2048) __builtin_trap();
  // The check command refuses a file it cannot read before it checks anything.
  if (status.is_malformed() || set.par_gen_status().is_malformed()) return 0;
  // What the check lets pass, the writer takes: no value outside its range, no table or
  // image too long, no device it cannot read.
  if (refusal && !cf::has_error(cf::check_channels(set))) __builtin_trap();
  return 0;
}
