/*
 * Builds the editor's table views and fits them to their column tables. grid makes the bare view,
 * apply_columns sets starting widths and cell editors, and fit_headers widens what is too narrow
 * for its header. fit_headers reads the view's model, so one must be set first, and it belongs
 * after apply_columns, which would put the table's widths back.
 */
#include "gui/channels/editor_grids.h"

#include <QHeaderView>
#include <functional>

#include "gui/channels/channel_models.h"
#include "gui/common/table_view.h"

QTableView* grid(const AppState& state, const char* name, QWidget* parent) {
  auto* v = new SettingsTableView(state, parent);
  v->setObjectName(name);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->verticalHeader()->hide();
  v->horizontalHeader()->setHighlightSections(false);
  // One line a row: long names end in "…" (the whole text is in the cell's tooltip).
  v->setWordWrap(false);
  v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 8);
  return v;
}

void apply_columns(const AppState& state, QTableView* v, std::span<const GridColumn> columns, QObject* owner) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const GridColumn& c = columns[k];
    if (c.width > 0) v->setColumnWidth(static_cast<int>(k), c.width);
    // The delegates keep this pointer and copy the list on each request, so the lists must outlive
    // the grid.
    const std::vector<std::string>* choices = c.editor == CellEditor::Modes        ? &cf::port_modes()
                                              : c.editor == CellEditor::StartBits  ? &cf::start_bits()
                                              : c.editor == CellEditor::InputTypes ? &cf::input_types()
                                                                                   : nullptr;
    // Modes are shown in the user's language and stored by their names.
    std::function<QString(const std::string&)> shown;
    // Holds the state by reference, so it must outlive the delegate.
    if (c.editor == CellEditor::Modes) shown = [&state](const std::string& mode) { return mode_name(state, mode); };
    // The view does not take ownership of a column delegate; `owner` deletes it. Other columns
    // keep the view's default editor.
    if (choices)
      v->setItemDelegateForColumn(
          static_cast<int>(k),
          new ChoiceDelegate([choices](const QModelIndex&) { return *choices; }, owner, std::move(shown)));
    if (c.editor == CellEditor::Digits) v->setItemDelegateForColumn(static_cast<int>(k), new DigitsDelegate(owner));
  }
}

void fit_headers(QTableView* v) {
  QFont font = v->horizontalHeader()->font();
  // The font the model gives column 0 is taken for all headers; measuring bold headers in the
  // plain font would come out too narrow.
  if (const QVariant f = v->model()->headerData(0, Qt::Horizontal, Qt::FontRole); f.isValid()) font = f.value<QFont>();
  const QFontMetrics fm(font);
  for (int k = 0; k < v->model()->columnCount(); ++k) {
    const int needed = fm.horizontalAdvance(v->model()->headerData(k, Qt::Horizontal).toString()) + 16;
    // Only ever widens: a 90 px text needs 106, so a column of 70 grows to 106 and one of 110
    // stays.
    if (v->columnWidth(k) < needed) v->setColumnWidth(k, needed);
  }
}
