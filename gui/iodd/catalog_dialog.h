#pragma once
// The IODD catalog: the device descriptions the user picks a port's device from.
#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/app/window_state.h"
#include "core/iodd/catalog.h"
#include "gui/common/app_state.h"

// The catalog grid: vendor, device name, file name; rows as the listing delivers them.
class CatalogModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CatalogModel(const AppState& state, QObject* parent) : QAbstractTableModel(parent), state_(state) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A file that is no usable description lists (with its reason) but cannot be chosen.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void clear();
  // Puts each entry at its place in the listing's order; a run that follows the last
  // row goes in as one insertion.
  void add(std::vector<cf::CatalogEntry> entries);
  const cf::CatalogEntry* entry(int row) const;
  void retranslate() { emit headerDataChanged(Qt::Horizontal, 0, 2); }
  QIcon icon(const std::filesystem::path& file) const;
  // The rows whose vendor (column 0) or device (1) names are the longest, the few that
  // decide the column's width.
  std::vector<int> longest_rows(int column, std::size_t count) const;

 private:
  const AppState& state_;
  std::vector<cf::CatalogEntry> entries_;
  mutable std::map<std::filesystem::path, QIcon> icons_;
};

// What the grid shows of the catalog: the rows the filter text finds (names, ids,
// product ids), in the order of the clicked column (unsorted: the listing's order).
class CatalogView : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit CatalogView(QObject* parent) : QSortFilterProxyModel(parent) { setSortCaseSensitivity(Qt::CaseInsensitive); }
  void set_search(const QString& text);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  cf::CatalogSearch search_{""};
};

class CatalogDialog : public QDialog {
  Q_OBJECT
 public:
  CatalogDialog(AppState& state, QWidget* parent);
  ~CatalogDialog() override;

  void show_texts();
  void select_first_usable();
  // The file name of the selected row: empty when no row or an empty row is selected.
  std::string selected_file() const;
  // Lists the folder again (in the background); rows appear as they are read.
  void read_catalog();
  bool listing() const { return worker_.joinable() && !finished_; }
  CatalogModel* model() const { return model_; }
  CatalogView* view() const { return view_; }
  QTableView* grid() const { return catalog_grid; }
  QLineEdit* filter() const { return filter_; }
  // Selects the row of that file, when it is listed and passes the filter.
  bool select_file(const std::string& file);

 signals:
  void listingFinished();

 public slots:
  void add_description_clicked();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void stop_listing();
  void choose();
  void take_listed();
  int widest_name(int column) const;

  AppState& state_;
  CatalogModel* model_ = nullptr;
  CatalogView* view_ = nullptr;
  QLineEdit* filter_ = nullptr;
  std::optional<cf::CatalogOrder> order_;  // as remembered, once read at the first showing
  std::string select_after_listing_;       // the file Add IODD wrote, chosen once it is listed
  QTableView* catalog_grid = nullptr;
  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* add_files_button = nullptr;
  QLabel* notice_ = nullptr;  // what is wrong with the catalog index, when something is
  QProgressBar* progress_ = nullptr;
  QToolButton* stop_ = nullptr;
  QTimer show_progress_;  // a listing shows its progress only when it takes a while
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  bool finished_ = true;
  int generation_ = 0;  // rows of an older listing are dropped
  // Entries the listing delivered that the grid has not taken yet: taken in one go, so a
  // big catalog does not cost one GUI event per row.
  std::mutex listed_mutex_;
  std::vector<cf::CatalogEntry> listed_;
  std::size_t listed_total_ = 0;
  bool take_pending_ = false;
};
