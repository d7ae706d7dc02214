#pragma once
// Small widgets shared by the dialogs.
#include <QLabel>
#include <QWidget>

// A label that reports clicks (the maker's web address).
class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class QBoxLayout;
class QPushButton;

// The OK / Cancel band at the bottom of a dialog, added to `layout`.
void add_button_band(QWidget* dialog, QBoxLayout* layout, QPushButton** ok, QPushButton** cancel);

// The grey title band with the product code and the dialog's description.
QWidget* make_title_band(QWidget* parent, QLabel** code, QLabel** desc, int width);
