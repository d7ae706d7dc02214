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

class TFLiveData : public QDialog {
  Q_OBJECT
 public:
  TFLiveData(AppState& state, QWidget* parent = nullptr);
  ~TFLiveData() override;

  // Shown for the open configuration, the address its images give the gateway.
  void Open();
  void Set_Lang();

  QLineEdit* E_Address = nullptr;
  QLineEdit* E_Port = nullptr;
  QPushButton* Btn_Connect = nullptr;
  QLabel* L_Status = nullptr;
  QTableWidget* Grid_Items = nullptr;
  QLineEdit* E_Value = nullptr;
  QPushButton* Btn_Write = nullptr;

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
  QString endpoint_;  // "address port N" of the connection
};
