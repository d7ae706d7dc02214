/*
 * Backs the tables that show and edit a channel set: a list of the ports, then the IO options,
 * process data, events and variables of one port, and a plain list of variants. A model gets a raw
 * pointer to the set inside a model reset and reads through it, so the set must outlive its use
 * here. An edit runs from a delegate through setData() into a cf edit function, which either
 * changes the set or refuses; views are told by dataChanged only after it was taken. Some texts
 * are kept as copies made at the reset (port names, IO cells, process data rows, variable texts)
 * while others are read from the set on each call, so a change made outside a model may need its
 * refresh or another show_channel().
 */
#include "gui/channels/channel_models.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <optional>

#include "core/base/text_ids.h"
#include "gui/common/hooks.h"

namespace {

// A port whose device cannot be read stands out.
const QColor kUnreadable(0xFF, 0xE0, 0xB2);

}  // namespace

// Ports count from 0 inside and from 1 for the user, padded to two digits: c = 0 gives "01", c =
// 11 gives "12".
QString channel_name(const AppState& state, int c) {
  return qs(cf::format_text(state.texts.get(cf::ui::kPortChannelName),
                            {QString("%1").arg(c + 1, 2, 10, QChar('0')).toStdString()}));
}

// A text id of 0 means the stored mode has no translation; it is then shown just as it is stored.
QString mode_name(const AppState& state, const std::string& stored) {
  const int text = cf::port_mode_text(stored);
  return text ? state.text(text) : qs(stored);
}

// The tables are flat: Qt asks with a valid parent for the children of a cell, and there are none.
int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

// The section is checked before the cast, since a negative one would turn into a huge index.
// Captions are looked up on each call, so they follow the current texts without a copy to renew.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return state_.text(columns()[static_cast<std::size_t>(section)].text);
  if (role == Qt::FontRole && bold_headers_) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  return {};
}

// A null set is allowed and leaves an empty table. The names are filled between begin and end of
// the reset, so no view can ask for a row before its names are there.
void PortListModel::set_channels(cf::ChannelSet* set) {
  beginResetModel();
  set_ = set;
  names_.assign(set ? static_cast<std::size_t>(set->port_count) : 0, {});
  for (int c = 0; set && c < set->port_count; ++c) read_names(c);
  endResetModel();
}

// Keeps the vendor and device texts, so that data(), which runs for each cell and role, need not
// obtain them again. The slot for c must exist already; set_channels() sizes the list.
void PortListModel::read_names(int c) {
  const cf::PortRow r = cf::port_row(*set_, c);
  names_[static_cast<std::size_t>(c)] = {qs(r.vendor), qs(r.device)};
}

// Needed when the device of port c changes: the other cells are read from the set on each call,
// but vendor and device stay as cached until read_names() runs. c must be a port of the set, as
// nothing here checks it.
void PortListModel::refresh_row(int c) {
  read_names(c);
  emit dataChanged(index(c, 0), index(c, columnCount() - 1));
}

int PortListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !set_ ? 0 : set_->port_count;
}

QVariant PortListModel::data(const QModelIndex& index, int role) const {
  if (!set_ || !index.isValid()) return {};
  // The row is made afresh for each call, so an edited mode, file or time-out shows after a plain
  // dataChanged.
  const cf::PortRow r = cf::port_row(*set_, index.row(), false);
  const auto column = static_cast<PortColumn>(index.column());
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    switch (column) {
      case PortColumn::Channel:
        return channel_name(state_, index.row());
      case PortColumn::Mode:
        // Shown in the user's language; edited and stored by its stored name.
        return role == Qt::DisplayRole ? mode_name(state_, r.mode) : qs(r.mode);
      case PortColumn::Vendor:
        return names_[static_cast<std::size_t>(index.row())][0];
      case PortColumn::Device:
        return names_[static_cast<std::size_t>(index.row())][1];
      case PortColumn::File:
        return qs(r.file);
      case PortColumn::TimeOut:
        return qs(r.timeout);
      default:
        return {};
    }
  }
  if (role == Qt::CheckStateRole && column == PortColumn::ReadPin2) return r.read_pin2 ? Qt::Checked : Qt::Unchecked;
  if (r.problem && role == Qt::BackgroundRole) return QBrush(kUnreadable);
  // Stands before the tooltip for long texts, so on a port with a problem the problem wins, even
  // over the vendor, device and file cells.
  if (r.problem && role == Qt::ToolTipRole) return qs(state_.texts.render(*r.problem));
  const bool long_text = column == PortColumn::Vendor || column == PortColumn::Device || column == PortColumn::File;
  // Asks itself for the display text, so the tooltip and a cell cut short by its width cannot
  // differ.
  if (role == Qt::ToolTipRole && long_text) return data(index, Qt::DisplayRole);
  return {};
}

// A mode edit can reach beyond its own port, so it announces rows and returns by its own path. The
// two pin edits touch one cell and share the end of the method. Other columns or roles fall
// through with changed still false and are refused.
bool PortListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!set_ || !index.isValid()) return false;
  const int c = index.row();
  bool changed = false;
  const auto column = static_cast<PortColumn>(index.column());
  if (column == PortColumn::Mode && role == Qt::EditRole) {
    // The value must be a stored mode name, as data() hands out under EditRole; the translated
    // name is only for display.
    const auto mode = cf::port_mode_named(value.toString().toStdString());
    if (!mode) return false;
    const cf::ChannelEdit e = cf::set_port_mode(*set_, c, *mode);
    if (!e) return false;
    // Ports placed again change their rows too.
    emit dataChanged(this->index(c, 0), this->index(rowCount() - 1, columnCount() - 1));
    // Comes after dataChanged, so that whoever reacts to the new mode finds the rows already
    // announced.
    mode_changed(e);
    return true;
  }
  if (column == PortColumn::ReadPin2 && role == Qt::CheckStateRole)
    changed = static_cast<bool>(cf::edit_pins(*set_, c, {{cf::PinField::Pin2Read, value.toInt() == Qt::Checked}}));
  if (column == PortColumn::TimeOut && role == Qt::EditRole)
    changed = static_cast<bool>(cf::edit_pins(*set_, c, {{cf::PinField::TimeOut, value.toString().toStdString()}}));
  if (changed) emit dataChanged(index, index);
  return changed;
}

Qt::ItemFlags PortListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // The column test must come before kPortColumns is indexed below.
  if (!set_ || !index.isValid() || index.column() >= columnCount()) return f;
  const GridColumn& column = kPortColumns[static_cast<std::size_t>(index.column())];
  if (column.editable()) f |= Qt::ItemIsEditable;
  if (column.checkable()) {
    f |= Qt::ItemIsUserCheckable;
    // Only the enabled flag is taken away: the box stays visible with its state but is greyed and
    // takes no click.
    if (!cf::port_row(*set_, index.row(), false).read_pin2_editable) f &= ~Qt::ItemIsEnabled;  // class B
  }
  return f;
}

// Without a set or with a negative channel both rows become blank cells instead of going away,
// because rowCount() is fixed at two.
void IoOptionsModel::show_channel(cf::ChannelSet* set, int c) {
  beginResetModel();
  set_ = set;
  channel_ = c;
  rows_ = set && c >= 0 ? cf::io_options(*set, c) : std::array<cf::IoRow, 2>{};
  endResetModel();
}

// The model has two rows at all times, so whether one is meant to be seen is reported here and not
// through rowCount(). A row outside 0 and 1 counts as not visible.
bool IoOptionsModel::row_visible(int row) const {
  return row >= 0 && row < 2 && rows_[static_cast<std::size_t>(row)].visible;
}

int IoOptionsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

// Gives null for an index outside the two rows or the known columns. data(), setData() and flags()
// rely on this test before they use the column to index kIoOptionColumns.
const cf::IoCell* IoOptionsModel::cell(const QModelIndex& index) const {
  if (!index.isValid() || index.row() > 1 || index.column() >= cf::kIoColumns) return nullptr;
  return &rows_[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column())];
}

QVariant IoOptionsModel::data(const QModelIndex& index, int role) const {
  const cf::IoCell* c = cell(index);
  if (!c) return {};
  const bool invert = kIoOptionColumns[static_cast<std::size_t>(index.column())].checkable();
  // A check box column answers only with its state and never with text, or the view would write
  // the letter next to the box. Only "Y" is ticked; an empty cell reads as not ticked.
  if (invert && role == Qt::CheckStateRole) return c->text == "Y" ? Qt::Checked : Qt::Unchecked;
  if (!invert && (role == Qt::DisplayRole || role == Qt::EditRole)) return qs(c->text);
  return {};
}

// The typed value is a bool for a check box and a text otherwise, and a role that does not fit the
// column is refused. The cell is then translated to the pin field it stands for, because core
// edits pins and knows nothing of rows and columns.
bool IoOptionsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const cf::IoCell* c = cell(index);
  if (!c || !set_ || channel_ < 0) return false;
  const auto column = static_cast<cf::IoColumn>(index.column());
  cf::FieldValue typed;
  if (kIoOptionColumns[static_cast<std::size_t>(index.column())].checkable() && role == Qt::CheckStateRole)
    typed = value.toInt() == Qt::Checked;
  else if (role == Qt::EditRole)
    typed = value.toString().toStdString();
  else
    return false;
  // The grid's cells as the pin fields they are.
  static constexpr std::pair<cf::IoColumn, std::array<std::optional<cf::PinField>, 2>> kFields[] = {
      {cf::IoColumn::Position, {cf::PinField::Pin2Position, cf::PinField::Pin4Position}},
      {cf::IoColumn::StartBit, {cf::PinField::Pin2Bit, cf::PinField::Pin4Bit}},
      {cf::IoColumn::Invert, {cf::PinField::Pin2Invert, cf::PinField::Pin4Invert}},
      {cf::IoColumn::InputType, {cf::PinField::Pin2InputType, std::nullopt}},
      {cf::IoColumn::Mnemonic, {cf::PinField::Pin2Mnemonic, cf::PinField::Pin4Mnemonic}}};
  // Row 0 stands for pin 2 and row 1 for pin 4: StartBit in row 1 becomes Pin4Bit. InputType in
  // row 1 has no field, so the edit ends as refused.
  std::optional<cf::PinField> field;
  for (const auto& [shown, fields] : kFields)
    if (shown == column && index.row() >= 0 && index.row() < 2) field = fields[static_cast<std::size_t>(index.row())];
  if (!field || !cf::edit_pins(*set_, channel_, {{*field, typed}})) return false;
  // The cells are fetched from core again instead of being set to the typed value, so the row
  // shows what was really stored.
  rows_ = cf::io_options(*set_, channel_);
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), cf::kIoColumns - 1));
  return true;
}

Qt::ItemFlags IoOptionsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  const cf::IoCell* c = cell(index);
  if (!c) return f;
  if (kIoOptionColumns[static_cast<std::size_t>(index.column())].checkable()) {
    f |= Qt::ItemIsUserCheckable;
    // A locked check box is disabled, while a locked text cell below merely lacks the editable
    // flag and can still be selected.
    if (!c->editable) f &= ~Qt::ItemIsEnabled;
  } else if (c->editable) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

void VariantsModel::set_variants(std::vector<std::array<std::string, 3>> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int VariantsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant VariantsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) return {};
  return qs(rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())]);
}

// The rows are a copy for one side of the port, chosen by in_. After an edit made elsewhere they
// are stale until this is called again.
void ProcessDataModel::show_channel(cf::ChannelSet* set, int c) {
  beginResetModel();
  set_ = set;
  channel_ = c;
  rows_ = set && c >= 0 ? cf::process_data_rows(*set, c, in_) : std::vector<cf::ProcessDataRow>{};
  endResetModel();
}

// The result can be 1 while rows_ is empty. That is why data() and flags() compare the row with
// rows_.size() and not with rowCount().
int ProcessDataModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // A port without a device shows one empty row; a device without this side none.
  const bool unbound = !set_ || channel_ < 0 || !set_->iodd(channel_);
  return unbound ? 1 : static_cast<int>(rows_.size());
}

QVariant ProcessDataModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) ||
      (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
    return {};
  const cf::ProcessDataRow& r = rows_[static_cast<std::size_t>(index.row())];
  const auto& field = kProcessDataItemColumns[static_cast<std::size_t>(index.column())].field;
  const std::string& gradient = r.values.gradient;
  // A gradient such as 0.0311059570312500 is shown by its significant digits (the image
  // keeps about seven); the cell edits and its tooltip shows the whole stored value.
  if (field == cf::ProcessDataField::Gradient && role != Qt::EditRole) {
    const auto value = cf::parse_decimal(gradient);
    // With seven significant digits, 0.0311059570312500 becomes 0.03110596. A gradient that does
    // not parse as a number is shown as stored.
    QString shown = value ? QString::number(*value, 'g', 7) : qs(gradient);
    if (gradient.find(',') != std::string::npos) shown.replace('.', ',');  // the mark the user typed
    // The short form is used only if it really is shorter: 0.1 formats to the same three
    // characters, so the stored text is kept.
    if (shown.size() >= qs(gradient).size()) shown = qs(gradient);
    if (role == Qt::DisplayRole) return shown;
    // The tooltip appears only where the cell hides digits; otherwise it is empty and no hint pops
    // up.
    return shown != qs(gradient) ? qs(gradient) : QVariant();
  }
  if (role == Qt::ToolTipRole) return {};
  if (field == cf::ProcessDataField::UnitCode) return unit_text(r.values.unitCode, role);
  if (field) return qs(cf::field_text(cf::field_row(*field), r.values));
  // Columns without an edit field are matched by position, so this order must follow the first
  // columns of kProcessDataItemColumns. A later column without a field stays empty.
  const std::string* described[] = {&r.id, &r.subindex, &r.name, &r.type, &r.length};
  return index.column() < static_cast<int>(std::size(described)) ? qs(*described[index.column()]) : QVariant();
}

// A unit as its symbol; edited as the symbol too, or as the code where the symbol
// names several units, so that taking the text back unchanged keeps the unit.
QVariant ProcessDataModel::unit_text(const std::string& code, int role) const {
  const auto number = cf::parse_int64(code);
  // Text that is no number, and the code -1, both show as an empty cell.
  if (!number || *number == -1) return QString();
  // The table is loaded when the first unit is shown and then kept, so ports without units do not
  // cost the file read.
  if (units_.empty()) units_ = cf::UnitTable(state_.paths.iolink_stadef() / cf::kUnitDefinitionsFile);
  const cf::Unit* u = units_.find(*number);
  // A code the table does not know stays visible as its number instead of vanishing.
  if (!u) return qs(code);
  if (role == Qt::EditRole && units_.with_symbol(u->symbol).size() > 1) return qs(code);
  return qs(u->symbol);
}

bool ProcessDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The flags test also proves that the row lies within rows_, so it has to come before the
  // reference below is taken. The blank row of a port without a device is turned away here.
  if (!set_ || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  cf::ProcessDataRow& r = rows_[static_cast<std::size_t>(index.row())];
  const auto& field = kProcessDataItemColumns[static_cast<std::size_t>(index.column())].field;
  if (!field) return false;
  // Items are addressed from 1 in core and rows from 0 in Qt, so row 0 is at_row(1).
  const cf::ChannelEdit e = cf::edit_process_data_item(*set_, channel_, in_, cf::ItemRef::at_row(index.row() + 1),
                                                       {{*field, value.toString().toStdString()}});
  if (!e) {
    if (e.outcome.reason) emit refused(*e.outcome.reason);
    return false;
  }
  // Only this row is read again from core: a big device is never rebuilt per edit.
  r = cf::process_data_rows(*set_, channel_, in_)[static_cast<std::size_t>(index.row())];
  emit dataChanged(index, index);
  emit edited();
  return true;
}

Qt::ItemFlags ProcessDataModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // The range tests come first in the chain, so the column table is indexed only for a real row
  // and column.
  if (index.isValid() && index.row() < static_cast<int>(rows_.size()) && index.column() < columnCount() &&
      process_data_columns(in_)[static_cast<std::size_t>(index.column())].editable())
    f |= Qt::ItemIsEditable;
  return f;
}

namespace {

// The text an event column shows; none for the check box.
QVariant event_text(const cf::EventItem& e, EventColumn column) {
  const auto& field = kEventItemColumns[static_cast<std::size_t>(column)].field;
  if (field) {
    const cf::EventFieldInfo& f = cf::field_row(*field);
    // A field is either a number or a text member of the event. One that is neither, such as a
    // flag, gives no text.
    if (f.number) return qs(std::to_string(e.*f.number));
    return f.text ? QVariant(qs(e.*f.text)) : QVariant();
  }
  if (column == EventColumn::Name) return qs(cf::shown_name(e));
  if (column == EventColumn::Type) return qs(e.EventType);
  return {};
}

}  // namespace

void EventsModel::show_channel(cf::ChannelSet* set, int c) {
  beginResetModel();
  set_ = set;
  channel_ = c;
  endResetModel();
}

// Points straight into the list of the set, so edits show without a copy here, but the pointer
// must not be kept once that list can change. Null also stands for the blank row shown when a port
// has no events.
cf::EventItem* EventsModel::event(int row) const {
  if (!set_ || channel_ < 0 || row < 0) return nullptr;
  auto& list = set_->channel(channel_).events;
  return row < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(row)] : nullptr;
}

int EventsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const std::size_t n = set_ && channel_ >= 0 ? set_->channel(channel_).events.size() : 0;
  return std::max<int>(1, static_cast<int>(n));  // without events: one empty row
}

QVariant EventsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const cf::EventItem* e = event(index.row());
  // Handled before the test for a missing event, so the blank row still draws an empty check box.
  if (static_cast<EventColumn>(index.column()) == EventColumn::Enable) {
    if (role == Qt::CheckStateRole) return e && e->Enable ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (!e || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return event_text(*e, static_cast<EventColumn>(index.column()));
}

bool EventsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  cf::EventItem* e = event(index.row());
  // The flags are those of the column once an event exists, so a column that takes no edit is
  // refused before a value is built.
  if (!e || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  const GridColumn& column = kEventColumns[static_cast<std::size_t>(index.column())];
  const auto& field = kEventItemColumns[static_cast<std::size_t>(index.column())].field;
  cf::FieldValue typed;
  if (column.checkable() && role == Qt::CheckStateRole)
    typed = value.toInt() == Qt::Checked;
  else if (column.editable() && role == Qt::EditRole)
    typed = value.toString().toStdString();  // refused here when out of its range
  else
    return false;
  // The edit goes to core by field, so a column without one cannot be stored.
  if (!field) return false;
  const cf::ChannelEdit edit = cf::edit_event(*set_, channel_, cf::ItemRef::at_row(index.row() + 1), {{*field, typed}});
  if (!edit) {
    if (edit.outcome.reason) emit refused(*edit.outcome.reason);
    return false;
  }
  emit dataChanged(index, index);
  // Sent only after the set has changed; a refused edit leaves through refused() instead, and only
  // if core gave a reason.
  emit edited();
  return true;
}

Qt::ItemFlags EventsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Without an event behind the row nothing is added, so the box on the blank row cannot be
  // ticked.
  if (!index.isValid() || !event(index.row()) || index.column() >= columnCount()) return f;
  const GridColumn& column = kEventColumns[static_cast<std::size_t>(index.column())];
  if (column.checkable()) f |= Qt::ItemIsUserCheckable;
  if (column.editable()) f |= Qt::ItemIsEditable;
  return f;
}

namespace {

// Editable cells and the others, in the two schemes variables alternate between.
const QColor kSchemes[2][2] = {{QColor(0xB9, 0xFF, 0xFF), QColor(0xBB, 0xFF, 0xBB)},
                               {QColor(0xFF, 0xE7, 0xCE), QColor(0xFF, 0xFF, 0xCC)}};

// The column must be a valid one, as neither this helper nor the next checks it.
bool is_check(int column) { return kVariableColumns[static_cast<std::size_t>(column)].checkable(); }
// Speaks for the column as a whole, check boxes included. Exceptions for single cells, such as a
// read-only value, are made in VariablesModel::flags().
bool is_editable(int column) {
  const GridColumn& c = kVariableColumns[static_cast<std::size_t>(column)];
  return c.checkable() || c.editable();
}

}  // namespace

// Two sources are joined by row number: rows_ holds the descriptive texts and colour scheme made
// here, while item() reads the stored values from the set. The reset keeps them in step, so a
// change in the number or order of variables needs this call again.
void VariablesModel::show_channel(cf::ChannelSet* set, int c) {
  beginResetModel();
  set_ = set;
  channel_ = c;
  if (set && c >= 0)
    rows_.reset(*set, c);
  else
    rows_ = cf::VariableRows{};
  endResetModel();
}

cf::VariableItem* VariablesModel::item(int row) const {
  if (!set_ || channel_ < 0 || row < 0) return nullptr;
  auto& list = set_->channel(channel_).variables;
  return row < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(row)] : nullptr;
}

int VariablesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(rows_.size()));  // the empty layout: one row
}

QVariant VariablesModel::data(const QModelIndex& index, int role) const {
  const cf::VariableItem* v = item(index.row());
  // Both sources must have the row, since the code below indexes the one and follows the pointer
  // into the other.
  if (!v || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
  const auto col = static_cast<VarColumn>(index.column());
  if (role == Qt::BackgroundRole) {
    // Cells that take an edit in the one colour, the others in the other.
    const bool editable = flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    // The scheme picks the colour pair and the flags pick within it, so the colour always agrees
    // with what the cell lets the user do.
    return QBrush(kSchemes[rows_.scheme(static_cast<std::size_t>(index.row()))][editable ? 0 : 1]);
  }
  const auto& field = kVariableItemColumns[static_cast<std::size_t>(index.column())].field;
  if (is_check(index.column())) {
    // A variable with item rows shows Enable as not ticked whatever its own flag says; flags()
    // disables the box in the same case.
    if (role != Qt::CheckStateRole || !field) return {};
    const bool on =
        *field == cf::VariableField::Enable ? v->Enable && !v->has_item_rows : v->*cf::field_row(*field).flag;
    return on ? Qt::Checked : Qt::Unchecked;
  }
  // The value whole, where the column is narrower than its name.
  if (role == Qt::ToolTipRole && field == cf::VariableField::Value && !v->Value.empty())
    return data(index, Qt::DisplayRole);
  // A value set apart from the description's default stands out.
  if (role == Qt::FontRole && field == cf::VariableField::Value) {
    const std::string& value = v->Value;
    // The comparison is by text: with a default of "10", a value "12" is bold, "10" is not, and
    // "010" would be. An empty value is never bold.
    if (value.empty() || value == rows_.texts(static_cast<std::size_t>(index.row())).default_value) return {};
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (field == cf::VariableField::Value && role == Qt::DisplayRole && !v->Value.empty()) {
    // A number its type names shows with the name.
    for (const auto& [number, shown] : value_choices(index.row()))
      if (number == qs(v->Value)) return shown;
  }
  if (field) {
    const std::string& text = cf::field_text(cf::field_row(*field), *v);
    // A stored "1" reads True and anything else, empty included, False. The same words go to the
    // editor, as both roles pass here.
    if (*field == cf::VariableField::SubindexAccess) return text == "1" ? "True" : "False";
    if (*field == cf::VariableField::BitOffset && text.empty()) return "0";
    return qs(text);
  }
  // Columns without a stored field describe the variable and come from the texts prepared by
  // show_channel().
  const cf::VariableTexts& t = rows_.texts(static_cast<std::size_t>(index.row()));
  switch (col) {
    case VarColumn::Id:
      return qs(t.id);
    case VarColumn::Name:
      return qs(t.name);
    case VarColumn::Type:
      return qs(t.type);
    case VarColumn::Default:
      return qs(t.default_value);
    case VarColumn::Description:
      return qs(t.description);
    default:
      return {};
  }
}

bool VariablesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  cf::VariableItem* v = item(index.row());
  if (!v || !is_editable(index.column())) return false;
  // The role must match the kind of column, so a text can never reach a flag nor a tick a text
  // field.
  if (role != (is_check(index.column()) ? Qt::CheckStateRole : Qt::EditRole)) return false;
  const auto& field = kVariableItemColumns[static_cast<std::size_t>(index.column())].field;
  // A text is refused here when out of its range.
  const cf::FieldValue typed = is_check(index.column()) ? cf::FieldValue(value.toInt() == Qt::Checked)
                                                        : cf::FieldValue(value.toString().toStdString());
  if (!field) return false;
  const cf::ChannelEdit e = cf::edit_variable(*set_, channel_, cf::ItemRef::at_row(index.row() + 1), {{*field, typed}});
  if (!e) {
    if (e.outcome.reason) emit refused(*e.outcome.reason);
    return false;
  }
  // That row only (enabling fills the value): a big device is never rebuilt per edit.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  emit edited();
  return true;
}

Qt::ItemFlags VariablesModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  const cf::VariableItem* v = item(index.row());
  if (!v || !is_editable(index.column())) return f;
  if (is_check(index.column())) {
    f |= Qt::ItemIsUserCheckable;
    // The box keeps its place but cannot be clicked, as Enable is not set on a variable that has
    // item rows.
    if (static_cast<VarColumn>(index.column()) == VarColumn::Enable && v->has_item_rows) f &= ~Qt::ItemIsEnabled;
  } else if (static_cast<VarColumn>(index.column()) != VarColumn::Value || v->Access != "Read Only") {
    f |= Qt::ItemIsEditable;  // a value the device is never written is not typed
  }
  return f;
}

// The validator sits on the usual line editor and belongs to it, so it goes away with the editor.
// It allows nothing or up to ten digits, without a sign. 9999999999 also fits, so the range is
// left to the model's edit.
QWidget* DigitsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor))
    line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), line));
  return editor;
}

// The signal needs the const_cast because Qt declares createEditor() const. Qt sends activated
// only for a choice by the user, so setting the current entry in setEditorData() does not write
// anything back.
QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* combo = new QComboBox(parent);
  // Each choice shown as the user reads it, carrying the text that is stored.
  for (const std::string& c : choices_(index)) combo->addItem(shown_ ? shown_(c) : qs(c), qs(c));
  // A choice is taken as soon as it is made, not when the cell loses the focus.
  connect(combo, &QComboBox::activated, this,
          [this, combo] { emit const_cast<ChoiceDelegate*>(this)->commitData(combo); });
  return combo;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* combo = static_cast<QComboBox*>(editor);
  // The entry is found by its stored text, not by what is shown. A stored text outside the list
  // leaves the box with nothing selected.
  combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString()));
}

// Writes the text carried by the entry, so the model gets the stored form whatever language the
// list is shown in.
void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  model->setData(index, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
}

// Each pair is the number to store and the label to show: a value 3 named Auto gives "3" and "3
// (Auto)". A variable without named values gives an empty list, and the cell then behaves as plain
// text.
std::vector<std::pair<QString, QString>> VariablesModel::value_choices(int row) const {
  std::vector<std::pair<QString, QString>> out;
  const cf::VariableItem* v = item(row);
  if (!v || !set_) return out;
  for (const cf::ValueName& n : cf::value_names(*set_, channel_, *v))
    out.emplace_back(qs(n.number), qs(n.number) + " (" + qs(n.shown) + ")");
  return out;
}

QWidget* NamedValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  const auto choices = choices_(index);
  // Without names the plain editor is used. The two methods below therefore have to find out by a
  // cast which kind of editor they were given.
  if (choices.empty()) return QStyledItemDelegate::createEditor(parent, option, index);
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // Typed text must not become an entry: it would carry no number, and setModelData() would find
  // it in the list and write an empty value.
  combo->setInsertPolicy(QComboBox::NoInsert);
  for (const auto& [number, shown] : choices) combo->addItem(shown, number);
  // The names are longer than the column is wide: the list shows them whole.
  combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
  // A choice from the list is taken at once, as the other drop-downs do; a typed one with Enter.
  auto* self = const_cast<NamedValueDelegate*>(this);
  connect(combo, &QComboBox::activated, this, [self, combo] { emit self->commitData(combo); });
  // The commit has to come before the close, since closing gives up the editor and the text in it.
  connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [self, combo] {
    emit self->commitData(combo);
    emit self->closeEditor(combo);
  });
  return combo;
}

void NamedValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* combo = qobject_cast<QComboBox*>(editor);
  if (!combo) return QStyledItemDelegate::setEditorData(editor, index);
  // EditRole gives the bare number, which is what the entries carry; the display text would
  // already hold the name.
  const QString stored = index.data(Qt::EditRole).toString();
  const int at = combo->findData(stored);
  if (at >= 0)
    combo->setCurrentIndex(at);
  else
    combo->setEditText(stored);
}

void NamedValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* combo = qobject_cast<QComboBox*>(editor);
  if (!combo) return QStyledItemDelegate::setModelData(editor, model, index);
  // An entry of the list as its number; anything typed as typed (a name is taken too).
  const int at = combo->findText(combo->currentText());
  // Picking "3 (Auto)" writes "3". A typed 7 that matches no label is passed on as it stands, and
  // the model decides whether to take it.
  model->setData(index, at >= 0 ? combo->itemData(at) : QVariant(combo->currentText()), Qt::EditRole);
}
