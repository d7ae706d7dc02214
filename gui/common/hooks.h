#pragma once
// Every message box and every hand-over to the desktop goes through here, so tests
// can answer and record them without a person.
#include <QDir>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>

#include "core/actions/outcome.h"
#include "core/base/message.h"
#include "core/base/text_util.h"
#include "core/update/update_device.h"
#include "gui/common/app_state.h"

struct GuiHooks {
  std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text, cf::Severity severity,
                                            QMessageBox::StandardButtons buttons)>
      message;
  std::function<void(const QUrl&)> open_url;
  // A file-open dialog: the chosen file, or an empty text when the user cancels.
  std::function<QString(QWidget* parent, const QString& title, const QString& filter)> open_file;
  // A file-save dialog opened on `start` (a folder and a proposed name): the chosen file
  // and filter, or an empty file when the user cancels.
  std::function<QString(QWidget* parent, const QString& title, const QString& start, const QStringList& filters,
                        QString* chosen_filter)>
      save_file;
  // The ping and the external updater of an update (the system's own by default).
  cf::UpdateServices update;
  // The captions of the standard buttons in the language in use (the UI texts' own).
  std::map<QMessageBox::StandardButton, QString> button_texts;
  // The moment written into exported files, in seconds since 1970 (the system's clock when empty).
  std::function<std::int64_t()> clock;
  // The maker's version service, and how long to wait for its answer.
  QUrl version_url;
  int version_timeout_ms = 10000;
};

// The process-wide hooks; defaults show real message boxes and open the browser.
GuiHooks& gui_hooks();
void reset_gui_hooks();

QMessageBox::StandardButton show_message(QWidget* parent, const AppState& state, const cf::Message& m,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The answer of a question box as an action takes it (Cancel also for a closed box).
cf::Answer answer_of(QMessageBox::StandardButton button);

// An action's warnings shown in message boxes, its questions asked with `question_buttons`.
cf::Prompts prompts(QWidget* parent, const AppState& state,
                    QMessageBox::StandardButtons question_buttons = QMessageBox::Yes | QMessageBox::No);

// "Discard the changes?" asked; true when the user says Yes.
bool confirm_discard(QWidget* parent, const AppState& state);

// A refusal shown; true when the action was done.
bool show_outcome(QWidget* parent, const AppState& state, const cf::Outcome& outcome);

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
// A path Qt gives (always with '/') as the system writes it, for the core and its messages.
inline std::filesystem::path local_path(const QString& qt_path) {
  return cf::utf8_path(QDir::toNativeSeparators(qt_path).toStdString());
}
