#include "gui/common/hooks.h"

#include <QDesktopServices>
#include <QFileDialog>

#include "core/lang/text_ids.h"

QString AppState::text(int index) const { return QString::fromStdString(texts.get(index)); }

namespace {

QMessageBox::StandardButton default_message(QWidget* parent, const QString& text, cf::Severity severity,
                                            QMessageBox::StandardButtons buttons) {
  const QString title = QString::fromUtf8(cf::ProductIdentity::product_code);
  switch (severity) {
    case cf::Severity::Error:
      return QMessageBox::critical(parent, title, text, buttons);
    case cf::Severity::Warning:
      return QMessageBox::warning(parent, title, text, buttons);
    case cf::Severity::Question:
      return QMessageBox::question(parent, title, text, buttons);
  }
  return QMessageBox::NoButton;
}

GuiHooks make_default() {
  GuiHooks h;
  h.message = default_message;
  h.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  h.open_file = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
  };
  h.save_file = [](QWidget* parent, const QString& title, const QStringList& filters, QString* chosen) {
    return QFileDialog::getSaveFileName(parent, title, QString(), filters.join(";;"), chosen);
  };
  h.version_url = QUrl(QString::fromStdString(cf::MakerWeb::version_service()));
  return h;
}

}  // namespace

GuiHooks& gui_hooks() {
  static GuiHooks hooks = make_default();
  return hooks;
}

void reset_gui_hooks() { gui_hooks() = make_default(); }

QMessageBox::StandardButton show_message(QWidget* parent, const AppState& state, const cf::Message& m,
                                         QMessageBox::StandardButtons buttons) {
  return gui_hooks().message(parent, QString::fromStdString(state.texts.render(m)), m.severity, buttons);
}

cf::Answer answer_of(QMessageBox::StandardButton button) {
  return button == QMessageBox::Yes ? cf::Answer::Yes : button == QMessageBox::No ? cf::Answer::No : cf::Answer::Cancel;
}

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
  return static_cast<bool>(outcome);
}
