/*
 * Declares a reusable dialog that works directly on the caller's AppState, so the new project is
 * already in place when the dialog returns accepted.
 */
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
  QLineEdit* name_edit() const { return e_new_proj_; }

 public slots:
  void accept_clicked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A reference, not a copy: the state must outlive the dialog.
  AppState& state_;
  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* e_new_proj_ = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;
};
