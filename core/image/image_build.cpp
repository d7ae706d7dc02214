/*
 * Fills the 2048-byte bank 1 block field by field and pairs it with the bank 2 tables that
 * IOLinkTables lays out. A block starts from reset(), takes the stored settings in fill(), then
 * needs set_addresses(), set_channel_count() and compute_checksum() in that order, because
 * set_addresses() zeroes the count and the checksum sums what is already there. build_images()
 * runs this sequence and hands over both banks only when no step refused; write_bank_files() then
 * stores them. network_in_images() runs reset() and fill() alone to tell which addresses and port
 * the images would carry.
 */
#include "core/image/image_build.h"

#include <cstring>
#include <system_error>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/image/iolink_tables.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// At most `max` characters, one byte each (the low 8 bits of the UTF-16 code).
void put_text(std::uint8_t* at, std::string_view text, std::size_t max) {
  // No terminator is written, so a caller that needs a final zero passes one less than the field's
  // width. A euro sign (0x20AC) is stored as 0xAC.
  const auto units = utf16_units(text);
  for (std::size_t i = 0; i < units.size() && i < max; ++i) at[i] = static_cast<std::uint8_t>(units[i] & 0xFF);
}

void put_ip(std::uint8_t* at, const std::uint8_t (&octets)[4]) { std::memcpy(at, octets, 4); }

}  // namespace

// Bits above the width are dropped: 10001 (0x2711) in 2 bytes is stored as 11 27.
void put_le(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Starts at the last byte so that the first one ends up lowest; `bytes` may be at most 8.
std::uint64_t get_le(const std::uint8_t* at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

void GeneralParameters::reset() {
  bytes_.fill(0);
  std::uint8_t* b = bytes_.data();
  put_le(b + bank1::kFixed0, 250000, 4);
  put_le(b + bank1::kFixed4, 250000, 4);
  put_le(b + bank1::kFixedC, 9600, 4);
  put_ip(b + bank1::kIpAddress, {192, 168, 2, 205});
  put_ip(b + bank1::kSubnetMask, {255, 255, 255, 0});
  put_ip(b + bank1::kGateway, {255, 255, 255, 255});
  put_le(b + bank1::kFixed34, 10000, 2);
  put_le(b + bank1::kModbusPort, 10001, 2);
  put_le(b + bank1::kModbusPortCopy, 10001, 2);
  std::memset(b + bank1::kFixedEights, 8, 8);
}

InitialNetwork initial_network() { return network_in_images(ParGenFile{}); }

// Goes through the same fill() as the build, so defaults for missing settings show up here too.
InitialNetwork network_in_images(const ParGenFile& par_gen) {
  GeneralParameters block;
  block.fill(par_gen);
  const std::uint8_t* b = block.bytes().data();
  const auto ip = [&](std::size_t at) {
    return std::to_string(b[at]) + "." + std::to_string(b[at + 1]) + "." + std::to_string(b[at + 2]) + "." +
           std::to_string(b[at + 3]);
  };
  return {ip(bank1::kIpAddress), ip(bank1::kSubnetMask), ip(bank1::kGateway),
          static_cast<std::int64_t>(get_le(b + bank1::kModbusPort, 2))};
}

void GeneralParameters::fill(const ParGenFile& f) {
  if (!f.status) return;  // no file: the initial values stay
  std::uint8_t* b = bytes_.data();
  auto number_or = [&](Comm c, std::int64_t fallback) {
    const auto& text = f[c];
    const auto v = text ? parse_int64(*text) : std::nullopt;
    return static_cast<std::uint64_t>(v ? *v : fallback);
  };
  auto flag = [&](Comm c) { return f[c] && *f[c] == "1"; };
  // Counts upward from `first`, so the enumerators of one address must stay consecutive and in
  // octet order in Comm.
  auto octets = [&](std::uint8_t* at, Comm first, std::initializer_list<int> defaults) {
    int i = 0;
    for (int d : defaults) {
      at[i] = static_cast<std::uint8_t>(number_or(static_cast<Comm>(static_cast<int>(first) + i), d));
      ++i;
    }
  };

  std::memset(b + bank1::kSoftwareVersion, 0, 8);
  put_text(b + bank1::kSoftwareVersion, ProductIdentity::software_version, 8);
  // 31 of the field's 32 bytes, so the last one stays zero and ends the text.
  if (f[Comm::Eth_Conn_Device_Name]) put_text(b + bank1::kDeviceName, *f[Comm::Eth_Conn_Device_Name], 31);
  // Bit 0 stands for the cable and bit 1 for WiFi; both on gives 3.
  put_le(b + bank1::kDhcpFlags, (flag(Comm::Eth_Conn_DHCP_Cable) ? 1 : 0) | (flag(Comm::Eth_Conn_DHCP_WiFi) ? 2 : 0),
         2);
  // With DNS off both server fields keep the zeros from reset().
  if (flag(Comm::Eth_Conn_Enable_DNS)) {
    octets(b + bank1::kPrimaryDns, Comm::Eth_Conn_Primary_DNS1, {8, 8, 8, 8});
    octets(b + bank1::kSecondaryDns, Comm::Eth_Conn_Secondary_DNS1, {8, 8, 4, 4});
  }
  octets(b + bank1::kIpAddress, Comm::Modbus_TCP_Slave_IP1, {192, 168, 0, 5});
  octets(b + bank1::kSubnetMask, Comm::Modbus_TCP_Slave_SM1, {255, 255, 255, 0});
  octets(b + bank1::kGateway, Comm::Modbus_TCP_Slave_GAT1, {192, 168, 0, 1});
  // Must follow the octets() call above, which would otherwise overwrite it with the stored
  // gateway.
  if (!flag(Comm::Modbus_TCP_Slave_EN_GAT)) put_ip(b + bank1::kGateway, {255, 255, 255, 255});
  const std::uint64_t port = number_or(Comm::Modbus_TCP_Slave_Port, 502);
  put_le(b + bank1::kModbusPort, port, 2);
  put_le(b + bank1::kModbusPortCopy, port, 2);
  if (!reads_input_registers(f)) b[bank1::kOptionBits] |= 0x40;
  if (f[Comm::WebServer_Username]) put_text(b + bank1::kUserName, *f[Comm::WebServer_Username], 7);
  if (f[Comm::WebServer_Password]) put_text(b + bank1::kPassword, *f[Comm::WebServer_Password], 7);
}

// The channel count is zeroed here, so it has to be set afterwards. With a length of 0 the tables
// address equals the bank 2 address, 0x80000.
void GeneralParameters::set_addresses(std::uint32_t bank2_length) {
  put_le(&bytes_[bank1::kBank2Address], kBank2Address, 4);
  put_le(&bytes_[bank1::kWebPagesAddress], kWebPagesAddress, 4);
  put_le(&bytes_[kChannelCountOffset], 0, 4);
  put_le(&bytes_[bank1::kTablesAddress], kBank2Address + bank2_length, 4);
}

// Any later change to the block makes the stored sum stale. 2044 bytes of at most 255 add up to no
// more than 521220, so the sum cannot overflow.
std::uint32_t GeneralParameters::compute_checksum() {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kChecksumOffset; ++i) sum += bytes_[i];
  put_le(&bytes_[kChecksumOffset], sum, 4);
  return sum;
}

// The size is known only once the tables are read; on a refusal `tables` may already hold data and
// should not be used.
std::optional<Message> read_bank2_tables(const AppPaths& paths, const fs::path& configuration, IOLinkTables& tables) {
  if (auto refusal = tables.read(paths, configuration)) return refusal;
  if (tables.image_size() > kBank2Capacity)
    return error_message(ui::kImageTooLarge,
                         {static_cast<std::int64_t>(tables.image_size()), static_cast<std::int64_t>(kBank2Capacity)});
  return std::nullopt;
}

std::optional<Message> build_images(const AppPaths& paths, const fs::path& configuration, Images& images) {
  GeneralParameters block;
  IOLinkTables tables;
  tables.reset();

  const ParGenFile par_gen = read_par_gen(AppPaths::par_gen_file(configuration));
  if (par_gen.status.is_malformed()) return malformed_file_message(par_gen.status);
  // An octet of 256 or port 65536 edited in by hand would reach the gateway as 0.
  if (auto refusal = stored_communication_refusal(par_gen)) return refusal;
  block.fill(par_gen);
  if (auto refusal = read_bank2_tables(paths, configuration, tables)) return refusal;
  block.set_addresses(0);
  std::uint32_t channels = 0;
  Images built;
  // layout() reports the used length and the number of channels; the length fixes the size of bank
  // 2, the number goes into bank 1.
  const std::size_t length = tables.layout(kBank2Address, 0, built.bank2, channels);
  built.bank2.resize(length);
  block.set_channel_count(channels);
  block.compute_checksum();  // after the bank-2 build: it covers the channel count
  built.bank1.assign(block.bytes().begin(), block.bytes().end());
  // The caller's images change only here, so a refusal leaves them as they were.
  images = std::move(built);
  return std::nullopt;
}

std::optional<Message> write_bank_files(const fs::path& configuration, const Images& images) {
  // The views point into `images` and carry an explicit length, because the banks contain zero
  // bytes.
  const auto bytes = [](const std::vector<std::uint8_t>& v) {
    return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
  };
  // The updater must never get a new bank 1 with an old bank 2: both change in one step.
  return replace_files_together(configuration / "bin",
                                {{"bank1.bin", bytes(images.bank1)}, {"bank2.bin", bytes(images.bank2)}});
}

}  // namespace cf
