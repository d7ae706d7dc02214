/*
 * Fits a column on a divider double click when the setting allows it, and lets Enter walk through
 * the editable cells while jump() is true. Enter on a cell and Enter in an editor both end in
 * move_on, which opens the cell that next_editable finds.
 */
#include "gui/common/table_view.h"

#include <QHeaderView>
#include <QKeyEvent>

SettingsTableView::SettingsTableView(const AppState& state, QWidget* parent) : QTableView(parent), state_(state) {
  // The view fits a column on a divider double click by itself; only with the setting on.
  QHeaderView* header = horizontalHeader();
  // Must come before the connect, as it drops all this signal's connections to the view.
  disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
  connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
    if (state_.settings.double_click_auto_size) resizeColumnToContents(column);
  });
}

QModelIndex SettingsTableView::next_editable(const QModelIndex& from) const {
  if (!model() || !from.isValid()) return {};
  int row = from.row();
  // With three columns, a start in column 2 gives 3, so the search goes on at column 0 of the next
  // row.
  int column = from.column() + 1;
  for (; row < model()->rowCount(); ++row, column = 0)
    for (; column < model()->columnCount(); ++column) {
      const QModelIndex i = model()->index(row, column);
      if (!isRowHidden(row) && !isColumnHidden(column) && (model()->flags(i) & Qt::ItemIsEditable)) return i;
    }
  return {};
}

void SettingsTableView::move_on() {
  const QModelIndex next = next_editable(currentIndex());
  if (!next.isValid()) return;
  setCurrentIndex(next);
  edit(next);
}

void SettingsTableView::keyPressEvent(QKeyEvent* event) {
  if (jump() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
    move_on();
    return;
  }
  QTableView::keyPressEvent(event);
}

void SettingsTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Enter in an editor commits it (SubmitModelCache); with the setting on, go on editing.
  const bool go_on = jump() && hint == QAbstractItemDelegate::SubmitModelCache;
  // The old editor is closed before move_on opens the next.
  QTableView::closeEditor(editor, go_on ? QAbstractItemDelegate::NoHint : hint);
  if (go_on) move_on();
}
