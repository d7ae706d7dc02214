#pragma once
// Step 4's dialog: the gateway's address and what to update, then the ping, the job
// file and the external updater.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "core/update/update_device.h"
#include "gui/common/app_state.h"

class UpdateDialog : public QDialog {
  Q_OBJECT
 public:
  UpdateDialog(AppState& state, QWidget* parent);

  // prepare, then the dialog modally.
  int run();
  void prepare();
  void show_texts();

  std::array<QLineEdit*, 4> ip_octets{};
  QComboBox* update_options = nullptr;
  QCheckBox* read_back_box = nullptr;
  QPushButton* update_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QLabel* status_label = nullptr;

  const cf::UpdateMemory& memory() const { return memory_; }
  bool busy() const { return busy_; }

 public slots:
  void update_clicked();
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* address_panel();
  QWidget* options_panel();
  QWidget* button_panel();
  void set_busy(bool busy, const QString& status);
  void show_option();

  AppState& state_;
  cf::UpdateMemory memory_;  // kept while the program runs, never stored
  bool busy_ = false;
  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
  QLabel* ip_address_label = nullptr;
  QLabel* update_option_label = nullptr;
  std::array<QWidget*, 3> panels_{};
};
