#pragma once
// The IO-Link tables of bank 2: per configured port a header, and per IO-Link port its
// parameter, process data and event records.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/app/app_paths.h"
#include "core/base/message.h"
#include "core/channels/item_fields.h"

namespace cf {

// How a field of a record reads when an image is shown by name.
enum class FieldShow { Decimal, Hex, PortMode };

// Every record lists its fields once, in `fields`: byte offset, width, member, name, how
// it reads, and the stored field it is built from (a row of the field tables; kDerived for
// what the builder works out). Building, writing, reading back and the image report all
// walk that one list.
struct Derived {};
inline constexpr Derived kDerived{};

struct ChannelHeader {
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

  template <typename Record, typename Visit>
  static void fields(Record& r, Visit&& v) {
    v(0x25, 1, r.mode, "Mode", FieldShow::PortMode, kDerived);
    v(0x00, 1, r.bit_rate, "Bit rate", FieldShow::Decimal, kDerived);
    v(0x01, 1, r.param_count, "Parameters", FieldShow::Decimal, kDerived);
    v(0x02, 1, r.pd_in_count, "Process data in", FieldShow::Decimal, kDerived);
    v(0x03, 1, r.pd_out_count, "Process data out", FieldShow::Decimal, kDerived);
    v(0x30, 4, r.event_count, "Events", FieldShow::Decimal, kDerived);
    v(0x04, 1, r.pin2_in_type, "Pin 2 input type", FieldShow::Decimal, &field_row(PinField::Pin2InputType));
    v(0x0E, 2, r.timeout, "Time-out", FieldShow::Decimal, &field_row(PinField::TimeOut));
    v(0x10, 4, r.min_cycle_time, "Min cycle time", FieldShow::Decimal, kDerived);
    v(0x14, 4, r.param_address, "Parameter table address", FieldShow::Hex, kDerived);
    v(0x18, 4, r.pd_in_address, "Process data in address", FieldShow::Hex, kDerived);
    v(0x1C, 4, r.pd_out_address, "Process data out address", FieldShow::Hex, kDerived);
    v(0x34, 4, r.event_address, "Event table address", FieldShow::Hex, kDerived);
    v(0x20, 4, r.channel, "Channel", FieldShow::Decimal, kDerived);
    v(0x24, 1, r.read_pin2, "Read pin 2", FieldShow::Decimal, &field_row(PinField::Pin2Read));
    v(0x26, 2, r.pin2_position, "Pin 2 position", FieldShow::Decimal, &field_row(PinField::Pin2Position));
    v(0x2A, 2, r.pin2_bit, "Pin 2 bit", FieldShow::Decimal, &field_row(PinField::Pin2Bit));
    v(0x2E, 1, r.pin2_inverted, "Pin 2 inverted", FieldShow::Decimal, &field_row(PinField::Pin2Invert));
    v(0x28, 2, r.pin4_position, "Pin 4 position", FieldShow::Decimal, &field_row(PinField::Pin4Position));
    v(0x2C, 2, r.pin4_bit, "Pin 4 bit", FieldShow::Decimal, &field_row(PinField::Pin4Bit));
    v(0x2F, 1, r.pin4_inverted, "Pin 4 inverted", FieldShow::Decimal, &field_row(PinField::Pin4Invert));
  }
  void write(std::uint8_t* at) const;
  static ChannelHeader read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const ChannelHeader&) const = default;
};

struct ParameterRecord {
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

  template <typename Record, typename Visit>
  static void fields(Record& r, Visit&& v) {
    v(0x00, 2, r.index, "Index", FieldShow::Decimal, &field_row(VariableField::Index));
    v(0x02, 1, r.subindex, "SubIndex", FieldShow::Decimal, &field_row(VariableField::SubIndex));
    v(0x03, 1, r.options, "Options", FieldShow::Hex, kDerived);
    v(0x04, 4, r.value, "Value", FieldShow::Hex, &field_row(VariableField::Value));
    v(0x08, 2, r.position_read, "Read position", FieldShow::Decimal, &field_row(VariableField::ReadPosition));
    v(0x0A, 1, r.bit_address_read, "Read bit", FieldShow::Decimal, &field_row(VariableField::ReadBit));
    v(0x0C, 2, r.position_write, "Write position", FieldShow::Decimal, &field_row(VariableField::Position));
    v(0x0B, 1, r.bit_address_write, "Write bit", FieldShow::Decimal, &field_row(VariableField::Bit));
    v(0x0E, 2, r.bit_length, "Bit length", FieldShow::Decimal, &field_row(VariableField::Length));
    v(0x10, 4, r.time, "Time", FieldShow::Decimal, &field_row(VariableField::Time));
    v(0x14, 4, r.counter, "Counter", FieldShow::Decimal, kDerived);
    v(0x18, 4, r.total_bit_length, "Total bit length", FieldShow::Decimal, &field_row(VariableField::TotalBitLength));
    v(0x1C, 1, r.subindexAccessSupported, "SubIndex access supported", FieldShow::Decimal,
      &field_row(VariableField::SubindexAccess));
    v(0x1E, 2, r.readtime, "Read time", FieldShow::Decimal, &field_row(VariableField::ReadTime));
    v(0x20, 4, r.bit_offset, "Bit offset", FieldShow::Decimal, &field_row(VariableField::BitOffset));
  }
  void write(std::uint8_t* at) const;
  static ParameterRecord read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const ParameterRecord&) const = default;
};

struct ProcessDataRecord {
  static constexpr std::size_t kSize = 24;
  float gradient = 0;
  std::uint16_t unit_code = 0;
  std::uint32_t BitOffset = 0;
  std::uint32_t offset = 0;
  std::uint32_t bit_length = 0;
  std::uint16_t Position = 0;
  std::uint16_t Bit = 0;

  template <typename Record, typename Visit>
  static void fields(Record& r, Visit&& v) {
    v(0x00, 4, r.gradient, "Gradient", FieldShow::Decimal, &field_row(ProcessDataField::Gradient));  // a 32-bit float
    v(0x04, 2, r.unit_code, "Unit code", FieldShow::Hex, &field_row(ProcessDataField::UnitCode));
    v(0x08, 4, r.BitOffset, "Bit offset", FieldShow::Decimal, &field_row(ProcessDataField::BitOffset));
    v(0x0C, 4, r.offset, "Offset", FieldShow::Hex, &field_row(ProcessDataField::Offset));
    v(0x10, 4, r.bit_length, "Bit length", FieldShow::Decimal, &field_row(ProcessDataField::BitLength));
    v(0x14, 2, r.Position, "Position", FieldShow::Decimal, &field_row(ProcessDataField::Position));
    v(0x16, 2, r.Bit, "Bit", FieldShow::Decimal, &field_row(ProcessDataField::Bit));
  }
  void write(std::uint8_t* at) const;
  static ProcessDataRecord read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const ProcessDataRecord&) const = default;
};

struct EventRecord {
  static constexpr std::size_t kSize = 12;
  std::uint32_t time = 0;
  std::uint16_t code = 0;
  std::uint16_t position = 0;
  std::uint8_t bit_address = 0;

  template <typename Record, typename Visit>
  static void fields(Record& r, Visit&& v) {
    v(0x00, 4, r.time, "Time-out", FieldShow::Decimal, &field_row(EventField::TimeOut));
    v(0x04, 2, r.code, "Code", FieldShow::Hex, &field_row(EventField::Code));
    v(0x06, 2, r.position, "Position", FieldShow::Decimal, &field_row(EventField::Position));
    v(0x08, 1, r.bit_address, "Bit", FieldShow::Decimal, &field_row(EventField::Bit));
  }
  void write(std::uint8_t* at) const;
  static EventRecord read(const std::uint8_t* at);  // kSize bytes
  bool operator==(const EventRecord&) const = default;
};

struct ChannelTables {
  std::vector<ParameterRecord> parameters;
  std::vector<ProcessDataRecord> process_data_in;
  std::vector<ProcessDataRecord> process_data_out;
  std::vector<EventRecord> events;

  bool operator==(const ChannelTables&) const = default;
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

  const ChannelHeader& header(int slot) const { return headers[slot]; }
  const ChannelTables& table(int slot) const { return tables[slot]; }

 private:
  ChannelHeader headers[kSlots];
  ChannelTables tables[kSlots];
};

}  // namespace cf
