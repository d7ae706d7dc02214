#pragma once
// Step 3: the channel editor. One row per port; below it the tabs of the selected
// channel. Everything it shows and changes is the core channel set.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <array>
#include <memory>

#include "core/actions/channel_edit.h"
#include "core/channels/channel_set.h"
#include "gui/channels/channel_models.h"
#include "gui/channels/data_map_view.h"
#include "gui/common/app_state.h"

class CatalogDialog;

class ChannelEditorDialog : public QDialog {
  Q_OBJECT
 public:
  // The tabs below the port list, in their order.
  enum class Page { ProcessData, Variables, IoOptions, Events, Identity, Transport, DataMap, Count };

  ChannelEditorDialog(AppState& state, CatalogDialog* catalog, QWidget* parent);
  ~ChannelEditorDialog() override;

  // Loads the channels of the active configuration and shows the dialog modally.
  int run();
  // Loads without showing: ports, channels, stored items, the problems reported.
  // False when the configuration could not be locked for reading (reported).
  bool load();
  void show_texts();

  cf::ChannelSet* channels() const { return set_.get(); }
  int selected_channel() const;
  void select_channel(int c);
  QTableView* port_list() const { return ports_grid; }
  QTableView* io_options() const { return io_options_grid; }
  QTableView* process_data_grid(bool in) const { return process_data_grids_[in ? 0 : 1]; }
  QComboBox* condition() const { return condition_; }
  QTableView* events() const { return events_grid; }
  QTableView* variables() const { return variables_grid; }
  DataMapView* data_map() const { return map_view_; }
  // Draws the data map again from the channels as they are now.
  void refresh_map();
  QTabWidget* pages() const { return tabs; }
  void show_page(Page page) { tabs->setCurrentIndex(static_cast<int>(page)); }

 public slots:
  void accept_clicked();
  // Cancel, Escape and the close box: the edits are discarded, asked first when there are any.
  void cancel_by_user();
  void insert_description();
  void delete_description_clicked();
  void export_register_map_clicked();
  void show_channel(int c);
  void fit_port_columns();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The tabs, in Page order: each with its caption and the function that builds it.
  struct PageEntry {
    Page page;
    int text;
    QWidget* (ChannelEditorDialog::*build)();
  };
  static const PageEntry kPages[static_cast<int>(Page::Count)];

  bool edited() const;
  void build_port_list(QWidget* parent);
  QWidget* build_process_data_page();
  QWidget* build_events_page();
  QWidget* build_variables_page();
  QWidget* build_map_page();
  void show_map_item(const cf::MapItem& item);
  void show_process_data(int c);
  void condition_chosen(int index);
  void place_automatically();
  QWidget* build_io_options_page();
  QWidget* build_identity_page();
  void show_picture(QLabel* label, const std::string& file, QSize box);
  QWidget* build_transport_page();
  void bind_to(int c);
  void after_edit(const cf::ChannelEdit& e, int c);

  AppState& state_;
  std::string opened_contents_;  // the channels as opened or saved, to tell whether they were edited
  CatalogDialog* catalog_;
  std::unique_ptr<cf::ChannelSet> set_;

  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
  QGroupBox* port_box_ = nullptr;
  QTableView* ports_grid = nullptr;
  PortListModel* ports_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* tabs = nullptr;
  QTabWidget* process_data_tabs_ = nullptr;
  QComboBox* condition_ = nullptr;
  QWidget* condition_panel_ = nullptr;
  QLabel* condition_caption_ = nullptr;
  QPushButton* place_button = nullptr;
  QLabel* place_status = nullptr;
  std::array<QTableView*, 2> process_data_grids_{};  // in, out
  std::array<ProcessDataModel*, 2> process_data_models_{};
  QTableView* variables_grid = nullptr;
  VariablesModel* variables_model_ = nullptr;
  QTableView* events_grid = nullptr;
  DataMapView* map_view_ = nullptr;
  bool map_stale_ = true;
  EventsModel* events_model_ = nullptr;
  QTableView* io_options_grid = nullptr;
  IoOptionsModel* io_model_ = nullptr;
  std::array<QLabel*, 7> identity_captions_{};
  std::array<QLabel*, 7> identity_values_{};
  QLabel* I_Device_Symbol = nullptr;
  QLabel* I_Vendor_Logo = nullptr;
  QLabel* variants_title_ = nullptr;
  QTableView* variants_ = nullptr;
  VariantsModel* variants_model_ = nullptr;
  std::array<QLabel*, 4> transport_captions_{};
  std::array<QLabel*, 4> transport_values_{};
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* insert_device_button = nullptr;
  QPushButton* delete_device_button = nullptr;
  QPushButton* export_map_button = nullptr;
};
