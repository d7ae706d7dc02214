#pragma once
// Grids of the channel editor as models over the core channel set: the set stays the
// only copy of the data, and every cell edit is a call into core.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <span>
#include <vector>

#include "core/actions/channel_edit.h"
#include "core/channels/channel_view.h"
#include "core/channels/item_values.h"
#include "core/channels/process_data_view.h"
#include "core/channels/variable_view.h"
#include "core/iodd/units.h"
#include "gui/channels/grid_columns.h"
#include "gui/common/app_state.h"

// What every grid of the editor shares: its columns from one table of grid_columns.h and
// their headers in the user's language.
class GridModel : public QAbstractTableModel {
 public:
  GridModel(const AppState& state, QObject* parent) : QAbstractTableModel(parent), state_(state) {}
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void retranslate() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

 protected:
  virtual std::span<const GridColumn> columns() const = 0;

  const AppState& state_;
  bool bold_headers_ = false;
};

// The port list: channel, mode, read pin 2, vendor, device, file name, time-out.
class PortListModel : public GridModel {
  Q_OBJECT
 public:
  PortListModel(const AppState& state, QObject* parent) : GridModel(state, parent) {}
  void set_channels(cf::ChannelSet* set);
  void refresh_row(int c);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A mode change may place later ports again: the dialog shows what moved.
  std::function<void(const cf::ChannelEdit&)> mode_changed = [](const cf::ChannelEdit&) {};

 private:
  std::span<const GridColumn> columns() const override { return kPortColumns; }
  void read_names(int c);

  cf::ChannelSet* set_ = nullptr;
  std::vector<std::array<QString, 2>> names_;  // vendor and device of each row's device
};

// The I/O options grid of one channel: row 0 pin 2, row 1 pin 4.
class IoOptionsModel : public GridModel {
  Q_OBJECT
 public:
  IoOptionsModel(const AppState& state, QObject* parent) : GridModel(state, parent) {}
  void show_channel(cf::ChannelSet* set, int c);
  bool row_visible(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::span<const GridColumn> columns() const override { return kIoOptionColumns; }
  const cf::IoCell* cell(const QModelIndex& index) const;

  cf::ChannelSet* set_ = nullptr;
  int channel_ = -1;
  std::array<cf::IoRow, 2> rows_{};
};

// The device variants of the identity tab: product id, name, description.
class VariantsModel : public GridModel {
  Q_OBJECT
 public:
  VariantsModel(const AppState& state, QObject* parent) : GridModel(state, parent) {}
  void set_variants(std::vector<std::array<std::string, 3>> rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::span<const GridColumn> columns() const override { return kVariantColumns; }
  std::vector<std::array<std::string, 3>> rows_;
};

// One side of the process data of the selected channel: the columns of
// process_data_columns. Rows are read from core when the channel is shown and after an edit.
class ProcessDataModel : public GridModel {
  Q_OBJECT
 public:
  ProcessDataModel(const AppState& state, bool in, QObject* parent)
      : GridModel(state, parent), in_(in), columns_(process_data_columns(in)) {}
  void show_channel(cf::ChannelSet* set, int c);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void edited();
  // A typed value the item does not take: nothing was changed.
  void refused(const cf::Message& why);

 private:
  std::span<const GridColumn> columns() const override { return columns_; }
  QVariant unit_text(const std::string& code, int role) const;

  const bool in_;
  const std::array<GridColumn, 10> columns_;
  cf::ChannelSet* set_ = nullptr;
  int channel_ = -1;
  std::vector<cf::ProcessDataRow> rows_;
  mutable cf::UnitTable units_;  // read the first time a unit is shown
};

// The events of the selected channel: Enable, Code, Name, Type, TimeOut, Position,
// Start Bit, Mnemonic; one empty row when there are none.
class EventsModel : public GridModel {
  Q_OBJECT
 public:
  EventsModel(const AppState& state, QObject* parent) : GridModel(state, parent) {}
  void show_channel(cf::ChannelSet* set, int c);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void edited();
  // A typed value the item does not take: nothing was changed.
  void refused(const cf::Message& why);

 private:
  std::span<const GridColumn> columns() const override { return kEventColumns; }
  cf::EventItem* event(int row) const;

  cf::ChannelSet* set_ = nullptr;
  int channel_ = -1;
};

// The variables of the selected channel: kVariableColumns, one row per item of variables.
class VariablesModel : public GridModel {
  Q_OBJECT
 public:
  VariablesModel(const AppState& state, QObject* parent) : GridModel(state, parent) { bold_headers_ = true; }
  void show_channel(cf::ChannelSet* set, int c);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The named values of a row's type, each as its number and "1 (Extended process data)";
  // empty when the type names none.
  std::vector<std::pair<QString, QString>> value_choices(int row) const;

 signals:
  void edited();
  // A typed value the item does not take: nothing was changed.
  void refused(const cf::Message& why);

 private:
  std::span<const GridColumn> columns() const override { return kVariableColumns; }
  cf::VariableItem* item(int row) const;

  cf::ChannelSet* set_ = nullptr;
  int channel_ = -1;
  cf::VariableRows rows_;
};

// A text editor that takes digits only (a time in milliseconds).
class DigitsDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A drop-down editor whose choices depend on the cell.
class ChoiceDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // `shown`, when given, is the text a stored choice is shown as.
  ChoiceDelegate(std::function<std::vector<std::string>(const QModelIndex&)> choices, QObject* parent,
                 std::function<QString(const std::string&)> shown = nullptr)
      : QStyledItemDelegate(parent), choices_(std::move(choices)), shown_(std::move(shown)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  std::function<std::vector<std::string>(const QModelIndex&)> choices_;
  std::function<QString(const std::string&)> shown_;
};

// A value typed or chosen from the named values of its type: an editable drop-down of
// them where the type has some (what is typed is taken as typed, a name too), a text box
// otherwise.
class NamedValueDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  NamedValueDelegate(std::function<std::vector<std::pair<QString, QString>>(const QModelIndex&)> choices,
                     QObject* parent)
      : QStyledItemDelegate(parent), choices_(std::move(choices)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  std::function<std::vector<std::pair<QString, QString>>(const QModelIndex&)> choices_;
};

// "Channel #01" in the user's language (c from 0).
QString channel_name(const AppState& state, int c);
// A stored mode name ("DIn") as the user reads it; a name that is no mode as stored.
QString mode_name(const AppState& state, const std::string& stored);
