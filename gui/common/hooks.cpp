#include "gui/common/hooks.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>

#include "core/base/text_ids.h"

QString AppState::text(int index) const { return QString::fromStdString(texts.get(index)); }

namespace {

QMessageBox::StandardButton default_message(QWidget* parent, const QString& text, cf::Severity severity,
                                            QMessageBox::StandardButtons buttons) {
  const QString title = QString::fromUtf8(cf::ProductIdentity::product_code);
  const QMessageBox::Icon icon = severity == cf::Severity::Error     ? QMessageBox::Critical
                                 : severity == cf::Severity::Warning ? QMessageBox::Warning
                                                                     : QMessageBox::Question;
  QMessageBox box(icon, title, text, buttons, parent);
  // Every question's Yes loses work, replaces a file or sends a value to a gateway: Enter
  // and Esc give the safe answer, No (Cancel where there is no No).
  if (severity == cf::Severity::Question) {
    const QMessageBox::StandardButton safe = (buttons & QMessageBox::No)       ? QMessageBox::No
                                             : (buttons & QMessageBox::Cancel) ? QMessageBox::Cancel
                                                                               : QMessageBox::NoButton;
    if (safe != QMessageBox::NoButton) {
      box.setDefaultButton(safe);
      box.setEscapeButton(safe);
    }
  }
  // Qt's own captions would stay English: the buttons speak the language of the texts.
  for (const auto& [button, caption] : gui_hooks().button_texts)
    if (QAbstractButton* b = box.button(button)) b->setText(caption);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

GuiHooks make_default() {
  GuiHooks h;
  h.message = default_message;
  h.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  h.open_file = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
  };
  h.save_file = [](QWidget* parent, const QString& title, const QString& start, const QStringList& filters,
                   QString* chosen) {
    // Qt expects the filters in one text, separated by two semicolons.
    return QFileDialog::getSaveFileName(parent, title, start, filters.join(";;"), chosen);
  };
  h.version_url = QUrl(QString::fromStdString(cf::MakerWeb::version_service()));
  return h;
}

}  // namespace

GuiHooks& gui_hooks() {
  // Made on the first call and shared from then on; the reference lets callers replace single
  // hooks.
  static GuiHooks hooks = make_default();
  return hooks;
}

// Assigns into the same object, so references already taken stay valid. The button captions are
// dropped too, until the next show_message.
void reset_gui_hooks() { gui_hooks() = make_default(); }

QMessageBox::StandardButton show_message(QWidget* parent, const AppState& state, const cf::Message& m,
                                         QMessageBox::StandardButtons buttons) {
  // Filled again for each message, so a change of language shows at once.
  gui_hooks().button_texts = {{QMessageBox::Yes, state.text(cf::ui::kButtonYes)},
                              {QMessageBox::No, state.text(cf::ui::kButtonNo)},
                              {QMessageBox::Cancel, state.text(cf::ui::kButtonCancel)},
                              {QMessageBox::Ok, state.text(cf::ui::kButtonOk)}};
  return gui_hooks().message(parent, QString::fromStdString(state.texts.render(m)), m.severity, buttons);
}

// Every button except Yes and No counts as Cancel, Ok included.
cf::Answer answer_of(QMessageBox::StandardButton button) {
  return button == QMessageBox::Yes ? cf::Answer::Yes : button == QMessageBox::No ? cf::Answer::No : cf::Answer::Cancel;
}

// The functions keep the parent pointer and a reference to the state, so both must outlive the
// returned prompts.
cf::Prompts prompts(QWidget* parent, const AppState& state, QMessageBox::StandardButtons question_buttons) {
  return {[parent, &state](const cf::Message& m) { show_message(parent, state, m); },
          [parent, &state, question_buttons](const cf::Message& m) {
            return answer_of(show_message(parent, state, m, question_buttons));
          }};
}

bool confirm_discard(QWidget* parent, const AppState& state) {
  const cf::Message question{cf::ui::kDiscardChanges, {}, cf::Severity::Question};
  return show_message(parent, state, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool show_outcome(QWidget* parent, const AppState& state, const cf::Outcome& outcome) {
  if (outcome.reason) show_message(parent, state, *outcome.reason);
  // The result is the outcome's own, whether or not a message was shown.
  return static_cast<bool>(outcome);
}
