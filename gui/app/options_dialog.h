#pragma once
// Options: the language, the internet connection and version check, two table settings.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>

#include "gui/common/app_state.h"

class ClickableLabel;
class VersionCheck;

class OptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // `change_language` re-applies the texts of every dialog (the main window's).
  OptionsDialog(AppState& state, std::function<void()> change_language, QWidget* parent);

  // prepare, then the dialog modally; Accepted after OK.
  int run();
  void prepare();
  void show_texts();
  void make_language_list();
  void show_language_page(int page);
  void LangClick(int slot);
  void update_check_boxes();

  const QString& Language_In_Use() const { return language_in_use_; }
  int page_count() const;

  static constexpr int kSlots = 6;
  QTabWidget* tabs = nullptr;
  std::array<ClickableLabel*, kSlots> I_L{};
  std::array<ClickableLabel*, kSlots> language_labels{};
  QLabel* language_caption = nullptr;
  QLabel* language_page_caption = nullptr;
  QPushButton* previous_button = nullptr;
  QPushButton* next_button = nullptr;
  QCheckBox* online_box = nullptr;
  QCheckBox* update_check_box = nullptr;
  QPushButton* check_update_button = nullptr;
  QLabel* check_update_link = nullptr;
  QCheckBox* jump_table_box = nullptr;
  QCheckBox* auto_size_box = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;

 public slots:
  void accept_clicked();
  void check_update_clicked();

 private:
  QWidget* language_page();
  QWidget* connection_page();
  QWidget* settings_page();
  // The tabs, in their order: each with its caption and the function that builds it.
  struct PageEntry {
    int text;
    QWidget* (OptionsDialog::*build)();
  };
  static const PageEntry kPages[3];
  void show_page_label();

  AppState& state_;
  std::function<void()> change_language_;
  std::vector<std::string> languages_;  // SL_Languages
  QString language_in_use_;
  int show_page_ = 1;
  VersionCheck* version_check_ = nullptr;
  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
};
