#pragma once
// Step 1: create a new, empty configuration and make it active.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/common/app_state.h"

class NewConfigurationDialog : public QDialog {
  Q_OBJECT
 public:
  NewConfigurationDialog(AppState& state, QWidget* parent);
  void show_texts();
  QLineEdit* E_New_Proj() const { return e_new_proj_; }

 public slots:
  void accept_clicked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppState& state_;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* e_new_proj_ = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;
};
