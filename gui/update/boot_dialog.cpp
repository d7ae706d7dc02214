/*
 * Lets the user send the open configuration to a gateway and waits for the outcome. run() fills
 * the boxes from the remembered choices and opens the dialog modally; the click handler gathers a
 * job, wraps the outside services so that waiting keeps the window painted, and hands both to
 * cf::update_configuration, which calls back into the dialog for questions and progress. busy_
 * ties these together: while it is set, the inputs are disabled and a second click, Cancel, Escape
 * and the close button do nothing.
 */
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
  QVBoxLayout* layout = make_dialog_frame(this, &title_label, &subtitle_label);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The braces evaluate left to right, so the panels are built in the order they are stacked. The
  // members they fill, such as update_button, stay null until this line has run.
  panels_ = {address_panel(), options_panel(), button_panel()};
  for (QWidget* p : panels_) layout->addWidget(p);
  // Fixed at 69 + 49 + 72 + 40 = 230 pixels high; a panel whose height changes has to change its
  // constant too, or the sum no longer fits.
  setFixedSize(449, 69 + kAddressHeight + kOptionsHeight + kButtonsHeight);
  // Comes last because it writes to labels, boxes and buttons that the frame and the three panels
  // have just created.
  show_texts();
}

QWidget* UpdateDialog::address_panel() {
  auto* panel = new QWidget(this);
  panel->setFixedHeight(kAddressHeight);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(4);
  ip_address_label = new QLabel(panel);
  ip_address_label->setObjectName("L_IP_Address");
  row->addWidget(ip_address_label);
  row->addStretch();
  for (std::size_t i = 0; i < ip_octets.size(); ++i) {
    if (i > 0) row->addWidget(new QLabel(".", panel));
    ip_octets[i] = new QLineEdit("0", panel);
    ip_octets[i]->setObjectName(QString("E_IP%1").arg(i + 1));
    ip_octets[i]->setFixedWidth(44);
    ip_octets[i]->setAlignment(Qt::AlignCenter);
    make_octet_edit(ip_octets[i]);
    // Sends the box's key presses through eventFilter first, which is where a typed dot becomes a
    // move to the next box.
    ip_octets[i]->installEventFilter(this);
    row->addWidget(ip_octets[i]);
  }
  return panel;
}

QWidget* UpdateDialog::options_panel() {
  auto* panel = new QWidget(this);
  panel->setFixedHeight(kOptionsHeight);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 2, 16, 2);
  column->setSpacing(2);
  update_option_label = new QLabel(panel);
  update_option_label->setObjectName("L_Update_Option");
  column->addWidget(update_option_label);
  auto* row = new QHBoxLayout;
  update_options = new QComboBox(panel);
  update_options->setObjectName("CB_Update_Options");
  update_options->setMinimumWidth(200);
  // The box is still empty here. Filling it in show_texts fires this signal, and show_option then
  // writes to update_button, so the button panel has to exist before the first fill.
  connect(update_options, &QComboBox::currentIndexChanged, this, [this] { show_option(); });
  read_back_box = new QCheckBox(panel);
  read_back_box->setObjectName("CB_Update_Option_Read_Back");
  row->addWidget(update_options);
  row->addSpacing(16);
  row->addWidget(read_back_box);
  row->addStretch();
  column->addLayout(row);
  // What the dialog is waiting for; the panels above are blocked meanwhile.
  status_label = new QLabel(this);
  status_label->setObjectName("L_Status");
  QFont bold = status_label->font();
  bold.setBold(true);
  status_label->setFont(bold);
  status_label->setStyleSheet("color: #1a4f8b;");
  column->addWidget(status_label);
  return panel;
}

QWidget* UpdateDialog::button_panel() {
  auto* panel = new QWidget(this);
  panel->setFixedHeight(kButtonsHeight);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(16, 0, 12, 4);
  row->addStretch();
  update_button = new QPushButton(panel);
  update_button->setObjectName("Btn_Update");
  // A push button in a dialog is an auto-default one unless told otherwise, and Enter in an
  // address box would then press it. Turned off here and for Cancel, Enter starts no update.
  update_button->setAutoDefault(false);
  cancel_button = new QPushButton(panel);
  cancel_button->setObjectName("Btn_Cancel");
  cancel_button->setAutoDefault(false);
  row->addWidget(update_button);
  row->addWidget(cancel_button);
  connect(update_button, &QPushButton::clicked, this, &UpdateDialog::update_clicked);
  connect(cancel_button, &QPushButton::clicked, this, &UpdateDialog::reject);
  return panel;
}

void UpdateDialog::show_texts() {
  setWindowTitle(state_.text(ui::kUpdateCaption));
  subtitle_label->setText(state_.text(ui::kUpdateDescription));
  ip_address_label->setText(state_.text(ui::kUpdateIpAddress));
  for (int i = 0; i < ui::kUpdateIpHints.count; ++i)
    ip_octets[static_cast<std::size_t>(i)]->setToolTip(state_.text(ui::kUpdateIpHints[i]));
  update_option_label->setText(state_.text(ui::kUpdateOptionsLabel));
  // Refilling drops the choice made before and ends on the first option, so whoever calls this has
  // to put the remembered option back afterwards, as prepare does.
  update_options->clear();
  for (int i = 0; i < ui::kUpdateOptions.count; ++i) update_options->addItem(state_.text(ui::kUpdateOptions[i]));
  update_options->setCurrentIndex(0);
  update_options->setToolTip(state_.text(ui::kUpdateOptionsHint));
  read_back_box->setText(state_.text(ui::kUpdateReadBack));
  read_back_box->setToolTip(state_.text(ui::kUpdateReadBackHint));
  cancel_button->setText(state_.text(ui::kUpdateCancel));
  cancel_button->setToolTip(state_.text(ui::kUpdateCancelHint));
  show_option();
  update_button->setToolTip(state_.text(ui::kUpdateExecuteHint));
}

// The button says what it sends: the option chosen.
void UpdateDialog::show_option() {
  update_button->setText(
      qs(cf::format_text(state_.texts.get(ui::kUpdateExecuteOption), {update_options->currentText().toStdString()})));
}

// Sets the dialog up for one showing. The texts come first because they reset the option list; the
// remembered option is chosen after that. When the offered address cannot be split into parts, the
// boxes keep what they held, which is "0" in each on the first showing.
void UpdateDialog::prepare() {
  show_texts();
  title_label->setText(QString::fromUtf8(cf::ProductIdentity::product_code));
  status_label->clear();
  // This configuration's gateway: the address it was last updated at, or its own.
  if (const auto parts = cf::split_ip(cf::offered_update_address(state_.paths, state_.project.folder)))
    for (std::size_t i = 0; i < ip_octets.size(); ++i) ip_octets[i]->setText(qs((*parts)[i]));
  update_options->setCurrentIndex(static_cast<int>(memory_.option));
  read_back_box->setChecked(memory_.read_back);
  ip_octets[0]->setFocus();
}

int UpdateDialog::run() {
  prepare();
  return exec();
}

// "." is never typed into an address box; in the first three it moves on to the next.
bool UpdateDialog::eventFilter(QObject* watched, QEvent* event) {
  // Compares the text the key produces, not its key code, so whichever key types a dot counts.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == ".") {
    for (std::size_t i = 0; i + 1 < ip_octets.size(); ++i)
      if (watched == ip_octets[i]) ip_octets[i + 1]->setFocus(Qt::TabFocusReason);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Enables or disables every widget inside the panels but the status label. That label was created
// as a child of the dialog, yet adding it to the options layout made it a child of that panel, so
// findChildren returns it too and it has to be left out by hand to stay readable.
void UpdateDialog::set_busy(bool busy, const QString& status) {
  busy_ = busy;
  for (QWidget* p : panels_)
    for (QWidget* w : p->findChildren<QWidget*>())
      if (w != status_label) w->setEnabled(!busy);
  status_label->setText(status);
}

// Runs one update from click to result. The order matters: the job is read from the boxes, the
// services are wrapped, the inputs are blocked, the update runs, and the inputs are released
// before any result message is shown.
void UpdateDialog::update_clicked() {
  if (busy_) return;
  cf::UpdateJob job;
  for (std::size_t i = 0; i < ip_octets.size(); ++i) job.ip[i] = ip_octets[i]->text().toStdString();
  static_assert(std::size(cf::kUpdateOptionNames) == ui::kUpdateOptions.count, "one text a choice");
  // The option is found by its position in the list, which is why the names and the texts must
  // match in number and order. With nothing selected the index is -1, and max turns that into 0,
  // the first option.
  job.option = cf::kUpdateOptionNames[static_cast<std::size_t>(std::max(0, update_options->currentIndex()))].value;
  job.read_back = read_back_box->isChecked();

  // The echo and the updater are waited for with the window painted and its input blocked.
  const cf::UpdateServices& outside = gui_hooks().update;
  // A copy, so that the wrappers below can call the originals through outside; calling through
  // services would make each wrapper call itself. The wrappers hold this method's locals by
  // reference, so the copy must not be used after the method ends.
  cf::UpdateServices services = outside;
  services.echo = [&](const std::string& host, const std::string& payload, std::uint16_t sequence,
                      std::chrono::milliseconds timeout) {
    return wait_responsive([&] { return outside.echo(host, payload, sequence, timeout); });
  };
  services.ask = [&](const cf::Message& m) {
    const QString waiting = status_label->text();
    status_label->clear();  // nothing is sent while the question waits
    const bool yes = show_message(this, state_, m, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    status_label->setText(waiting);
    return yes;
  };
  services.start = [&](const std::filesystem::path& program, const std::filesystem::path& folder,
                       const cf::ProgramStarted& started) {
    status_label->setText(state_.text(ui::kUpdaterRunning));
    return wait_responsive([&] { return outside.start(program, folder, started); });
  };
  // The address as it is sent: " 1" or "001" as typed is 1.
  const std::string address = cf::ip_host(job.ip).value_or(cf::joined_ip(job.ip));
  set_busy(true, qs(cf::format_text(state_.texts.get(ui::kWaitingForDevice), {address})));
  // The same action as the command line's: the images built again and the lock held
  // until the updater ends, so nothing exchanges bin/ while it reads it.
  const cf::UpdateResult r = cf::update_configuration(state_.paths, state_.project.folder, job, state_.settings,
                                                      memory_, services, cf::kEditorLockWait);
  // Done means that the build was not refused, the run left no message and the updater is not
  // still working. In the other cases the status line is cleared, so it cannot claim success.
  const bool done = !r.build.refusal && !r.run.message && !r.still_running;
  set_busy(false, done ? qs(cf::format_text(state_.texts.get(ui::kUpdateDone), {address})) : QString());
  // The configuration alone, when the user chose it over missing firmware: shown as sent.
  if (r.run.job_written) update_options->setCurrentIndex(static_cast<int>(memory_.option));
  // A refusal that comes from the user's own "no" is not shown again as an error.
  if (r.build.refusal && !r.declined) show_message(this, state_, *r.build.refusal);
  if (r.run.message) show_message(this, state_, *r.run.message);
  // Past the wait the window is the user's again; the locks stay with the updater until
  // it ends, so nothing builds into bin/ or writes the job while it works.
  if (r.still_running)
    std::thread([watch = r.still_running] {
      // Waits again after each timeout until the updater ends. The thread is detached and holds
      // only its own copy of watch, nothing of the dialog, so the dialog may be closed or
      // destroyed meanwhile.
      while (watch->wait(cf::kProgramWaitLimit).result == cf::StartResult::TimedOut) {
      }
    }).detach();
}

// Cancel is connected here and Escape reaches it too, so this one test keeps both from closing the
// dialog during an update.
void UpdateDialog::reject() {
  if (!busy_) QDialog::reject();
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
  if (busy_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}
