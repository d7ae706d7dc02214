#pragma once
// Information: the identity of this build. Its texts are fixed, in every language.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class ClickableLabel;

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent);

  ClickableLabel* Image2 = nullptr;
  ClickableLabel* Label4 = nullptr;
  QPushButton* ok_button = nullptr;

 private:
  void open_home_page();
};
