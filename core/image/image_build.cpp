#include "image/image_build.h"

#include <cstring>
#include <system_error>

#include "app/file_util.h"
#include "app/text_util.h"
#include "image/iolink_tables.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

constexpr int kImageTooLarge = 1443;

// UTF-16 code units of a UTF-8 text; ASCII and any byte that does not start a valid
// sequence stand for themselves.
std::vector<char16_t> utf16_units(std::string_view s) {
  std::vector<char16_t> units;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int extra = lead >= 0xF0 && lead < 0xF8   ? 3
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xC0 && lead < 0xE0 ? 1
                                                    : 0;
    char32_t cp = lead & (0x7F >> extra);
    bool valid = extra > 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!valid) {
      units.push_back(lead);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return units;
}

// At most `max` characters, one byte each (the low 8 bits of the UTF-16 code).
void put_text(std::uint8_t* at, std::string_view text, std::size_t max) {
  const auto units = utf16_units(text);
  for (std::size_t i = 0; i < units.size() && i < max; ++i) at[i] = static_cast<std::uint8_t>(units[i] & 0xFF);
}

void put_ip(std::uint8_t* at, const std::uint8_t (&octets)[4]) { std::memcpy(at, octets, 4); }

}  // namespace

void put_le(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get_le(const std::uint8_t* at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

void TGeneral_Parameters::reset() {
  bytes_.fill(0);
  std::uint8_t* b = bytes_.data();
  put_le(b + 0x000, 250000, 4);
  put_le(b + 0x004, 250000, 4);
  put_le(b + 0x00C, 9600, 4);
  put_ip(b + 0x028, {192, 168, 2, 205});
  put_ip(b + 0x02C, {255, 255, 255, 0});
  put_ip(b + 0x030, {255, 255, 255, 255});
  put_le(b + 0x034, 10000, 2);
  put_le(b + 0x036, 10001, 2);
  put_le(b + 0x038, 10001, 2);
  std::memset(b + 0x1B4, 8, 8);
}

void TGeneral_Parameters::fill(const ParGenFile& f) {
  if (f.status != ParGenFile::Status::Ok) return;  // no file: the initial values stay
  std::uint8_t* b = bytes_.data();
  auto number = [&](Comm c, std::int64_t fallback) {
    const auto& text = f[c];
    const auto v = text ? parse_int64(*text) : std::nullopt;
    return static_cast<std::uint64_t>(v ? *v : fallback);
  };
  auto flag = [&](Comm c) { return f[c] && *f[c] == "1"; };
  auto octets = [&](std::uint8_t* at, Comm first, std::initializer_list<int> defaults) {
    int i = 0;
    for (int d : defaults) {
      at[i] = static_cast<std::uint8_t>(number(static_cast<Comm>(static_cast<int>(first) + i), d));
      ++i;
    }
  };

  std::memset(b + 0x66C, 0, 8);
  put_text(b + 0x66C, ProductIdentity::software_version, 8);
  if (f[Comm::Eth_Conn_Device_Name]) put_text(b + 0x514, *f[Comm::Eth_Conn_Device_Name], 31);
  put_le(b + 0x4E8, (flag(Comm::Eth_Conn_DHCP_Cable) ? 1 : 0) | (flag(Comm::Eth_Conn_DHCP_WiFi) ? 2 : 0), 2);
  if (flag(Comm::Eth_Conn_Enable_DNS)) {
    octets(b + 0x58C, Comm::Eth_Conn_Primary_DNS1, {8, 8, 8, 8});
    octets(b + 0x53C, Comm::Eth_Conn_Secondary_DNS1, {8, 8, 4, 4});
  }
  octets(b + 0x028, Comm::Modbus_TCP_Slave_IP1, {192, 168, 0, 5});
  octets(b + 0x02C, Comm::Modbus_TCP_Slave_SM1, {255, 255, 255, 0});
  octets(b + 0x030, Comm::Modbus_TCP_Slave_GAT1, {192, 168, 0, 1});
  if (!flag(Comm::Modbus_TCP_Slave_EN_GAT)) put_ip(b + 0x030, {255, 255, 255, 255});
  const std::uint64_t port = number(Comm::Modbus_TCP_Slave_Port, 502);
  put_le(b + 0x036, port, 2);
  put_le(b + 0x038, port, 2);
  const auto& read_mode = f[Comm::Modbus_TCP_Slave_Read_Input_Register];
  if (read_mode && *read_mode == "0") b[0x061] |= 0x40;
  if (f[Comm::WebServer_Username]) put_text(b + 0x724, *f[Comm::WebServer_Username], 7);
  if (f[Comm::WebServer_Password]) put_text(b + 0x72C, *f[Comm::WebServer_Password], 7);
}

void TGeneral_Parameters::set_addresses(std::uint32_t bank2_length) {
  put_le(&bytes_[0x0C4], kBank2Address, 4);
  put_le(&bytes_[0x70C], kWebPagesAddress, 4);
  put_le(&bytes_[kChannelCountOffset], 0, 4);
  put_le(&bytes_[0x5F8], kBank2Address + bank2_length, 4);
}

std::uint32_t TGeneral_Parameters::compute_checksum() {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kChecksumOffset; ++i) sum += bytes_[i];
  put_le(&bytes_[kChecksumOffset], sum, 4);
  return sum;
}

BuildResult build_images(const AppPaths& paths, const fs::path& configuration) {
  BuildResult result;
  TGeneral_Parameters block;
  IOLinkTables tables;
  tables.reset();

  const fs::path par_gen_file = AppPaths::par_gen_file(configuration);
  const ParGenFile par_gen = read_par_gen(par_gen_file);
  if (par_gen.status == ParGenFile::Status::Malformed) {
    result.refusal = malformed_file_message(par_gen_file, par_gen.reason);
    return result;
  }
  block.fill(par_gen);
  if (auto refusal = tables.read(paths, configuration)) {
    result.refusal = std::move(refusal);
    return result;
  }
  if (tables.image_size() > kBank2Capacity) {
    Message m;
    m.index = kImageTooLarge;
    m.args.emplace_back(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(tables.image_size()));
    m.args.emplace_back(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(kBank2Capacity));
    result.refusal = std::move(m);
    return result;
  }
  block.set_addresses(0);
  std::uint32_t channels = 0;
  const std::size_t length = tables.layout(kBank2Address, 0, result.images.bank2, channels);
  result.images.bank2.resize(length);
  block.set_channel_count(channels);
  block.compute_checksum();  // after the bank-2 build: it covers the channel count
  result.images.bank1.assign(block.bytes().begin(), block.bytes().end());
  return result;
}

std::optional<Message> write_bank_files(const fs::path& configuration, const Images& images) {
  const fs::path bin = configuration / "bin";
  const fs::path targets[2] = {bin / "bank1.bin", bin / "bank2.bin"};
  const std::vector<std::uint8_t>* data[2] = {&images.bank1, &images.bank2};
  fs::path temps[2];
  std::error_code ec;
  // Both images first, then both renames: the updater never sees a new bank 1 with an old bank 2.
  for (int i = 0; i < 2; ++i) {
    temps[i] = targets[i];
    temps[i] += ".new";
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(data[i]->data()), data[i]->size());
    if (!fs::is_directory(bin, ec) || !write_file_atomic(temps[i], bytes, &error)) {
      for (int k = 0; k <= i; ++k) fs::remove(temps[k], ec);
      return write_failed_message(targets[i], error.empty() ? "the bin folder is missing" : error);
    }
  }
  for (int i = 0; i < 2; ++i) {
    fs::rename(temps[i], targets[i], ec);
    if (ec) {
      const std::string reason = ec.message();
      for (int k = i; k < 2; ++k) fs::remove(temps[k], ec);
      return write_failed_message(targets[i], reason);
    }
  }
  return std::nullopt;
}

}  // namespace cf
