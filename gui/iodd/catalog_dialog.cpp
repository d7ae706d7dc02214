#include "gui/iodd/catalog_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/actions/catalog_add.h"
#include "core/app/text_util.h"
#include "core/lang/text_ids.h"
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
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0:
        return qs(e->vendor);
      case 1:
        return qs(e->device);
      default:
        return qs(e->file);
    }
  }
  // A file that cannot be decoded still lists; the reason shows on its row.
  if (role == Qt::ToolTipRole && !e->problem.empty()) return qs(e->problem);
  if (role == Qt::DecorationRole && index.column() == 0 && !e->icon.empty()) return icon(e->icon);
  return {};
}

QVariant CatalogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) return {};
  return state_.text(cf::ui::kCatalogHeaders[section]);
}

// The device's icon before its vendor's name, read once.
QIcon CatalogModel::icon(const fs::path& file) const {
  const auto it = icons_.find(file);
  if (it != icons_.end()) return it->second;
  QIcon loaded(QPixmap(QString::fromStdString(file.string())));
  icons_.emplace(file, loaded);
  return loaded;
}

void CatalogModel::clear() {
  beginResetModel();
  entries_.clear();
  icons_.clear();
  endResetModel();
}

void CatalogModel::append(cf::CatalogEntry e) {
  const int row = static_cast<int>(entries_.size());
  beginInsertRows({}, row, row);
  entries_.push_back(std::move(e));
  endInsertRows();
}

const cf::CatalogEntry* CatalogModel::entry(int row) const {
  return row >= 0 && row < static_cast<int>(entries_.size()) ? &entries_[static_cast<std::size_t>(row)] : nullptr;
}

TFIOLink_IODD_Catalog::TFIOLink_IODD_Catalog(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFIOLink_IODD_Catalog");
  resize(800, 400);
  QVBoxLayout* layout = make_dialog_frame(this, &L_SW_Code, &L_SW_Desc);

  model_ = new CatalogModel(state_, this);
  ASG_IODD_Cat = new QTableView(this);
  ASG_IODD_Cat->setObjectName("ASG_IODD_Cat");
  ASG_IODD_Cat->setModel(model_);
  ASG_IODD_Cat->setSelectionBehavior(QAbstractItemView::SelectRows);
  ASG_IODD_Cat->setSelectionMode(QAbstractItemView::SingleSelection);
  ASG_IODD_Cat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ASG_IODD_Cat->verticalHeader()->hide();
  ASG_IODD_Cat->setWordWrap(false);
  ASG_IODD_Cat->horizontalHeader()->setStretchLastSection(true);
  ASG_IODD_Cat->setColumnWidth(0, 100);
  ASG_IODD_Cat->setColumnWidth(1, 100);
  ASG_IODD_Cat->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 4);
  body->addWidget(ASG_IODD_Cat, 1);
  layout->addLayout(body, 1);

  QHBoxLayout* band = add_button_band(this, layout, &Btn_OK, &Btn_Cancel);
  Btn_Add_IODD = new QPushButton(this);
  Btn_Add_IODD->setObjectName("Btn_Add_IODD");
  Btn_Add_IODD->setAutoDefault(false);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ListingProgress");
  progress_->setMaximumWidth(220);
  progress_->hide();
  stop_ = new QToolButton(this);
  stop_->setObjectName("StopListing");
  stop_->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  stop_->hide();
  band->insertSpacing(0, 12);
  band->insertWidget(1, Btn_Add_IODD);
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
  connect(Btn_OK, &QPushButton::clicked, this, &TFIOLink_IODD_Catalog::choose);
  connect(ASG_IODD_Cat, &QTableView::doubleClicked, this, &TFIOLink_IODD_Catalog::choose);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_Add_IODD, &QPushButton::clicked, this, &TFIOLink_IODD_Catalog::Btn_Add_IODDClick);
  Set_Lang();
}

TFIOLink_IODD_Catalog::~TFIOLink_IODD_Catalog() { stop_listing(); }

void TFIOLink_IODD_Catalog::Set_Lang() {
  using namespace cf::ui;
  setWindowTitle(state_.text(kCatalogTitle));
  L_SW_Desc->setText(state_.text(kCatalogDescription));
  Btn_OK->setText(state_.text(kCatalogOk));
  Btn_Cancel->setText(state_.text(kCatalogCancel));
  Btn_Add_IODD->setText(state_.text(kCatalogAdd));
  Btn_OK->setToolTip(state_.text(kCatalogOkHint));
  Btn_Cancel->setToolTip(state_.text(kCatalogCancelHint));
  Btn_Add_IODD->setToolTip(state_.text(kCatalogAddHint));
  stop_->setToolTip(state_.text(kCatalogCancel));
  model_->retranslate();
}

void TFIOLink_IODD_Catalog::showEvent(QShowEvent* event) {
  Read_Catalog();
  QDialog::showEvent(event);
}

void TFIOLink_IODD_Catalog::done(int result) {
  stop_listing();
  QDialog::done(result);
}

void TFIOLink_IODD_Catalog::stop_listing() {
  if (cancel_) cancel_->store(true);
  if (worker_.joinable()) worker_.join();
  show_progress_.stop();
  progress_->hide();
  stop_->hide();
}

void TFIOLink_IODD_Catalog::Read_Catalog() {
  stop_listing();
  model_->clear();
  const int generation = ++generation_;
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  finished_ = false;
  progress_->setValue(0);
  show_progress_.start();
  // Reading a big catalog takes a while: the GUI stays responsive, rows come in order.
  worker_ = std::thread([this, generation, paths = state_.paths, cancel = cancel_] {
    cf::list_catalog(paths, [&](const cf::CatalogEntry& e, std::size_t total) {
      QMetaObject::invokeMethod(
          this,
          [this, generation, e, total] {
            if (generation != generation_) return;
            model_->append(e);
            if (model_->rowCount() == 1) ASG_IODD_Cat->selectRow(0);
            progress_->setMaximum(static_cast<int>(total));
            progress_->setValue(model_->rowCount());
          },
          Qt::QueuedConnection);
      return !cancel->load();
    });
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (generation != generation_) return;
          finished_ = true;
          // Long vendor or device names widen their column rather than being cut off.
          for (int column : {0, 1}) {
            ASG_IODD_Cat->resizeColumnToContents(column);
            ASG_IODD_Cat->setColumnWidth(column, std::clamp(ASG_IODD_Cat->columnWidth(column) + 12, 100, 260));
          }
          show_progress_.stop();
          progress_->hide();
          stop_->hide();
          emit listingFinished();
        },
        Qt::QueuedConnection);
  });
}

std::string TFIOLink_IODD_Catalog::selected_file() const {
  const QModelIndexList rows = ASG_IODD_Cat->selectionModel()->selectedRows();
  if (rows.isEmpty()) return {};
  const cf::CatalogEntry* e = model_->entry(rows.front().row());
  return e ? e->file : std::string();
}

// OK and a double click choose the selected row; without one the dialog stays open.
void TFIOLink_IODD_Catalog::choose() {
  if (selected_file().empty()) return;
  accept();
}

// A description or a vendor's package, asking before each file the catalog has
// already; Cancel leaves everything out.
void TFIOLink_IODD_Catalog::Btn_Add_IODDClick() {
  const QString chosen =
      gui_hooks().open_file(this, state_.text(cf::ui::kCatalogAdd), "IODD File (*.xml);;IODD Package (*.zip)");
  if (!chosen.isEmpty()) {
    const cf::CatalogAddResult added = cf::add_to_catalog(
        state_.paths, cf::utf8_path(chosen.toStdString()), [this](const cf::Message& question, const fs::path&) {
          return answer_of(
              show_message(this, state_, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        });
    show_outcome(this, state_, added.outcome);
  }
  Read_Catalog();  // after every outcome: the list shows what the folder holds
}
