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

  // FormShow, then the dialog modally; Accepted after OK.
  int Open();
  void FormShow();
  void show_texts();
  void make_language_list();
  void show_language_page(int page);
  void LangClick(int slot);
  void update_check_boxes();

  const QString& Language_In_Use() const { return language_in_use_; }
  int show_page_of() const { return show_page_; }
  int page_count() const;

  static constexpr int kSlots = 6;
  QTabWidget* PageControl = nullptr;
  std::array<ClickableLabel*, kSlots> I_L{};
  std::array<ClickableLabel*, kSlots> L_L{};
  QLabel* L_Sel_Lang = nullptr;
  QLabel* L_Page_Lang = nullptr;
  QPushButton* Btn_Prev = nullptr;
  QPushButton* Btn_Next = nullptr;
  QCheckBox* CB_En_Con = nullptr;
  QCheckBox* CB_Update = nullptr;
  QPushButton* Btn_Check_Update = nullptr;
  QLabel* LL_Check_Update = nullptr;
  QCheckBox* CB_Soft_Set_Jump_Table = nullptr;
  QCheckBox* CB_DoubleClick_Auto_Size = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;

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
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
};
