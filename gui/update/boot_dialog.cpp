#include "gui/update/boot_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <thread>

#include "core/actions/build_update.h"
#include "core/base/text_ids.h"
#include "gui/common/hooks.h"
#include "gui/common/wait_responsive.h"
#include "gui/common/widgets.h"

namespace ui = cf::ui;

// Client height: title band 69, address 49, options 72, buttons 40.
constexpr int kAddressHeight = 49;
constexpr int kOptionsHeight = 72;
constexpr int kButtonsHeight = 40;

UpdateDialog::UpdateDialog(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFBoot");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  QVBoxLayout* layout = make_dialog_frame(this, &L_SW_Code, &L_SW_Desc);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  panels_ = {address_panel(), options_panel(), button_panel()};
  for (QWidget* p : panels_) layout->addWidget(p);
  setFixedSize(449, 69 + kAddressHeight + kOptionsHeight + kButtonsHeight);
  show_texts();
}

QWidget* UpdateDialog::address_panel() {
  auto* panel = new QWidget(this);
  panel->setFixedHeight(kAddressHeight);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(4);
  L_IP_Address = new QLabel(panel);
  L_IP_Address->setObjectName("L_IP_Address");
  row->addWidget(L_IP_Address);
  row->addStretch();
  for (std::size_t i = 0; i < E_IP.size(); ++i) {
    if (i > 0) row->addWidget(new QLabel(".", panel));
    E_IP[i] = new QLineEdit("0", panel);
    E_IP[i]->setObjectName(QString("E_IP%1").arg(i + 1));
    E_IP[i]->setFixedWidth(44);
    E_IP[i]->setAlignment(Qt::AlignCenter);
    make_octet_edit(E_IP[i]);
    E_IP[i]->installEventFilter(this);
    row->addWidget(E_IP[i]);
  }
  return panel;
}

QWidget* UpdateDialog::options_panel() {
  auto* panel = new QWidget(this);
  panel->setFixedHeight(kOptionsHeight);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 2, 16, 2);
  column->setSpacing(2);
  L_Update_Option = new QLabel(panel);
  L_Update_Option->setObjectName("L_Update_Option");
  column->addWidget(L_Update_Option);
  auto* row = new QHBoxLayout;
  CB_Update_Options = new QComboBox(panel);
  CB_Update_Options->setObjectName("CB_Update_Options");
  CB_Update_Options->setMinimumWidth(200);
  connect(CB_Update_Options, &QComboBox::currentIndexChanged, this, [this] { show_option(); });
  CB_Update_Option_Read_Back = new QCheckBox(panel);
  CB_Update_Option_Read_Back->setObjectName("CB_Update_Option_Read_Back");
  row->addWidget(CB_Update_Options);
  row->addSpacing(16);
  row->addWidget(CB_Update_Option_Read_Back);
  row->addStretch();
  column->addLayout(row);
  // What the dialog is waiting for; the panels above are blocked meanwhile.
  L_Status = new QLabel(this);
  L_Status->setObjectName("L_Status");
  QFont bold = L_Status->font();
  bold.setBold(true);
  L_Status->setFont(bold);
  L_Status->setStyleSheet("color: #1a4f8b;");
  column->addWidget(L_Status);
  return panel;
}

QWidget* UpdateDialog::button_panel() {
  auto* panel = new QWidget(this);
  panel->setFixedHeight(kButtonsHeight);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(16, 0, 12, 4);
  row->addStretch();
  Btn_Update = new QPushButton(panel);
  Btn_Update->setObjectName("Btn_Update");
  Btn_Update->setAutoDefault(false);
  Btn_Cancel = new QPushButton(panel);
  Btn_Cancel->setObjectName("Btn_Cancel");
  Btn_Cancel->setAutoDefault(false);
  row->addWidget(Btn_Update);
  row->addWidget(Btn_Cancel);
  connect(Btn_Update, &QPushButton::clicked, this, &UpdateDialog::update_clicked);
  connect(Btn_Cancel, &QPushButton::clicked, this, &UpdateDialog::reject);
  return panel;
}

void UpdateDialog::show_texts() {
  setWindowTitle(state_.text(ui::kUpdateCaption));
  L_SW_Desc->setText(state_.text(ui::kUpdateDescription));
  L_IP_Address->setText(state_.text(ui::kUpdateIpAddress));
  for (int i = 0; i < ui::kUpdateIpHints.count; ++i)
    E_IP[static_cast<std::size_t>(i)]->setToolTip(state_.text(ui::kUpdateIpHints[i]));
  L_Update_Option->setText(state_.text(ui::kUpdateOptionsLabel));
  CB_Update_Options->clear();
  for (int i = 0; i < ui::kUpdateOptions.count; ++i) CB_Update_Options->addItem(state_.text(ui::kUpdateOptions[i]));
  CB_Update_Options->setCurrentIndex(0);
  CB_Update_Options->setToolTip(state_.text(ui::kUpdateOptionsHint));
  CB_Update_Option_Read_Back->setText(state_.text(ui::kUpdateReadBack));
  CB_Update_Option_Read_Back->setToolTip(state_.text(ui::kUpdateReadBackHint));
  Btn_Cancel->setText(state_.text(ui::kUpdateCancel));
  Btn_Cancel->setToolTip(state_.text(ui::kUpdateCancelHint));
  show_option();
  Btn_Update->setToolTip(state_.text(ui::kUpdateExecuteHint));
}

// The button says what it sends: the option chosen.
void UpdateDialog::show_option() {
  Btn_Update->setText(qs(
      cf::format_text(state_.texts.get(ui::kUpdateExecuteOption), {CB_Update_Options->currentText().toStdString()})));
}

void UpdateDialog::FormShow() {
  show_texts();
  L_SW_Code->setText(QString::fromUtf8(cf::ProductIdentity::product_code));
  L_Status->clear();
  // This configuration's gateway: the address it was last updated at, or its own.
  if (const auto parts = cf::split_ip(cf::offered_update_address(state_.paths, state_.project.folder)))
    for (std::size_t i = 0; i < E_IP.size(); ++i) E_IP[i]->setText(qs((*parts)[i]));
  CB_Update_Options->setCurrentIndex(static_cast<int>(memory_.option));
  CB_Update_Option_Read_Back->setChecked(memory_.read_back);
  E_IP[0]->setFocus();
}

int UpdateDialog::Open() {
  FormShow();
  return exec();
}

// "." is never typed into an address box; in the first three it moves on to the next.
bool UpdateDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == ".") {
    for (std::size_t i = 0; i + 1 < E_IP.size(); ++i)
      if (watched == E_IP[i]) E_IP[i + 1]->setFocus(Qt::TabFocusReason);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void UpdateDialog::set_busy(bool busy, const QString& status) {
  busy_ = busy;
  for (QWidget* p : panels_)
    for (QWidget* w : p->findChildren<QWidget*>())
      if (w != L_Status) w->setEnabled(!busy);
  L_Status->setText(status);
}

void UpdateDialog::update_clicked() {
  if (busy_) return;
  cf::UpdateJob job;
  for (std::size_t i = 0; i < E_IP.size(); ++i) job.ip[i] = E_IP[i]->text().toStdString();
  static_assert(std::size(cf::kUpdateOptionNames) == ui::kUpdateOptions.count, "one text a choice");
  job.option = cf::kUpdateOptionNames[static_cast<std::size_t>(std::max(0, CB_Update_Options->currentIndex()))].value;
  job.read_back = CB_Update_Option_Read_Back->isChecked();

  // The echo and the updater are waited for with the window painted and its input blocked.
  const cf::UpdateServices& outside = gui_hooks().update;
  cf::UpdateServices services = outside;
  services.echo = [&](const std::string& host, const std::string& payload, std::uint16_t sequence,
                      std::chrono::milliseconds timeout) {
    return wait_responsive([&] { return outside.echo(host, payload, sequence, timeout); });
  };
  services.ask = [&](const cf::Message& m) {
    const QString waiting = L_Status->text();
    L_Status->clear();  // nothing is sent while the question waits
    const bool yes = show_message(this, state_, m, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    L_Status->setText(waiting);
    return yes;
  };
  services.start = [&](const std::filesystem::path& program, const std::filesystem::path& folder,
                       const cf::ProgramStarted& started) {
    L_Status->setText(state_.text(ui::kUpdaterRunning));
    return wait_responsive([&] { return outside.start(program, folder, started); });
  };
  // The address as it is sent: " 1" or "001" as typed is 1.
  const std::string address = cf::ip_host(job.ip).value_or(cf::joined_ip(job.ip));
  set_busy(true, qs(cf::format_text(state_.texts.get(ui::kWaitingForDevice), {address})));
  // The same action as the command line's: the images built again and the lock held
  // until the updater ends, so nothing exchanges bin/ while it reads it.
  const cf::UpdateResult r = cf::update_configuration(state_.paths, state_.project.folder, job, state_.settings,
                                                      memory_, services, cf::kEditorLockWait);
  const bool done = !r.build.refusal && !r.run.message && !r.still_running;
  set_busy(false, done ? qs(cf::format_text(state_.texts.get(ui::kUpdateDone), {address})) : QString());
  // The configuration alone, when the user chose it over missing firmware: shown as sent.
  if (r.run.job_written) CB_Update_Options->setCurrentIndex(static_cast<int>(memory_.option));
  if (r.build.refusal && !r.declined) show_message(this, state_, *r.build.refusal);
  if (r.run.message) show_message(this, state_, *r.run.message);
  // Past the wait the window is the user's again; the locks stay with the updater until
  // it ends, so nothing builds into bin/ or writes the job while it works.
  if (r.still_running)
    std::thread([watch = r.still_running] {
      while (watch->wait(cf::kProgramWaitLimit).result == cf::StartResult::TimedOut) {
      }
    }).detach();
}

void UpdateDialog::reject() {
  if (!busy_) QDialog::reject();
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
  if (busy_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}
