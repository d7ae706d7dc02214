#pragma once
// The columns of the channel editor's grids, one table per grid: header text, starting
// width and how a cell is edited. The models answer headers and flags from these tables
// and the dialog sets widths and drop-downs from them; nothing else numbers a column.
#include <array>
#include <cstddef>
#include <optional>

#include "core/base/text_ids.h"
#include "core/channels/channel_view.h"
#include "core/channels/item_fields.h"

enum class CellEditor { ReadOnly, Text, Digits, Check, Modes, StartBits, InputTypes };

struct GridColumn {
  int text;   // UI text of the header
  int width;  // pixels when the dialog opens; 0 leaves the view's own
  CellEditor editor;

  constexpr bool editable() const { return editor != CellEditor::ReadOnly && editor != CellEditor::Check; }
  constexpr bool checkable() const { return editor == CellEditor::Check; }
};

// The port list.
enum class PortColumn { Channel, Mode, ReadPin2, Vendor, Device, File, TimeOut, Count };
inline constexpr std::array<GridColumn, static_cast<int>(PortColumn::Count)> kPortColumns = {{
    {cf::ui::kPortChannelHeader, 110, CellEditor::ReadOnly},
    {cf::ui::kPortModeHeader, 110, CellEditor::Modes},
    {cf::ui::kPortReadPin2Header, 90, CellEditor::Check},
    {cf::ui::kPortVendorHeader, 220, CellEditor::ReadOnly},
    {cf::ui::kPortDeviceHeader, 220, CellEditor::ReadOnly},
    {cf::ui::kPortFileHeader, 330, CellEditor::ReadOnly},
    {cf::ui::kPortTimeOutHeader, 90, CellEditor::Text},
}};

// The I/O options of a port (in the order of cf::IoColumn); a cell of pin 2 or pin 4 may
// still be locked by its row.
inline constexpr std::array<GridColumn, cf::kIoColumns> kIoOptionColumns = {{
    {cf::ui::kIoOptionsHeaders[0], 90, CellEditor::ReadOnly},
    {cf::ui::kIoOptionsHeaders[1], 90, CellEditor::ReadOnly},
    {cf::ui::kIoOptionsHeaders[2], 90, CellEditor::Text},
    {cf::ui::kIoOptionsHeaders[3], 90, CellEditor::StartBits},
    {cf::ui::kIoOptionsHeaders[4], 70, CellEditor::Check},
    {cf::ui::kIoOptionsInputTypeHeader, 150, CellEditor::InputTypes},
    {cf::ui::kIoOptionsMnemonicHeader, 200, CellEditor::Text},
}};

// The device variants of the identity tab.
inline constexpr std::array<GridColumn, 3> kVariantColumns = {{
    {cf::ui::kVariantHeaders[0], 120, CellEditor::ReadOnly},
    {cf::ui::kVariantHeaders[1], 200, CellEditor::ReadOnly},
    {cf::ui::kVariantHeaders[2], 0, CellEditor::ReadOnly},
}};

// A column of an item grid: a stored field, whose header and editor the field tables
// give, or a text of the description with its own header.
template <class Field>
struct ItemColumn {
  std::optional<Field> field;
  int text = 0;  // the header of a description's text
  int width = 0;
};

constexpr CellEditor cell_editor(cf::FieldEdit edit) {
  switch (edit) {
    case cf::FieldEdit::Switch:
      return CellEditor::Check;
    case cf::FieldEdit::Digits:
      return CellEditor::Digits;
    case cf::FieldEdit::StartBit:
      return CellEditor::StartBits;
    case cf::FieldEdit::Choice:
      return CellEditor::InputTypes;
    case cf::FieldEdit::Number:
    case cf::FieldEdit::Text:
    case cf::FieldEdit::Unit:
      return CellEditor::Text;
    case cf::FieldEdit::None:
      break;
  }
  return CellEditor::ReadOnly;
}

// The process data grids' headers run in parallel: the Out side's are the In side's moved on.
constexpr int side_header(int in_header, bool in) {
  using namespace cf::ui;
  const bool in_run = in_header >= kProcessDataInIdHeader && in_header < kProcessDataOutIdHeader;
  return in || !in_run ? in_header : in_header + (kProcessDataOutIdHeader - kProcessDataInIdHeader);
}

template <class Field, std::size_t N>
constexpr std::array<GridColumn, N> grid_columns(const std::array<ItemColumn<Field>, N>& columns, bool in = true) {
  std::array<GridColumn, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    const ItemColumn<Field>& c = columns[k];
    out[k] = c.field ? GridColumn{side_header(cf::field_row(*c.field).header, in), c.width,
                                  cell_editor(cf::field_row(*c.field).edit)}
                     : GridColumn{side_header(c.text, in), c.width, CellEditor::ReadOnly};
  }
  return out;
}

// One side of the process data: Id, SubIndex, Name, Type, Length from the description,
// then the stored Gradient, Offset, Position, Start Bit and unit.
enum class PdColumn { Id, SubIndex, Name, Type, Length, Gradient, Offset, Position, StartBit, Unit, Count };
inline constexpr std::array<ItemColumn<cf::ProcessDataField>, static_cast<int>(PdColumn::Count)>
    kProcessDataItemColumns = {{
        {{}, cf::ui::kProcessDataInIdHeader, 150},
        {{}, cf::ui::kProcessDataInIdHeader + 1, 70},
        {{}, cf::ui::kProcessDataInIdHeader + 2, 220},
        {{}, cf::ui::kProcessDataInIdHeader + 3, 100},
        {{}, cf::ui::kProcessDataInIdHeader + 4, 60},
        {cf::ProcessDataField::Gradient, 0, 80},
        {cf::ProcessDataField::Offset, 0, 80},
        {cf::ProcessDataField::Position, 0, 70},
        {cf::ProcessDataField::Bit, 0, 70},
        {cf::ProcessDataField::UnitCode, 0, 70},  // a code or a symbol of the standard's units
    }};
constexpr std::array<GridColumn, static_cast<int>(PdColumn::Count)> process_data_columns(bool in) {
  return grid_columns(kProcessDataItemColumns, in);
}

// The events of a port.
enum class EventColumn { Enable, Code, Name, Type, TimeOut, Position, StartBit, Mnemonic, Count };
inline constexpr std::array<ItemColumn<cf::EventField>, static_cast<int>(EventColumn::Count)> kEventItemColumns = {{
    {cf::EventField::Enable, 0, 55},
    {cf::EventField::Code, 0, 60},
    {{}, cf::ui::kEventEnableHeader + 2, 300},
    {{}, cf::ui::kEventEnableHeader + 3, 90},
    {cf::EventField::TimeOut, 0, 80},
    {cf::EventField::Position, 0, 70},
    {cf::EventField::Bit, 0, 70},
    {cf::EventField::Mnemonic, 0, 200},
}};
inline constexpr auto kEventColumns = grid_columns(kEventItemColumns);

// The variables of a port.
enum class VarColumn {
  Enable,
  Index,
  SubIndex,
  Id,
  Name,
  Type,
  Access,
  Length,
  SindAcc,
  TotBitLen,
  BitOff,
  Default,
  Value,
  Position,
  StartBit,
  OnCmd,
  OnChange,
  OnTimer,
  Time,
  ReadPos,
  ReadBit,
  ReadTime,
  Description,
  Count
};
inline constexpr std::array<ItemColumn<cf::VariableField>, static_cast<int>(VarColumn::Count)> kVariableItemColumns =
    [] {
      using F = cf::VariableField;
      using namespace cf::ui;
      return std::array<ItemColumn<F>, static_cast<int>(VarColumn::Count)>{{
          {F::Enable, 0, 45},
          {F::Index, 0, 40},
          {F::SubIndex, 0, 64},
          {{}, kVariableIdHeader, 150},
          {{}, kNameHeader, 200},
          {{}, kVariableTypeHeader, 90},
          {F::Access, 0, 70},
          {F::Length, 0, 50},
          {F::SubindexAccess, 0, 80},
          {F::TotalBitLength, 0, 80},
          {F::BitOffset, 0, 80},
          {{}, kVariableDefaultHeader, 80},
          {F::Value, 0, 64},
          {F::Position, 0, 55},
          {F::Bit, 0, 55},
          {F::OnCommand, 0, 50},
          {F::OnChange, 0, 70},
          {F::OnTimer, 0, 60},
          {F::Time, 0, 50},
          {F::ReadPosition, 0, 55},
          {F::ReadBit, 0, 55},
          {F::ReadTime, 0, 70},
          {{}, kVariableDescriptionHeader, 100},
      }};
    }();
inline constexpr auto kVariableColumns = grid_columns(kVariableItemColumns);
