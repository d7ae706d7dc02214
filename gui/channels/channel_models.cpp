#include "gui/channels/channel_models.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <algorithm>

#include "gui/common/hooks.h"
#include "core/lang/text_ids.h"

namespace {

// A port whose device cannot be read stands out.
const QColor kUnreadable(0xFF, 0xE0, 0xB2);

}  // namespace

void PortListModel::set_channels(cf::ChannelSet* set) {
  beginResetModel();
  set_ = set;
  names_.assign(set ? static_cast<std::size_t>(set->Num_Channels) : 0, {});
  for (int c = 0; set && c < set->Num_Channels; ++c) read_names(c);
  endResetModel();
}

void PortListModel::read_names(int c) {
  const cf::PortRow r = cf::port_row(*set_, c);
  names_[static_cast<std::size_t>(c)] = {qs(r.vendor), qs(r.device)};
}

void PortListModel::refresh_row(int c) {
  read_names(c);
  emit dataChanged(index(c, 0), index(c, Count - 1));
}

int PortListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !set_ ? 0 : set_->Num_Channels;
}

int PortListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count; }

QVariant PortListModel::data(const QModelIndex& index, int role) const {
  if (!set_ || !index.isValid()) return {};
  const cf::PortRow r = cf::port_row(*set_, index.row(), false);
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    switch (index.column()) {
      case Channel:
        return qs(r.channel);
      case Mode:
        return qs(r.mode);
      case Vendor:
        return names_[static_cast<std::size_t>(index.row())][0];
      case Device:
        return names_[static_cast<std::size_t>(index.row())][1];
      case File:
        return qs(r.file);
      case TimeOut:
        return qs(r.timeout);
      default:
        return {};
    }
  }
  if (role == Qt::CheckStateRole && index.column() == ReadPin2) return r.read_pin2 ? Qt::Checked : Qt::Unchecked;
  if (r.problem && role == Qt::BackgroundRole) return QBrush(kUnreadable);
  if (r.problem && role == Qt::ToolTipRole) return qs(state_.texts.render(*r.problem));
  if (role == Qt::ToolTipRole && index.column() >= Vendor && index.column() <= File)
    return data(index, Qt::DisplayRole);
  return {};
}

bool PortListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!set_ || !index.isValid()) return false;
  const int c = index.row();
  bool changed = false;
  if (index.column() == Mode && role == Qt::EditRole) changed = set_->set_mode(c, value.toString().toStdString());
  if (index.column() == ReadPin2 && role == Qt::CheckStateRole)
    changed = cf::set_read_pin2(*set_, c, value.toInt() == Qt::Checked);
  if (index.column() == TimeOut && role == Qt::EditRole) {
    cf::set_timeout(*set_, c, value.toString().toStdString());
    changed = true;
  }
  if (changed) emit dataChanged(index, index);
  return changed;
}

Qt::ItemFlags PortListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (!set_ || !index.isValid()) return f;
  if (index.column() == Mode || index.column() == TimeOut) f |= Qt::ItemIsEditable;
  if (index.column() == ReadPin2) {
    f |= Qt::ItemIsUserCheckable;
    if (!cf::port_row(*set_, index.row(), false).read_pin2_editable) f &= ~Qt::ItemIsEnabled;  // class B
  }
  return f;
}

QVariant PortListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  using namespace cf::ui;
  static constexpr int kHeaders[Count] = {kPortChannelHeader, kPortModeHeader, kPortReadPin2Header, kPortVendorHeader,
                                          kPortDeviceHeader,  kPortFileHeader, kPortTimeOutHeader};
  return section >= 0 && section < Count ? state_.text(kHeaders[section]) : QVariant();
}

void IoOptionsModel::show_channel(cf::ChannelSet* set, int c) {
  beginResetModel();
  set_ = set;
  channel_ = c;
  rows_ = set && c >= 0 ? cf::io_options(*set, c) : std::array<cf::IoRow, 2>{};
  endResetModel();
}

bool IoOptionsModel::row_visible(int row) const {
  return row >= 0 && row < 2 && rows_[static_cast<std::size_t>(row)].visible;
}

int IoOptionsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

int IoOptionsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cf::kIoColumns; }

const cf::IoCell* IoOptionsModel::cell(const QModelIndex& index) const {
  if (!index.isValid() || index.row() > 1 || index.column() >= cf::kIoColumns) return nullptr;
  return &rows_[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column())];
}

QVariant IoOptionsModel::data(const QModelIndex& index, int role) const {
  const cf::IoCell* c = cell(index);
  if (!c) return {};
  const bool invert = index.column() == static_cast<int>(cf::IoColumn::Invert);
  if (invert && role == Qt::CheckStateRole) return c->text == "Y" ? Qt::Checked : Qt::Unchecked;
  if (!invert && (role == Qt::DisplayRole || role == Qt::EditRole)) return qs(c->text);
  return {};
}

bool IoOptionsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const cf::IoCell* c = cell(index);
  if (!c || !set_ || channel_ < 0) return false;
  const auto column = static_cast<cf::IoColumn>(index.column());
  std::string text;
  if (column == cf::IoColumn::Invert && role == Qt::CheckStateRole)
    text.assign(1, value.toInt() == Qt::Checked ? 'Y' : 'N');
  else if (role == Qt::EditRole)
    text = value.toString().toStdString();
  else
    return false;
  if (!cf::edit_io_option(*set_, channel_, index.row(), column, text)) return false;
  rows_ = cf::io_options(*set_, channel_);
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), cf::kIoColumns - 1));
  return true;
}

Qt::ItemFlags IoOptionsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  const cf::IoCell* c = cell(index);
  if (!c) return f;
  const bool invert = index.column() == static_cast<int>(cf::IoColumn::Invert);
  if (invert) {
    f |= Qt::ItemIsUserCheckable;
    if (!c->editable) f &= ~Qt::ItemIsEnabled;
  } else if (c->editable) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

QVariant IoOptionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= cf::kIoColumns) return {};
  using namespace cf::ui;
  if (section < kIoOptionsHeaders.count) return state_.text(kIoOptionsHeaders[section]);
  return state_.text(section == 5 ? kIoOptionsInputTypeHeader : kIoOptionsMnemonicHeader);
}

void VariantsModel::set_variants(std::vector<std::array<std::string, 3>> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int VariantsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int VariantsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant VariantsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) return {};
  return qs(rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())]);
}

QVariant VariantsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) return {};
  return state_.text(cf::ui::kVariantHeaders[section]);
}

void ProcessDataModel::show_channel(cf::ChannelSet* set, int c) {
  beginResetModel();
  set_ = set;
  channel_ = c;
  rows_ = set && c >= 0 ? cf::process_data_rows(*set, c, in_) : std::vector<cf::ProcessDataRow>{};
  endResetModel();
}

int ProcessDataModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // A port without a device shows one empty row; a device without this side none.
  const bool unbound = !set_ || channel_ < 0 || !set_->iodd(channel_);
  return unbound ? 1 : static_cast<int>(rows_.size());
}

int ProcessDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 9; }

QVariant ProcessDataModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) ||
      (role != Qt::DisplayRole && role != Qt::EditRole))
    return {};
  const cf::ProcessDataRow& r = rows_[static_cast<std::size_t>(index.row())];
  const std::string* cells[9] = {&r.id,       &r.subindex, &r.name,     &r.type, &r.length,
                                 &r.gradient, &r.offset,   &r.position, &r.bit};
  return qs(*cells[index.column()]);
}

bool ProcessDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!set_ || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  cf::ProcessDataRow& r = rows_[static_cast<std::size_t>(index.row())];
  if (!cf::edit_process_data(*set_, channel_, in_, r.id, r.subindex, static_cast<cf::PdColumn>(index.column()),
                             value.toString().toStdString()))
    return false;
  // Only this row is read again from core: a big device is never rebuilt per edit.
  r = cf::process_data_rows(*set_, channel_, in_)[static_cast<std::size_t>(index.row())];
  emit dataChanged(index, index);
  emit edited();
  return true;
}

Qt::ItemFlags ProcessDataModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && index.row() < static_cast<int>(rows_.size()) &&
      index.column() >= static_cast<int>(cf::PdColumn::Gradient))
    f |= Qt::ItemIsEditable;
  return f;
}

QVariant ProcessDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 8) return {};
  using namespace cf::ui;
  const TextRun names = in_ ? kProcessDataInHeaders : kProcessDataOutHeaders;
  const TextRun places = in_ ? kProcessDataInPlaceHeaders : kProcessDataOutPlaceHeaders;
  return state_.text(section < names.count ? names[section] : places[section - names.count]);
}

void EventsModel::show_channel(cf::ChannelSet* set, int c) {
  beginResetModel();
  set_ = set;
  channel_ = c;
  endResetModel();
}

cf::TEventObjValue* EventsModel::event(int row) const {
  if (!set_ || channel_ < 0 || row < 0) return nullptr;
  auto& list = set_->channel(channel_).Event_List;
  return row < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(row)] : nullptr;
}

int EventsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const std::size_t n =
      set_ && channel_ >= 0 ? set_->channel(channel_).Event_List.size() : 0;
  return std::max<int>(1, static_cast<int>(n));  // without events: one empty row
}

int EventsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 8; }

QVariant EventsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const cf::TEventObjValue* e = event(index.row());
  if (index.column() == 0) {
    if (role == Qt::CheckStateRole) return e && e->Enable ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (!e || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const std::string* cells[8] = {nullptr,     &e->Code_,    &e->Name, &e->EventType,
                                 &e->TimeOut, &e->Position, &e->Bit,  &e->Mnemonic};
  return qs(*cells[index.column()]);
}

bool EventsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  cf::TEventObjValue* e = event(index.row());
  if (!e || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  if (index.column() == 0 && role == Qt::CheckStateRole) {
    e->Enable = value.toInt() == Qt::Checked;
  } else if (index.column() >= 4 && role == Qt::EditRole) {
    std::string* cells[4] = {&e->TimeOut, &e->Position, &e->Bit, &e->Mnemonic};
    *cells[index.column() - 4] = value.toString().toStdString();  // stored as typed, checked at OK
  } else {
    return false;
  }
  emit dataChanged(index, index);
  emit edited();
  return true;
}

Qt::ItemFlags EventsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (!index.isValid() || !event(index.row())) return f;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  if (index.column() >= 4) f |= Qt::ItemIsEditable;
  return f;
}

QVariant EventsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 7) return {};
  return state_.text(cf::ui::kEventHeaders[section]);
}

namespace {

enum VarColumn {
  kEnable = 0,
  kIndex,
  kSubIndex,
  kId,
  kName,
  kType,
  kAccess,
  kLength,
  kSindAcc,
  kTotBitLen,
  kBitOff,
  kDefault,
  kValue,
  kPosition,
  kStartBit,
  kOnCmd,
  kOnChange,
  kOnTimer,
  kTime,
  kReadPos,
  kReadBit,
  kReadTime,
  kDescription
};
// Editable cells and the others, in the two schemes variables alternate between.
const QColor kSchemes[2][2] = {{QColor(0xB9, 0xFF, 0xFF), QColor(0xBB, 0xFF, 0xBB)},
                               {QColor(0xFF, 0xE7, 0xCE), QColor(0xFF, 0xFF, 0xCC)}};

bool is_check(int column) { return column == kEnable || (column >= kOnCmd && column <= kOnTimer); }
bool is_editable(int column) { return column == kEnable || (column >= kValue && column <= kReadTime); }

}  // namespace

const int VariablesModel::kWidths[kColumns] = {45, 40, 64, 150, 200, 90, 70, 50, 80, 80, 80, 80,
                                               64, 55, 55, 50,  70,  60, 50, 55, 55, 70, 100};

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

cf::TVarObjValue* VariablesModel::item(int row) const {
  if (!set_ || channel_ < 0 || row < 0) return nullptr;
  auto& list = set_->channel(channel_).Var_List;
  return row < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(row)] : nullptr;
}

int VariablesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(rows_.size()));  // the empty layout: one row
}

int VariablesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant VariablesModel::data(const QModelIndex& index, int role) const {
  const cf::TVarObjValue* v = item(index.row());
  if (!v || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
  const int col = index.column();
  if (role == Qt::BackgroundRole)
    return QBrush(kSchemes[rows_.scheme(static_cast<std::size_t>(index.row()))][is_editable(col) ? 0 : 1]);
  if (is_check(col)) {
    if (role != Qt::CheckStateRole) return {};
    const bool on = col == kEnable     ? v->Enable && !v->SubIndex_Present
                    : col == kOnCmd    ? v->On_CMD
                    : col == kOnChange ? v->On_Change
                                       : v->On_Timer;
    return on ? Qt::Checked : Qt::Unchecked;
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  switch (col) {
    case kIndex:
      return qs(v->Index);
    case kSubIndex:
      return qs(v->SubIndex);
    case kAccess:
      return qs(v->Access);
    case kLength:
      return qs(v->Dimension);
    case kSindAcc:
      return v->subindexAccessSupported == "1" ? "True" : "False";
    case kTotBitLen:
      return qs(v->total_bit_length);
    case kBitOff:
      return qs(v->bit_offset.empty() ? std::string("0") : v->bit_offset);
    case kValue:
      return qs(v->Value);
    case kPosition:
      return qs(v->Position);
    case kStartBit:
      return qs(v->Bit);
    case kTime:
      return qs(v->Time);
    case kReadPos:
      return qs(v->ReadPos);
    case kReadBit:
      return qs(v->ReadBit);
    case kReadTime:
      return qs(v->ReadTime);
    default:
      break;
  }
  const cf::VariableTexts& t = rows_.texts(static_cast<std::size_t>(index.row()));
  switch (col) {
    case kId:
      return qs(t.id);
    case kName:
      return qs(t.name);
    case kType:
      return qs(t.type);
    case kDefault:
      return qs(t.default_value);
    case kDescription:
      return qs(t.description);
    default:
      return {};
  }
}

bool VariablesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  cf::TVarObjValue* v = item(index.row());
  const int col = index.column();
  if (!v || !is_editable(col)) return false;
  if (is_check(col)) {
    if (role != Qt::CheckStateRole) return false;
    const bool on = value.toInt() == Qt::Checked;
    if (col == kEnable) {
      if (v->SubIndex_Present) return false;  // a head row with subindexes stays disabled
      v->Enable = on;
    } else {
      (col == kOnCmd ? v->On_CMD : col == kOnChange ? v->On_Change : v->On_Timer) = on;
    }
  } else {
    if (role != Qt::EditRole) return false;
    std::string* fields[] = {&v->Value, &v->Position, &v->Bit,     nullptr,     nullptr,
                             nullptr,   &v->Time,     &v->ReadPos, &v->ReadBit, &v->ReadTime};
    std::string* field = fields[col - kValue];
    if (!field) return false;
    *field = value.toString().toStdString();  // stored as typed, checked at OK
  }
  emit dataChanged(index, index);  // that cell only: a big device is never rebuilt per edit
  emit edited();
  return true;
}

Qt::ItemFlags VariablesModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  const cf::TVarObjValue* v = item(index.row());
  if (!v || !is_editable(index.column())) return f;
  if (is_check(index.column())) {
    f |= Qt::ItemIsUserCheckable;
    if (index.column() == kEnable && v->SubIndex_Present) f &= ~Qt::ItemIsEnabled;
  } else {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

QVariant VariablesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return state_.text(cf::ui::kVariableHeaders[section]);
  if (role == Qt::FontRole) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  return {};
}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* combo = new QComboBox(parent);
  for (const std::string& c : choices_(index)) combo->addItem(qs(c));
  // A choice is taken as soon as it is made, not when the cell loses the focus.
  connect(combo, &QComboBox::activated, this,
          [this, combo] { emit const_cast<ChoiceDelegate*>(this)->commitData(combo); });
  return combo;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* combo = static_cast<QComboBox*>(editor);
  combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}
