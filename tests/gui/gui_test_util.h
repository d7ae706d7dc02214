#pragma once
// Helpers for driving the real dialogs offscreen.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "gui/common/hooks.h"

// Records every message box instead of showing it, answering with `answer`.
struct MessageRecorder {
  struct Shown {
    QString text;
    cf::Severity severity;
  };
  std::vector<Shown> shown;
  QMessageBox::StandardButton answer = QMessageBox::Ok;

  MessageRecorder();
  ~MessageRecorder();
  QString last() const { return shown.empty() ? QString() : shown.back().text; }
};

// What a user would frown at: a visible widget that reaches outside its window, or a
// label or button too narrow for its text. Empty when there is none.
QStringList clipped_widgets(QWidget& window);

// Saves a picture of the widget when CF52816_SCREENSHOTS names a folder (for looking at).
void screenshot(QWidget* w, const char* name);

// Runs `act` on the next modal dialog once it is shown (call before the code that opens it).
void when_modal(std::function<void(QDialog*)> act);
// Stops the waits a test started that no dialog ended (their actions refer to the test's own locals).
void cancel_modal_waits();
