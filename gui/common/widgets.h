#pragma once
// Small widgets shared by the dialogs.
#include <QFontMetrics>
#include <QIcon>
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
class QHBoxLayout;
// Returns the band, so a dialog can put its own buttons at its left end.
QHBoxLayout* add_button_band(QWidget* dialog, QBoxLayout* layout, QPushButton** ok, QPushButton** cancel);

class QVBoxLayout;

// A dialog's column: the grey title band with the product code and the dialog's
// description on top; the dialog adds its body and button band below.
QVBoxLayout* make_dialog_frame(QWidget* dialog, QLabel** code, QLabel** desc);

// A small eye, for the button that shows a password; struck through while it is shown.
QIcon eye_icon(bool crossed = false);

class QLineEdit;
// One octet of an address: at most three digits, 0 to 255 as typed, and its whole text
// selected when it takes the focus (by a click too), so that typing replaces it.
void make_octet_edit(QLineEdit* edit);

// The text broken into lines at spaces so that no line is wider than `width` (a word
// wider than that stays whole): for captions that cannot wrap themselves, as a check box's.
QString wrap_to_width(const QString& text, const QFontMetrics& metrics, int width);
