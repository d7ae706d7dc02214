#pragma once
// The IO-Link tables of bank 2: per configured port a header, and per IO-Link port its
// parameter, process data and event records.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/app_paths.h"
#include "app/message.h"

namespace cf {

struct TIO_Link_Channel_Header {
  static constexpr std::size_t kSize = 56;
  std::uint8_t bit_rate = 0;
  std::uint8_t param_count = 0;
  std::uint8_t pd_in_count = 0;
  std::uint8_t pd_out_count = 0;
  std::uint8_t pin2_in_type = 0;
  std::uint16_t timeout = 0;
  std::uint32_t min_cycle_time = 0;
  std::uint32_t param_address = 0;
  std::uint32_t pd_in_address = 0;
  std::uint32_t pd_out_address = 0;
  std::int32_t channel = -1;  // port 1 to 8; -1: inactive slot
  std::uint8_t read_pin2 = 0;
  std::uint8_t mode = 0;  // 0 IO-Link, 1 digital input, 2 digital output
  std::uint16_t pin2_position = 0;
  std::uint16_t pin4_position = 0;
  std::uint16_t pin2_bit = 0;
  std::uint16_t pin4_bit = 0;
  std::uint8_t pin2_inverted = 0;
  std::uint8_t pin4_inverted = 0;
  std::uint32_t event_count = 0;
  std::uint32_t event_address = 0;

  void write(std::uint8_t* at) const;
  static TIO_Link_Channel_Header read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const TIO_Link_Channel_Header&) const = default;
};

struct TIO_Link_Parameter {
  static constexpr std::size_t kSize = 36;
  std::uint16_t index = 0;
  std::uint8_t subindex = 0;
  std::uint8_t options = 0;
  std::uint32_t value = 0;
  std::uint16_t position_read = 0;
  std::uint8_t bit_address_read = 0;
  std::uint8_t bit_address_write = 0;
  std::uint16_t position_write = 0;
  std::uint16_t bit_length = 0;
  std::uint32_t time = 0;
  std::uint32_t counter = 0;
  std::uint32_t total_bit_length = 0;
  std::uint8_t subindexAccessSupported = 0;
  std::uint16_t readtime = 0;
  std::uint32_t bit_offset = 0;

  void write(std::uint8_t* at) const;
  static TIO_Link_Parameter read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const TIO_Link_Parameter&) const = default;
};

struct TIO_Link_Process_Data {
  static constexpr std::size_t kSize = 24;
  float gradient = 0;
  std::uint16_t unit_code = 0;
  std::uint32_t BitOffset = 0;
  std::uint32_t offset = 0;
  std::uint32_t bit_length = 0;
  std::uint16_t Position = 0;
  std::uint16_t Bit = 0;

  void write(std::uint8_t* at) const;
  static TIO_Link_Process_Data read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const TIO_Link_Process_Data&) const = default;
};

struct TIO_Link_Event {
  static constexpr std::size_t kSize = 12;
  std::uint32_t time = 0;
  std::uint16_t code = 0;
  std::uint16_t position = 0;
  std::uint8_t bit_address = 0;

  void write(std::uint8_t* at) const;
  static TIO_Link_Event read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const TIO_Link_Event&) const = default;
};

struct TIO_Link_List_Param_ProcessData {
  std::vector<TIO_Link_Parameter> List_Param;
  std::vector<TIO_Link_Process_Data> List_ProDataIn;
  std::vector<TIO_Link_Process_Data> List_ProDataOut;
  std::vector<TIO_Link_Event> List_Events;

  bool operator==(const TIO_Link_List_Param_ProcessData&) const = default;
};

class IOLinkTables {
 public:
  static constexpr int kSlots = 8;

  // All headers inactive, all tables empty.
  void reset();
  // Fills the tables from IOLink_SetAccess.xml and the bound IODD files, replacing
  // whatever an earlier read left; the refusal when a file cannot be read or a table
  // cannot be described in the image.
  std::optional<Message> read(const AppPaths& paths, const std::filesystem::path& configuration);
  // Lays bank 2 out from `start` in `image` (grown as needed): headers, then tables.
  // Returns the offset after the last byte; `channels` receives the active header count.
  std::size_t layout(std::uint32_t base, std::size_t start, std::vector<std::uint8_t>& image,
                     std::uint32_t& channels) const;
  // The size the layout will have: the headers and tables of the active slots.
  std::size_t image_size() const;

  const TIO_Link_Channel_Header& header(int slot) const { return headers[slot]; }
  const TIO_Link_List_Param_ProcessData& table(int slot) const { return tables[slot]; }

 private:
  TIO_Link_Channel_Header headers[kSlots];
  TIO_Link_List_Param_ProcessData tables[kSlots];
};

}  // namespace cf
