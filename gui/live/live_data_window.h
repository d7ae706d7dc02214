#pragma once
// Live data: every item of the open configuration as a gateway (real or virtual) sends
// it now, read over Modbus TCP on a thread of its own with its own connection, so the
// window never waits for the network; output items written after a confirmation.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/actions/live_data.h"
#include "gui/common/app_state.h"

class LiveDataWindow : public QDialog {
  Q_OBJECT
 public:
  LiveDataWindow(AppState& state, QWidget* parent = nullptr);
  ~LiveDataWindow() override;

  // Shown for the open configuration, the address its images give the gateway.
  void open_for_configuration();
  void apply_texts();

  QLabel* address_label = nullptr;
  QLineEdit* address_edit = nullptr;
  QLineEdit* port_edit = nullptr;
  QPushButton* connect_button = nullptr;
  QLabel* status_label = nullptr;
  QTableWidget* items_grid = nullptr;
  QLineEdit* value_edit = nullptr;
  QPushButton* write_button = nullptr;

  bool connected() const { return reader_ != nullptr; }

 public:
  // Closed or escaped: nothing is read while the window is not shown.
  void done(int result) override;

 private:
  struct Reader;
  void connect_or_disconnect();
  void start_reading();
  void stop_reading();
  void fill_items();
  void show_values(const cf::LiveValues& values);
  void show_failure(const cf::Message& m);
  void write_selected();
  void selection_changed();
  void fade_highlights();

  AppState& state_;
  cf::LiveConfiguration live_;
  std::shared_ptr<Reader> reader_;
  std::vector<std::thread> threads_;  // joined when the window goes
  std::vector<QString> shown_;        // the value text of each row
  std::vector<std::chrono::steady_clock::time_point> changed_at_;
  QTimer fade_;
};
