#pragma once
// Compiles a configuration into the gateway's two memory images: bank 1, the
// general parameters, and bank 2, the IO-Link tables.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/app/app_paths.h"
#include "core/base/message.h"
#include "core/comm/comm_params.h"
#include "core/image/iolink_tables.h"

namespace cf {

constexpr std::uint32_t kBank2Address = 0x80000;
constexpr std::uint32_t kWebPagesAddress = 0xC0000;
constexpr std::size_t kBank2Capacity = 524288;

// Little-endian stores and loads; records are written field by field, never as structs.
void put_le(std::uint8_t* at, std::uint64_t value, int bytes);
std::uint64_t get_le(const std::uint8_t* at, int bytes);

// Where the general-parameters block keeps each value (the builder writes there, the
// image report reads there).
namespace bank1 {
inline constexpr std::size_t kFixed0 = 0x000, kFixed4 = 0x004, kFixedC = 0x00C, kIpAddress = 0x028, kSubnetMask = 0x02C,
                             kGateway = 0x030, kFixed34 = 0x034, kModbusPort = 0x036, kModbusPortCopy = 0x038,
                             kOptionBits = 0x061, kBank2Address = 0x0C4, kFixedEights = 0x1B4, kDhcpFlags = 0x4E8,
                             kDeviceName = 0x514, kSecondaryDns = 0x53C, kPrimaryDns = 0x58C, kChannelCount = 0x5F4,
                             kTablesAddress = 0x5F8, kSoftwareVersion = 0x66C, kWebPagesAddress = 0x70C,
                             kUserName = 0x724, kPassword = 0x72C, kChecksum = 0x7FC;
}  // namespace bank1

// The 2048-byte general-parameters block, the whole of bank 1.
class GeneralParameters {
 public:
  static constexpr std::size_t kSize = 2048;
  static constexpr std::size_t kChecksumOffset = bank1::kChecksum;
  static constexpr std::size_t kChannelCountOffset = bank1::kChannelCount;

  GeneralParameters() { reset(); }
  // The values the block holds before ParGen.xml is read.
  void reset();
  // The communication parameters of ParGen.xml, with the image builder's own defaults.
  void fill(const ParGenFile& par_gen);
  void set_addresses(std::uint32_t bank2_length);
  void set_channel_count(std::uint32_t n) { put_le(&bytes_[kChannelCountOffset], n, 4); }
  // Byte sum over 0x000-0x7FB, stored at 0x7FC.
  std::uint32_t compute_checksum();

  const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// The network values the images carry when no ParGen.xml was saved: what the block holds
// before the file is read.
struct InitialNetwork {
  std::string ip, mask, gateway;
  std::int64_t port = 0;
};
InitialNetwork initial_network();
// The network values the images carry for that ParGen.xml.
InitialNetwork network_in_images(const ParGenFile& par_gen);

struct Images {
  std::vector<std::uint8_t> bank1;  // always 2048 bytes
  std::vector<std::uint8_t> bank2;
};

// The whole build over a program folder and a configuration folder: the refusal when
// the build stopped (nothing may then be written), otherwise `images` holds both banks.
std::optional<Message> build_images(const AppPaths& paths, const std::filesystem::path& configuration, Images& images);
// The IO-Link tables of bank 2 as the build reads them from IOLink_SetAccess.xml; what
// the build refuses in them (a value outside its range, a table or an image too long).
std::optional<Message> read_bank2_tables(const AppPaths& paths, const std::filesystem::path& configuration,
                                         IOLinkTables& tables);

// Writes bin/bank1.bin and bin/bank2.bin; both are replaced together or not at all.
std::optional<Message> write_bank_files(const std::filesystem::path& configuration, const Images& images);

}  // namespace cf
