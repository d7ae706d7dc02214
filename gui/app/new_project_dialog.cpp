/*
 * Asks for a name and has the core create a configuration under it, which becomes the project in
 * the shared state. OK and the Enter key in the name field both lead to accept_clicked(), and the
 * dialog ends as accepted only when the creation was not refused. The caller then needs only the
 * dialog's result to know that state_.project has changed.
 */
#include "gui/app/new_project_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/actions/configuration.h"
#include "core/base/text_ids.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"

NewConfigurationDialog::NewConfigurationDialog(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFNew_Project");
  setFixedSize(331, 162);
  QVBoxLayout* layout = make_dialog_frame(this, &title_label, &subtitle_label);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 0);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  e_new_proj_ = new QLineEdit(this);
  e_new_proj_->setObjectName("E_New_Proj");
  body->addWidget(Label1);
  body->addWidget(e_new_proj_);
  layout->addLayout(body);
  add_button_band(this, layout, &ok_button, &cancel_button);

  connect(ok_button, &QPushButton::clicked, this, &NewConfigurationDialog::accept_clicked);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  connect(e_new_proj_, &QLineEdit::returnPressed, this, &NewConfigurationDialog::accept_clicked);
  show_texts();
}

void NewConfigurationDialog::show_texts() {
  setWindowTitle(state_.text(cf::ui::kNewProjectTitle));
  subtitle_label->setText(state_.text(cf::ui::kNewProjectDescription));
  Label1->setText(state_.text(cf::ui::kNewProjectNameCaption));
  ok_button->setText(state_.text(cf::ui::kNewProjectOk));
  cancel_button->setText(state_.text(cf::ui::kNewProjectCancel));
  e_new_proj_->setToolTip(state_.text(cf::ui::kNewProjectNameHint));
  ok_button->setToolTip(state_.text(cf::ui::kNewProjectOkHint));
  cancel_button->setToolTip(state_.text(cf::ui::kNewProjectCancelHint));
}

// The same dialog object is used again each time, so the name typed last time is cleared before it
// appears.
void NewConfigurationDialog::showEvent(QShowEvent* event) {
  e_new_proj_->clear();
  e_new_proj_->setFocus();
  QDialog::showEvent(event);
}

// A returned value is a refusal: it is shown and the dialog stays open with the typed name still
// there to correct. An empty result means success.
void NewConfigurationDialog::accept_clicked() {
  const std::string name = e_new_proj_->text().toStdString();
  if (const auto refusal = cf::new_configuration(state_.paths, name, state_.project)) {
    show_message(this, state_, *refusal);
    return;
  }
  accept();
}
