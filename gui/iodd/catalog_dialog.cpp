#include "gui/iodd/catalog_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <utility>

#include "core/actions/catalog_add.h"
#include "core/app/window_state.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"

namespace fs = std::filesystem;

int CatalogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int CatalogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CatalogModel::data(const QModelIndex& index, int role) const {
  const cf::CatalogEntry* e = entry(index.row());
  if (!e) return {};
  const auto text = [&] {
    switch (index.column()) {
      case 0:
        return qs(e->vendor);
      case 1:
        return qs(e->device);
      default:
        return qs(e->file);
    }
  };
  if (role == Qt::DisplayRole) return text();
  // A file that cannot be decoded still lists, greyed, with the reason on its row; on
  // the others the tooltip gives the whole of a name the column cuts short.
  if (role == Qt::ToolTipRole) return e->problem.empty() ? text() : qs(e->problem);
  if (role == Qt::ForegroundRole && !e->problem.empty())
    return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
  if (role == Qt::DecorationRole && index.column() == 0 && !e->icon_file.empty()) return icon(e->icon());
  return {};
}

Qt::ItemFlags CatalogModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (const cf::CatalogEntry* e = entry(index.row()); e && !e->problem.empty()) f &= ~Qt::ItemIsSelectable;
  return f;
}

QVariant CatalogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) return {};
  return state_.text(cf::ui::kCatalogHeaders[section]);
}

// The device's icon before its vendor's name, read once.
QIcon CatalogModel::icon(const fs::path& file) const {
  const auto it = icons_.find(file);
  if (it != icons_.end()) return it->second;
  QIcon loaded(QPixmap(QString::fromStdString(cf::path_utf8(file))));
  icons_.emplace(file, loaded);
  return loaded;
}

void CatalogModel::clear() {
  beginResetModel();
  entries_.clear();
  icons_.clear();
  endResetModel();
}

void CatalogModel::add(std::vector<cf::CatalogEntry> entries) {
  std::size_t i = 0;
  while (i < entries.size()) {
    // The run of entries that belong after the last row, in order.
    std::size_t run = i;
    while (run < entries.size() && (entries_.empty() || entries[run].order > entries_.back().order) &&
           (run == i || entries[run].order > entries[run - 1].order))
      ++run;
    if (run > i) {
      const int first = static_cast<int>(entries_.size());
      beginInsertRows({}, first, first + static_cast<int>(run - i) - 1);
      for (; i < run; ++i) entries_.push_back(std::move(entries[i]));
      endInsertRows();
      continue;
    }
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), entries[i].order,
                                     [](std::size_t order, const cf::CatalogEntry& e) { return order < e.order; });
    const int row = static_cast<int>(at - entries_.begin());
    beginInsertRows({}, row, row);
    entries_.insert(at, std::move(entries[i]));
    endInsertRows();
    ++i;
  }
}

std::vector<int> CatalogModel::longest_rows(int column, std::size_t count) const {
  const auto length = [&](int row) {
    const cf::CatalogEntry& e = entries_[static_cast<std::size_t>(row)];
    return (column == 0 ? e.vendor : e.device).size();
  };
  std::vector<int> rows(entries_.size());
  std::iota(rows.begin(), rows.end(), 0);
  count = std::min(count, rows.size());
  std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count), rows.end(),
                    [&](int a, int b) { return length(a) > length(b); });
  rows.resize(count);
  return rows;
}

const cf::CatalogEntry* CatalogModel::entry(int row) const {
  return row >= 0 && row < static_cast<int>(entries_.size()) ? &entries_[static_cast<std::size_t>(row)] : nullptr;
}

void CatalogView::set_search(const QString& text) {
  search_ = cf::CatalogSearch(text.toStdString());
  // One layout change, not a removal and an insertion for every run of rows: the grid
  // answers each of those over all its rows, which on a large catalog costs more than
  // the search itself.
  invalidate();
}

bool CatalogView::filterAcceptsRow(int source_row, const QModelIndex&) const {
  if (search_.empty()) return true;
  const cf::CatalogEntry* e = static_cast<const CatalogModel*>(sourceModel())->entry(source_row);
  return e && search_.matches(*e);
}

CatalogDialog::CatalogDialog(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFIOLink_IODD_Catalog");
  resize(800, 400);
  QVBoxLayout* layout = make_dialog_frame(this, &title_label, &subtitle_label);

  model_ = new CatalogModel(state_, this);
  view_ = new CatalogView(this);
  view_->setSourceModel(model_);
  filter_ = new QLineEdit(this);
  filter_->setObjectName("CatalogFilter");
  filter_->setClearButtonEnabled(true);
  catalog_grid = new QTableView(this);
  catalog_grid->setObjectName("ASG_IODD_Cat");
  catalog_grid->setModel(view_);
  // Unsorted until a header is clicked; a third click gives the listing's order back.
  catalog_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  catalog_grid->horizontalHeader()->setSortIndicatorClearable(true);
  catalog_grid->setSortingEnabled(true);
  // Column widths from the rows in view and a sample after them: measuring every
  // row's text of a plant's library would cost more than filling the grid.
  catalog_grid->horizontalHeader()->setResizeContentsPrecision(200);
  // The order the user chose stays for the next time, and the next run (read at the
  // first showing, not when the program starts).
  connect(catalog_grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this](int column, Qt::SortOrder o) {
            const cf::CatalogOrder chosen{column, o == Qt::DescendingOrder};
            if (order_ && *order_ == chosen) return;
            order_ = chosen;
            (void)cf::remember_catalog_order(state_.paths, chosen);
          });
  catalog_grid->setTextElideMode(Qt::ElideMiddle);
  catalog_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  catalog_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  catalog_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  catalog_grid->verticalHeader()->hide();
  catalog_grid->setWordWrap(false);
  catalog_grid->horizontalHeader()->setStretchLastSection(true);
  catalog_grid->setColumnWidth(0, 100);
  catalog_grid->setColumnWidth(1, 100);
  catalog_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 4);
  body->addWidget(filter_);
  body->addWidget(catalog_grid, 1);
  notice_ = new QLabel(this);
  notice_->setObjectName("CatalogNotice");
  notice_->setWordWrap(true);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  notice_->hide();
  body->addWidget(notice_);
  layout->addLayout(body, 1);

  QHBoxLayout* band = add_button_band(this, layout, &ok_button, &cancel_button);
  add_files_button = new QPushButton(this);
  add_files_button->setObjectName("Btn_Add_IODD");
  add_files_button->setAutoDefault(false);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ListingProgress");
  progress_->setMaximumWidth(220);
  progress_->hide();
  stop_ = new QToolButton(this);
  stop_->setObjectName("StopListing");
  stop_->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  stop_->hide();
  band->insertSpacing(0, 12);
  band->insertWidget(1, add_files_button);
  band->insertSpacing(2, 12);
  band->insertWidget(3, progress_);
  band->insertWidget(4, stop_);

  show_progress_.setSingleShot(true);
  show_progress_.setInterval(500);
  connect(&show_progress_, &QTimer::timeout, this, [this] {
    progress_->setVisible(listing());
    stop_->setVisible(listing());
  });
  connect(stop_, &QToolButton::clicked, this, [this] {
    if (cancel_) cancel_->store(true);
  });
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    view_->set_search(text);
    // The selection follows the filter: a hidden row cannot be the one OK binds.
    select_first_usable();
  });
  connect(ok_button, &QPushButton::clicked, this, &CatalogDialog::choose);
  // Typing narrows the list, Enter takes the row it leaves selected.
  connect(filter_, &QLineEdit::returnPressed, this, &CatalogDialog::choose);
  connect(catalog_grid, &QTableView::doubleClicked, this, &CatalogDialog::choose);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  connect(add_files_button, &QPushButton::clicked, this, &CatalogDialog::add_description_clicked);
  show_texts();
}

CatalogDialog::~CatalogDialog() { stop_listing(); }

void CatalogDialog::show_texts() {
  using namespace cf::ui;
  setWindowTitle(state_.text(kCatalogTitle));
  subtitle_label->setText(state_.text(kCatalogDescription));
  ok_button->setText(state_.text(kCatalogOk));
  cancel_button->setText(state_.text(kCatalogCancel));
  add_files_button->setText(state_.text(kCatalogAdd));
  ok_button->setToolTip(state_.text(kCatalogOkHint));
  cancel_button->setToolTip(state_.text(kCatalogCancelHint));
  add_files_button->setToolTip(state_.text(kCatalogAddHint));
  filter_->setPlaceholderText(state_.text(kCatalogFilter));
  filter_->setToolTip(state_.text(kCatalogFilterHint));
  stop_->setToolTip(state_.text(kCatalogCancel));
  model_->retranslate();
}

void CatalogDialog::showEvent(QShowEvent* event) {
  if (!order_) {
    order_ = cf::read_catalog_order(state_.paths);
    if (order_->column >= 0)
      catalog_grid->sortByColumn(order_->column, order_->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  filter_->setFocus();  // typing narrows the list at once
  read_catalog();
  QDialog::showEvent(event);
}

void CatalogDialog::done(int result) {
  stop_listing();
  QDialog::done(result);
}

void CatalogDialog::stop_listing() {
  if (cancel_) cancel_->store(true);
  if (worker_.joinable()) worker_.join();
  show_progress_.stop();
  progress_->hide();
  stop_->hide();
}

void CatalogDialog::read_catalog() {
  stop_listing();
  model_->clear();
  const int generation = ++generation_;
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  finished_ = false;
  progress_->setValue(0);
  show_progress_.start();
  {
    std::lock_guard<std::mutex> hold(listed_mutex_);
    listed_.clear();
    take_pending_ = false;
  }
  // Reading a big catalog takes a while: the GUI stays responsive, rows come as they are
  // known (the indexed ones at once) and take their place in the listing's order.
  worker_ = std::thread([this, generation, paths = state_.paths, cancel = cancel_] {
    std::optional<cf::Message> notice;
    cf::list_catalog(
        paths,
        [&](cf::CatalogEntry& e, std::size_t total) {
          std::lock_guard<std::mutex> hold(listed_mutex_);
          listed_.push_back(std::move(e));  // the listing's own list is dropped
          listed_total_ = total;
          if (!std::exchange(take_pending_, true))
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                  if (generation == generation_) take_listed();
                },
                Qt::QueuedConnection);
          return !cancel->load();
        },
        &notice);
    QMetaObject::invokeMethod(
        this,
        [this, generation, notice] {
          if (generation != generation_) return;
          take_listed();
          finished_ = true;
          notice_->setText(notice ? QString::fromStdString(state_.texts.render(*notice)) : QString());
          notice_->setVisible(notice.has_value());
          // Vendor and device names widen their columns up to a share of the grid; the
          // file name, which tells descriptions apart, keeps the rest; a longer name is
          // cut in the middle and shown whole as its tooltip.
          const int shares[] = {180, 240};
          for (int column : {0, 1})
            catalog_grid->setColumnWidth(column, std::clamp(widest_name(column) + 12, 100, shares[column]));
          show_progress_.stop();
          progress_->hide();
          stop_->hide();
          if (!select_after_listing_.empty()) select_file(std::exchange(select_after_listing_, {}));
          emit listingFinished();
        },
        Qt::QueuedConnection);
  });
}

// The width the longest names of a column take, as the grid draws them: measured on the
// longest few by length, since laying out every row's text of a plant's library costs
// more than listing it.
int CatalogDialog::widest_name(int column) const {
  constexpr std::size_t kMeasured = 24;
  int widest = 0;
  for (int row : model_->longest_rows(column, kMeasured))
    if (const QModelIndex shown = view_->mapFromSource(model_->index(row, column)); shown.isValid())
      widest = std::max(widest, catalog_grid->sizeHintForIndex(shown).width());
  return widest;
}

void CatalogDialog::take_listed() {
  std::vector<cf::CatalogEntry> taken;
  std::size_t total = 0;
  {
    std::lock_guard<std::mutex> hold(listed_mutex_);
    taken.swap(listed_);
    total = listed_total_;
    take_pending_ = false;
  }
  if (taken.empty()) return;
  model_->add(std::move(taken));
  select_first_usable();
  progress_->setMaximum(static_cast<int>(total));
  progress_->setValue(model_->rowCount());
}

// Without a selection, the first row shown that can be chosen (never a greyed one).
void CatalogDialog::select_first_usable() {
  if (!catalog_grid->selectionModel()->selectedRows().isEmpty()) return;
  for (int r = 0; r < view_->rowCount(); ++r)
    if (view_->flags(view_->index(r, 0)) & Qt::ItemIsSelectable) return catalog_grid->selectRow(r);
}

std::string CatalogDialog::selected_file() const {
  const QModelIndexList rows = catalog_grid->selectionModel()->selectedRows();
  if (rows.isEmpty()) return {};
  const cf::CatalogEntry* e = model_->entry(view_->mapToSource(rows.front()).row());
  return e ? e->file : std::string();
}

bool CatalogDialog::select_file(const std::string& file) {
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (model_->entry(r)->file != file) continue;
    const QModelIndex shown = view_->mapFromSource(model_->index(r, 0));
    if (!shown.isValid()) return false;
    catalog_grid->selectRow(shown.row());
    catalog_grid->scrollTo(shown);
    return true;
  }
  return false;
}

// OK and a double click choose the selected row; without one the dialog stays open.
void CatalogDialog::choose() {
  if (selected_file().empty()) return;
  accept();
}

// A description or a vendor's package, asking before each file the catalog has
// already; Cancel leaves everything out.
void CatalogDialog::add_description_clicked() {
  const QString chosen =
      gui_hooks().open_file(this, state_.text(cf::ui::kCatalogAdd), "IODD File (*.xml);;IODD Package (*.zip)");
  if (!chosen.isEmpty()) {
    const cf::CatalogAddResult added = cf::add_to_catalog(
        state_.paths, local_path(chosen),
        [this](const cf::Message& question, const fs::path&) {
          return answer_of(
              show_message(this, state_, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        },
        cf::kEditorLockWait);
    show_outcome(this, state_, added.outcome);
    if (!added.added.empty()) {
      select_after_listing_ = added.added.front();
      filter_->clear();  // the added file is shown, whatever was filtered before
    }
  }
  read_catalog();  // after every outcome: the list shows what the folder holds
}
