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

// The grey title band with the product code and the dialog's description.
QWidget* make_title_band(QWidget* parent, QLabel** code, QLabel** desc, int width);
