#pragma once
// Every stored field of a channel's records, one row each: its attribute in
// IOLink_SetAccess.xml, its member in the editor's model, what a missing attribute reads
// as, its name on the command line and in JSON, the grids' header, how it is edited, the
// range the gateway holds and the error text. The channel file's reader and writer, the
// grids, the mapping commands with their help, show, the check and the image builder
// walk these tables; what a field is, is written here once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/named.h"
#include "core/base/text_ids.h"
#include "core/channels/channel_model.h"
#include "core/channels/field_limits.h"

namespace cf {

// How the editor and the command line change a field.
enum class FieldEdit : std::uint8_t {
  None,      // the record's key, or what the description gives: written, never edited
  Switch,    // a check box; yes / no on the command line
  Digits,    // a number typed with digits only
  Number,    // a number typed as text
  StartBit,  // 0 to 7 from a drop-down
  Text,      // free text, kept as typed
  Choice,    // one of a list (the pin 2 input types)
  Unit,      // a unit of the standard's table, by code or symbol
};

// What the check and the image builder hold a stored value to.
enum class FieldRule : std::uint8_t {
  None,
  Range,          // a whole number within `limit`; a blank text is the check's to judge
  VariablePlace,  // a variable's first and last byte within the data area (its Length says how many)
  VariableValue,  // a value of the variable's data type, written only where the device is written
  Gradient,       // a decimal (point or comma) that a 32-bit float holds
};

// How show --json writes a text field.
enum class JsonAs : std::uint8_t { None, Text, Number };

// How a switch is stored: its words for on and off.
struct SwitchWords {
  const char* on;
  const char* off;
};
inline constexpr SwitchWords kTrueFalse{"True", "False"};
inline constexpr SwitchWords kYesNo{"Y", "N"};

template <class Record, class Id>
struct ItemField {
  Id id;
  const char* attribute;
  std::string Record::*text = nullptr;
  bool Record::*flag = nullptr;  // a switch, stored as its `words`
  std::int32_t Record::*number = nullptr;
  PortMode Record::*mode = nullptr;         // a name that is no mode reads as Disable
  Pin2Input Record::*input_type = nullptr;  // another name reads as None
  // What the editor reads for a missing attribute; none: the description gives the value
  // and the stored one is not read back.
  const char* editor_default = nullptr;
  const char* cli = nullptr;  // the command line's name; none: not changed there
  const char* json = nullptr;
  JsonAs json_as = JsonAs::None;
  int place = 0;  // where show, its JSON and the command line list it, from 1
  int header = 0;
  FieldEdit edit = FieldEdit::None;
  FieldRule rule = FieldRule::None;
  ValueRange range{};
  int invalid = 0;      // the check's text when the rule is broken (process data: the In side's)
  int outside = 0;      // a variable's place: the text when it does not fit
  int invalid_out = 0;  // process data: the Out side's text
  // What the image builder reads for a present text that is no number.
  std::int64_t image_unparsed = 0;
  bool key = false;       // finds the device's item the stored record belongs to
  bool blank_ok = false;  // an empty text passes the check (whether one is needed, it says apart)
  SwitchWords words = kTrueFalse;

  constexpr bool read_back() const { return editor_default != nullptr; }
};

// ---- Variables

enum class VariableField {
  Enable,
  Index,
  SubIndex,
  Value,
  Position,
  Bit,
  Time,
  OnCommand,
  OnChange,
  OnTimer,
  Length,
  Access,
  ReadTime,
  ReadPosition,
  ReadBit,
  TotalBitLength,
  SubindexAccess,
  BitOffset,
  Name,
  VarType,
};
using VariableFieldInfo = ItemField<VariableItem, VariableField>;

// In the order they are written.
namespace field_tables {
using V = VariableItem;
using VF = VariableField;
// clang-format off
inline constexpr VariableFieldInfo kVariableFieldTable[] = {
    {.id = VF::Enable, .attribute = "Enable", .flag = &V::Enable, .editor_default = "", .cli = "enable",
     .json = "enable", .place = 1, .header = ui::kVariableEnableHeader, .edit = FieldEdit::Switch},
    {.id = VF::Index, .attribute = "Index", .text = &V::Index, .json = "index", .json_as = JsonAs::Number,
     .header = ui::kVariableIndexHeader, .rule = FieldRule::Range, .range = kWord, .key = true, .blank_ok = true},
    {.id = VF::SubIndex, .attribute = "SubIndex", .text = &V::SubIndex, .json = "subindex", .json_as = JsonAs::Text,
     .header = ui::kVariableSubIndexHeader, .rule = FieldRule::Range, .range = kByte, .key = true, .blank_ok = true},
    {.id = VF::Value, .attribute = "Value", .text = &V::Value, .editor_default = "", .cli = "value", .json = "value",
     .json_as = JsonAs::Text, .place = 5, .header = ui::kVariableValueHeader, .edit = FieldEdit::Number,
     .rule = FieldRule::VariableValue, .range = kVariableValue, .blank_ok = true},
    {.id = VF::Position, .attribute = "Position", .text = &V::Position, .editor_default = "", .cli = "position",
     .json = "position", .json_as = JsonAs::Text, .place = 7, .header = ui::kVariablePositionHeader,
     .edit = FieldEdit::Number, .rule = FieldRule::VariablePlace, .range = kDataByte,
     .invalid = ui::kVariablePositionInvalid, .outside = ui::kVariablePositionOutside, .blank_ok = true},
    {.id = VF::Bit, .attribute = "Bit", .text = &V::Bit, .editor_default = "", .cli = "bit", .json = "bit",
     .json_as = JsonAs::Text, .place = 8, .header = ui::kVariableStartBitHeader, .edit = FieldEdit::StartBit,
     .rule = FieldRule::Range, .range = kStartBit, .invalid = ui::kVariableBitInvalid, .blank_ok = true},
    // Part of the gateway's reading: a time that is no number is a second.
    {.id = VF::Time, .attribute = "Time", .text = &V::Time, .editor_default = "", .cli = "time", .json = "time",
     .json_as = JsonAs::Text, .place = 6, .header = ui::kVariableTimeHeader, .edit = FieldEdit::Digits,
     .rule = FieldRule::Range, .range = kLongWord, .invalid = ui::kVariableTimeInvalid, .image_unparsed = 1000,
     .blank_ok = true},
    {.id = VF::OnCommand, .attribute = "On_CMD", .flag = &V::on_command, .editor_default = "", .cli = "on-command",
     .json = "on_command", .place = 2, .header = ui::kVariableOnCommandHeader, .edit = FieldEdit::Switch},
    {.id = VF::OnChange, .attribute = "On_Change", .flag = &V::on_change, .editor_default = "", .cli = "on-change",
     .json = "on_change", .place = 3, .header = ui::kVariableOnChangeHeader, .edit = FieldEdit::Switch},
    {.id = VF::OnTimer, .attribute = "On_Timer", .flag = &V::on_timer, .editor_default = "", .cli = "on-timer",
     .json = "on_timer", .place = 4, .header = ui::kVariableOnTimerHeader, .edit = FieldEdit::Switch},
    {.id = VF::Length, .attribute = "Length", .text = &V::bit_length, .header = ui::kVariableLengthHeader,
     .rule = FieldRule::Range, .range = kWord, .blank_ok = true},
    {.id = VF::Access, .attribute = "Access", .text = &V::Access, .header = ui::kVariableAccessHeader},
    {.id = VF::ReadTime, .attribute = "ReadTime", .text = &V::read_time, .editor_default = "", .cli = "read-time",
     .json = "read_time", .json_as = JsonAs::Text, .place = 11, .header = ui::kVariableReadTimeHeader,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = {0, 65535},
     .invalid = ui::kVariableReadTimeInvalid, .blank_ok = true},
    {.id = VF::ReadPosition, .attribute = "ReadPos", .text = &V::read_position, .editor_default = "",
     .cli = "read-position", .json = "read_position", .json_as = JsonAs::Text, .place = 9,
     .header = ui::kVariableReadPositionHeader, .edit = FieldEdit::Number, .rule = FieldRule::VariablePlace,
     .range = kDataByte, .invalid = ui::kVariableReadPosInvalid, .outside = ui::kVariableReadPositionOutside,
     .blank_ok = true},
    {.id = VF::ReadBit, .attribute = "ReadBit", .text = &V::read_bit, .editor_default = "", .cli = "read-bit",
     .json = "read_bit", .json_as = JsonAs::Text, .place = 10, .header = ui::kVariableReadStartBitHeader,
     .edit = FieldEdit::StartBit, .rule = FieldRule::Range, .range = kStartBit,
     .invalid = ui::kVariableReadBitInvalid, .blank_ok = true},
    {.id = VF::TotalBitLength, .attribute = "Total_bit_length", .text = &V::total_bit_length,
     .header = ui::kVariableTotalBitsHeader, .rule = FieldRule::Range, .range = kLongWord, .blank_ok = true},
    {.id = VF::SubindexAccess, .attribute = "SubindexAccessSupported", .text = &V::subindexAccessSupported,
     .header = ui::kVariableSubindexAccessHeader, .rule = FieldRule::Range, .range = {0, 1}, .blank_ok = true},
    {.id = VF::BitOffset, .attribute = "Bit_offset", .text = &V::bit_offset, .header = ui::kVariableBitOffsetHeader,
     .rule = FieldRule::Range, .range = kLongWord, .blank_ok = true},
    {.id = VF::Name, .attribute = "Name", .text = &V::Name},
    {.id = VF::VarType, .attribute = "VarType", .text = &V::VarType},
};
// clang-format on
}  // namespace field_tables
using field_tables::kVariableFieldTable;

// ---- Process data

enum class ProcessDataField {
  VariableId,
  SubIndex,
  BitLength,
  Gradient,
  Offset,
  UnitCode,
  Position,
  Bit,
  BitOffset,
  Name,
  VarType,
};
using ProcessDataFieldInfo = ItemField<ProcessDataItem, ProcessDataField>;

namespace field_tables {
using P = ProcessDataItem;
using PF = ProcessDataField;
// clang-format off
inline constexpr ProcessDataFieldInfo kProcessDataFieldTable[] = {
    {.id = PF::VariableId, .attribute = "VariableId", .text = &P::variableId, .key = true},
    {.id = PF::SubIndex, .attribute = "SubIndex", .text = &P::SubIndex, .key = true},
    // Part of the gateway's reading: a length that is no number is one bit.
    {.id = PF::BitLength, .attribute = "BitLength", .text = &P::BitLength, .header = ui::kProcessDataInIdHeader + 4,
     .rule = FieldRule::Range, .range = {0, 256}, .image_unparsed = 1, .blank_ok = true},
    {.id = PF::Gradient, .attribute = "Gradient", .text = &P::gradient, .editor_default = "", .cli = "gradient",
     .json = "gradient", .json_as = JsonAs::Text, .place = 3, .header = ui::kProcessDataInIdHeader + 5,
     .edit = FieldEdit::Number, .rule = FieldRule::Gradient, .invalid = ui::kProcessDataInGradientInvalid,
     .invalid_out = ui::kProcessDataOutGradientInvalid},
    {.id = PF::Offset, .attribute = "Offset", .text = &P::offset, .editor_default = "", .cli = "offset",
     .json = "offset", .json_as = JsonAs::Number, .place = 4, .header = ui::kProcessDataInIdHeader + 6,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = kSignedWord,
     .invalid = ui::kProcessDataInOffsetInvalid, .invalid_out = ui::kProcessDataOutOffsetInvalid},
    {.id = PF::UnitCode, .attribute = "UnitCode", .text = &P::unitCode, .editor_default = "", .cli = "unit",
     .place = 5, .header = ui::kUnitHeader, .edit = FieldEdit::Unit, .rule = FieldRule::Range, .range = {-1, 65535},
     .blank_ok = true},
    {.id = PF::Position, .attribute = "Position", .text = &P::position, .editor_default = "", .cli = "position",
     .json = "position", .json_as = JsonAs::Number, .place = 1, .header = ui::kProcessDataInPositionHeader,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = kDataByte,
     .invalid = ui::kProcessDataInPositionInvalid, .invalid_out = ui::kProcessDataOutPositionInvalid},
    {.id = PF::Bit, .attribute = "Bit", .text = &P::bit, .editor_default = "", .cli = "bit", .json = "bit",
     .json_as = JsonAs::Number, .place = 2, .header = ui::kProcessDataInPositionHeader + 1,
     .edit = FieldEdit::StartBit, .rule = FieldRule::Range, .range = kStartBit,
     .invalid = ui::kProcessDataInStartBitInvalid, .invalid_out = ui::kProcessDataOutStartBitInvalid},
    {.id = PF::BitOffset, .attribute = "BitOffset", .text = &P::BitOffset, .rule = FieldRule::Range,
     .range = kLongWord, .blank_ok = true},
    {.id = PF::Name, .attribute = "Name", .text = &P::Name},
    {.id = PF::VarType, .attribute = "VarType", .text = &P::VarType},
};
// clang-format on
}  // namespace field_tables
using field_tables::kProcessDataFieldTable;

// ---- Events

enum class EventField { Enable, Code, TimeOut, Position, Bit, Mnemonic, Name };
using EventFieldInfo = ItemField<EventItem, EventField>;

namespace field_tables {
using E = EventItem;
using EF = EventField;
// clang-format off
inline constexpr EventFieldInfo kEventFieldTable[] = {
    {.id = EF::Enable, .attribute = "Enable", .flag = &E::Enable, .editor_default = "", .cli = "enable",
     .json = "enable", .place = 1, .header = ui::kEventEnableHeader, .edit = FieldEdit::Switch},
    // The device's event this record belongs to.
    {.id = EF::Code, .attribute = "Code", .number = &E::code, .json = "code",
     .header = ui::kEventEnableHeader + 1, .rule = FieldRule::Range, .range = kWord, .key = true},
    {.id = EF::TimeOut, .attribute = "TimeOut", .text = &E::timeout, .editor_default = "1000", .cli = "timeout",
     .json = "timeout", .json_as = JsonAs::Number, .place = 2, .header = ui::kEventEnableHeader + 4,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = {0, 100000000}, .invalid = ui::kEventTimeOutInvalid},
    {.id = EF::Position, .attribute = "Position", .text = &E::Position, .editor_default = "0", .cli = "position",
     .json = "position", .json_as = JsonAs::Number, .place = 3, .header = ui::kEventEnableHeader + 5,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = kDataByte, .invalid = ui::kEventPositionInvalid},
    {.id = EF::Bit, .attribute = "Bit", .text = &E::Bit, .editor_default = "0", .cli = "bit", .json = "bit",
     .json_as = JsonAs::Number, .place = 4, .header = ui::kEventEnableHeader + 6, .edit = FieldEdit::StartBit,
     .rule = FieldRule::Range, .range = kStartBit, .invalid = ui::kEventBitInvalid},
    {.id = EF::Mnemonic, .attribute = "Mnemonic", .text = &E::mnemonic, .editor_default = "0", .cli = "mnemonic",
     .json = "mnemonic", .json_as = JsonAs::Text, .place = 5, .header = ui::kEventEnableHeader + 7,
     .edit = FieldEdit::Text},
    {.id = EF::Name, .attribute = "Name", .text = &E::Name},
};
// clang-format on
}  // namespace field_tables
using field_tables::kEventFieldTable;

// ---- The pins and the time-out of a port (the channel's device_file element)

enum class PinField {
  File,
  Mode,
  Pin2Read,
  Pin2Position,
  Pin2Bit,
  Pin2Invert,
  Pin2InputType,
  Pin2Mnemonic,
  Pin4Position,
  Pin4Bit,
  Pin4Invert,
  Pin4Mnemonic,
  TimeOut,
};
using PinFieldInfo = ItemField<Channel, PinField>;

namespace field_tables {
using C = Channel;
using PN = PinField;
// clang-format off
inline constexpr PinFieldInfo kPinFieldTable[] = {
    // Read first, to bind the device.
    {.id = PN::File, .attribute = "FileName", .text = &C::device_file},
    {.id = PN::Mode, .attribute = "Pin4Mode", .mode = &C::mode, .editor_default = "Disable"},
    {.id = PN::Pin2Read, .attribute = "ReadPin2", .flag = &C::read_pin2, .editor_default = "N", .cli = "pin2-read",
     .json = "pin2_read", .place = 1, .edit = FieldEdit::Switch, .words = kYesNo},
    {.id = PN::Pin2Position, .attribute = "Pin2Pos", .text = &C::pin2_position, .editor_default = "",
     .cli = "pin2-position", .json = "pin2_position", .json_as = JsonAs::Number, .place = 2,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = kDataByte, .invalid = ui::kPin2PositionInvalid},
    {.id = PN::Pin2Bit, .attribute = "Pin2Bit", .text = &C::pin2_bit, .editor_default = "", .cli = "pin2-bit",
     .json = "pin2_bit", .json_as = JsonAs::Number, .place = 3, .edit = FieldEdit::StartBit, .rule = FieldRule::Range,
     .range = kStartBit, .invalid = ui::kPin2BitInvalid},
    {.id = PN::Pin2Invert, .attribute = "Pin2Inv", .flag = &C::pin2_inverted, .editor_default = "N",
     .cli = "pin2-invert", .json = "pin2_invert", .place = 4, .edit = FieldEdit::Switch, .words = kYesNo},
    {.id = PN::Pin2InputType, .attribute = "Pin2InType", .input_type = &C::pin2_input, .editor_default = "None",
     .cli = "pin2-input-type", .json = "pin2_input_type", .json_as = JsonAs::Text, .place = 5,
     .edit = FieldEdit::Choice},
    {.id = PN::Pin2Mnemonic, .attribute = "Pin2Mne", .text = &C::pin2_mnemonic, .editor_default = "",
     .cli = "pin2-mnemonic", .json = "pin2_mnemonic", .json_as = JsonAs::Text, .place = 6, .edit = FieldEdit::Text},
    {.id = PN::Pin4Position, .attribute = "Pin4Pos", .text = &C::pin4_position, .editor_default = "",
     .cli = "pin4-position", .json = "pin4_position", .json_as = JsonAs::Number, .place = 7,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = kDataByte, .invalid = ui::kPin4PositionInvalid},
    {.id = PN::Pin4Bit, .attribute = "Pin4Bit", .text = &C::pin4_bit, .editor_default = "", .cli = "pin4-bit",
     .json = "pin4_bit", .json_as = JsonAs::Number, .place = 8, .edit = FieldEdit::StartBit, .rule = FieldRule::Range,
     .range = kStartBit, .invalid = ui::kPin4BitInvalid},
    {.id = PN::Pin4Invert, .attribute = "Pin4Inv", .flag = &C::pin4_inverted, .editor_default = "N",
     .cli = "pin4-invert", .json = "pin4_invert", .place = 9, .edit = FieldEdit::Switch, .words = kYesNo},
    {.id = PN::Pin4Mnemonic, .attribute = "Pin4Mne", .text = &C::pin4_mnemonic, .editor_default = "",
     .cli = "pin4-mnemonic", .json = "pin4_mnemonic", .json_as = JsonAs::Text, .place = 10, .edit = FieldEdit::Text},
    {.id = PN::TimeOut, .attribute = "TimeOut", .text = &C::timeout, .editor_default = "", .cli = "timeout",
     .json = "timeout", .json_as = JsonAs::Number, .place = 11, .header = ui::kPortTimeOutHeader,
     .edit = FieldEdit::Number, .rule = FieldRule::Range, .range = {0, 65000}, .invalid = ui::kChannelTimeOutInvalid,
     .blank_ok = true},
};
// clang-format on
}  // namespace field_tables
using field_tables::kPinFieldTable;

// ---- Walking the tables

// A table's rows follow its enum, so that a row is found by its id.
template <class Row, std::size_t N>
constexpr bool rows_in_order(const Row (&table)[N]) {
  for (std::size_t k = 0; k < N; ++k)
    if (static_cast<std::size_t>(table[k].id) != k) return false;
  return true;
}
static_assert(rows_in_order(kVariableFieldTable) && rows_in_order(kProcessDataFieldTable) &&
              rows_in_order(kEventFieldTable) && rows_in_order(kPinFieldTable));

constexpr const VariableFieldInfo& field_row(VariableField f) {
  return kVariableFieldTable[static_cast<std::size_t>(f)];
}
constexpr const ProcessDataFieldInfo& field_row(ProcessDataField f) {
  return kProcessDataFieldTable[static_cast<std::size_t>(f)];
}
constexpr const EventFieldInfo& field_row(EventField f) { return kEventFieldTable[static_cast<std::size_t>(f)]; }
constexpr const PinFieldInfo& field_row(PinField f) { return kPinFieldTable[static_cast<std::size_t>(f)]; }

// The fields the command line changes, by name, in their place order.
template <const auto& Table>
constexpr auto command_line_names() {
  using Id = decltype(Table[0].id);
  constexpr std::size_t n = [] {
    std::size_t count = 0;
    for (const auto& row : Table) count += row.cli ? 1 : 0;
    return count;
  }();
  std::array<Named<Id>, n> out{};
  std::size_t k = 0;
  for (int place = 1; k < n; ++place)
    for (const auto& row : Table)
      if (row.cli && row.place == place) out[k++] = {row.cli, row.id};
  return out;
}

inline constexpr auto kVariableFields = command_line_names<kVariableFieldTable>();
inline constexpr auto kProcessDataFields = command_line_names<kProcessDataFieldTable>();
inline constexpr auto kEventFields = command_line_names<kEventFieldTable>();
inline constexpr auto kPinFields = command_line_names<kPinFieldTable>();

// A text field's value; empty for a flag, a number or a mode.
template <class Record, class Id>
const std::string& field_text(const ItemField<Record, Id>& row, const Record& r) {
  static const std::string kNone;
  return row.text ? r.*row.text : kNone;
}

}  // namespace cf
