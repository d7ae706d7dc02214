/*
 * Lists the existing configurations and remembers the name of the chosen one, without opening it:
 * the caller reads configuration_name() after the dialog is accepted. Each showing reads the list
 * afresh and preselects a row. List rows and names_ share the same index, so the list must not be
 * sorted or filtered on its own.
 */
#include "gui/app/open_conf_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/app/configurations.h"
#include "core/base/text_ids.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"

OpenConfigurationDialog::OpenConfigurationDialog(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFOpenConf");
  resize(377, 351);
  QVBoxLayout* layout = make_dialog_frame(this, &title_label, &subtitle_label);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 0);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  list_ = new QListWidget(this);
  list_->setObjectName("ListBox1");
  body->addWidget(Label1);
  body->addWidget(list_, 1);
  layout->addLayout(body, 1);
  add_button_band(this, layout, &ok_button, &cancel_button);

  // The current row is the choice, by mouse or by the arrow keys; a double click opens it.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing the list can report row -1, which is ignored here; the old choice is reset in
    // showEvent().
    if (row >= 0 && row < static_cast<int>(names_.size())) name_conf_ = names_[static_cast<std::size_t>(row)];
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  show_texts();
}

void OpenConfigurationDialog::show_texts() {
  setWindowTitle(state_.text(cf::ui::kOpenConfTitle));
  subtitle_label->setText(state_.text(cf::ui::kOpenConfDescription));
  Label1->setText(state_.text(cf::ui::kOpenConfListCaption));
  ok_button->setText(state_.text(cf::ui::kOpenConfOk));
  cancel_button->setText(state_.text(cf::ui::kOpenConfCancel));
  list_->setToolTip(state_.text(cf::ui::kOpenConfListHint));
  ok_button->setToolTip(state_.text(cf::ui::kOpenConfOkHint));
  cancel_button->setToolTip(state_.text(cf::ui::kOpenConfCancelHint));
}

void OpenConfigurationDialog::load_existing_configuration() { names_ = cf::list_configurations(state_.paths); }

void OpenConfigurationDialog::showEvent(QShowEvent* event) {
  load_existing_configuration();
  list_->clear();
  for (const std::string& n : names_) list_->addItem(qs(n));
  // Reset after the list is refilled, so with no configurations the chosen name is empty and not
  // one from an earlier showing.
  name_conf_.clear();
  const std::string current = state_.project.active() ? state_.project.name : std::string();
  // The active configuration is preselected, else the first: with names A and B and B active the
  // row is 1, with none active it is 0, and with an empty list it stays negative and nothing is
  // selected.
  int row = cf::search_configuration(names_, current);
  if (row < 0 && !names_.empty()) row = 0;
  if (row >= 0) {
    list_->setCurrentRow(row);
    // Set here as well, so the choice does not depend on the list emitting a row change.
    name_conf_ = names_[static_cast<std::size_t>(row)];
  }
  QDialog::showEvent(event);
}
