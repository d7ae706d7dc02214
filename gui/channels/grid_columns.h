#pragma once
// The columns of the channel editor's grids, one table per grid: header text, starting
// width and how a cell is edited. The models answer headers and flags from these tables
// and the dialog sets widths and drop-downs from them; nothing else numbers a column.
#include <array>

#include "core/base/text_ids.h"
#include "core/channels/channel_view.h"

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

// One side of the process data: Id, SubIndex, Name, Type, Length, then the editable
// Gradient, Offset, Position and Start Bit (cf::PdColumn numbers those four).
constexpr std::array<GridColumn, 10> process_data_columns(bool in) {
  using namespace cf::ui;
  const TextRun names = in ? kProcessDataInHeaders : kProcessDataOutHeaders;
  const TextRun places = in ? kProcessDataInPlaceHeaders : kProcessDataOutPlaceHeaders;
  return {{
      {names[0], 150, CellEditor::ReadOnly},
      {names[1], 70, CellEditor::ReadOnly},
      {names[2], 220, CellEditor::ReadOnly},
      {names[3], 100, CellEditor::ReadOnly},
      {names[4], 60, CellEditor::ReadOnly},
      {names[5], 80, CellEditor::Text},
      {names[6], 80, CellEditor::Text},
      {places[0], 70, CellEditor::Text},
      {places[1], 70, CellEditor::StartBits},
      {kUnitHeader, 70, CellEditor::Text},  // a code or a symbol of the standard's units
  }};
}

// The events of a port.
enum class EventColumn { Enable, Code, Name, Type, TimeOut, Position, StartBit, Mnemonic, Count };
inline constexpr std::array<GridColumn, static_cast<int>(EventColumn::Count)> kEventColumns = {{
    {cf::ui::kEventHeaders[0], 55, CellEditor::Check},
    {cf::ui::kEventHeaders[1], 60, CellEditor::ReadOnly},
    {cf::ui::kEventHeaders[2], 300, CellEditor::ReadOnly},
    {cf::ui::kEventHeaders[3], 90, CellEditor::ReadOnly},
    {cf::ui::kEventHeaders[4], 80, CellEditor::Text},
    {cf::ui::kEventHeaders[5], 70, CellEditor::Text},
    {cf::ui::kEventHeaders[6], 70, CellEditor::StartBits},
    {cf::ui::kEventHeaders[7], 200, CellEditor::Text},
}};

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
inline constexpr std::array<GridColumn, static_cast<int>(VarColumn::Count)> kVariableColumns = [] {
  constexpr int widths[] = {45, 40, 64, 150, 200, 90, 70, 50, 80, 80, 80, 80,
                            64, 55, 55, 50,  70,  60, 50, 55, 55, 70, 100};
  std::array<GridColumn, static_cast<int>(VarColumn::Count)> columns{};
  for (int k = 0; k < static_cast<int>(VarColumn::Count); ++k) {
    const auto c = static_cast<VarColumn>(k);
    const bool check =
        c == VarColumn::Enable || c == VarColumn::OnCmd || c == VarColumn::OnChange || c == VarColumn::OnTimer;
    const bool bit = c == VarColumn::StartBit || c == VarColumn::ReadBit;
    const bool text =
        c == VarColumn::Value || c == VarColumn::Position || c == VarColumn::ReadPos || c == VarColumn::ReadTime;
    columns[static_cast<std::size_t>(k)] = {cf::ui::kVariableHeaders[k], widths[k],
                                            check                  ? CellEditor::Check
                                            : bit                  ? CellEditor::StartBits
                                            : c == VarColumn::Time ? CellEditor::Digits
                                            : text                 ? CellEditor::Text
                                                                   : CellEditor::ReadOnly};
  }
  return columns;
}();

// A column's entry of its table by its id.
template <typename Table, typename Id>
constexpr const GridColumn& column_of(const Table& table, Id id) {
  return table[static_cast<std::size_t>(id)];
}
