/*
 * Declares a dialog whose only result is a name, valid to read once it is accepted; the shared
 * state is read but not changed by it.
 */
#pragma once
// Step 1: choose one of the existing configurations.
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "gui/common/app_state.h"

class OpenConfigurationDialog : public QDialog {
  Q_OBJECT
 public:
  OpenConfigurationDialog(AppState& state, QWidget* parent);
  void show_texts();
  const std::string& configuration_name() const { return name_conf_; }
  QListWidget* ListBox1() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void load_existing_configuration();

  AppState& state_;
  // Position i here is row i of list_; name_conf_ holds a copy, so it survives a reload of this
  // list.
  std::vector<std::string> names_;
  std::string name_conf_;
  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
  QLabel* Label1 = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;
};
