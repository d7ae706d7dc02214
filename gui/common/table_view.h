#pragma once
// The grids of the editors, following the two table settings of the options, read live:
// Enter moves on to the next editable cell, and a double click on a header divider
// fits that column to its contents.
#include <QTableView>

#include "gui/common/app_state.h"

class SettingsTableView : public QTableView {
  Q_OBJECT
 public:
  SettingsTableView(const AppState& state, QWidget* parent);
  // The next editable cell after `from` in its row, then in the rows below; invalid
  // when there is none.
  QModelIndex next_editable(const QModelIndex& from) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  bool jump() const { return state_.settings.enable_jump_field_tables; }
  void move_on();

  const AppState& state_;
};
