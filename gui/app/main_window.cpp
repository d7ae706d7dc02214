#include "gui/app/main_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "core/actions/build_update.h"
#include "core/actions/configuration.h"
#include "core/base/text_ids.h"
#include "gui/app/about_dialog.h"
#include "gui/app/new_project_dialog.h"
#include "gui/app/open_conf_dialog.h"
#include "gui/app/options_dialog.h"
#include "gui/app/version_request.h"
#include "gui/channels/set_access_dialog.h"
#include "gui/comm/par_gen_dialog.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"
#include "gui/iodd/catalog_dialog.h"
#include "gui/live/live_data_window.h"
#include "gui/update/boot_dialog.h"

MainWindow::MainWindow(const std::filesystem::path& program_folder, QWidget* parent)
    : MainWindow(cf::AppPaths(program_folder), parent) {}

MainWindow::MainWindow(const cf::AppPaths& paths, QWidget* parent) : QWidget(parent), state_(paths) {
  build_widgets();
  // The dialogs apply their texts when created, so they follow the main window.
  new_project_ = new NewConfigurationDialog(state_, this);
  open_conf_ = new OpenConfigurationDialog(state_, this);
  par_gen_ = new CommunicationDialog(state_, this);
  catalog_ = new CatalogDialog(state_, this);
  set_access_ = new ChannelEditorDialog(state_, catalog_, this);
  boot_ = new UpdateDialog(state_, this);
  options_ = new OptionsDialog(
      state_, [this] { language_changed(); }, this);
  about_ = new AboutDialog(this);
  live_ = new LiveDataWindow(state_, this);
}

// The dialogs are children that read the texts and settings of state_: they go first,
// while state_ still lives (a dialog hidden on its way out asks its grids for headers).
MainWindow::~MainWindow() {
  for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) delete d;
}

QPushButton* MainWindow::step_button(const char* name, int left, int top, void (MainWindow::*step)()) {
  auto* b = new QPushButton(this);
  b->setObjectName(name);
  b->setGeometry(left, top, 170, 36);
  connect(b, &QPushButton::clicked, this, step);
  return b;
}

QLabel* MainWindow::grey_label(const char* name, int left, int top, bool bold) {
  auto* l = new QLabel(this);
  l->setObjectName(name);
  l->move(left, top);
  QFont f = l->font();
  f.setBold(bold);
  l->setFont(f);
  l->setStyleSheet("color: grey;");
  return l;
}

// Layout of this model's steps; the buttons of other models do not exist here.
constexpr int kCreateBinTop = 244;

void MainWindow::build_widgets() {
  setObjectName("TFDireduraveeFirmWare");
  setFixedSize(694, kCreateBinTop + 152);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  create_title_band();
  create_steps();
  start();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Product code and description, the update link and the three tool buttons.
void MainWindow::create_title_band() {
  title_label = grey_label("L_SW_Code", 16, 8, false);
  QFont big = title_label->font();
  big.setPointSize(big.pointSize() + 10);
  title_label->setFont(big);
  subtitle_label = grey_label("L_SW_Desc", 16, 42, true);
  update_link = new QLabel(this);
  update_link->setObjectName("LL_Update");
  update_link->setTextFormat(Qt::RichText);
  update_link->move(208, 19);
  update_link->hide();
  connect(update_link, &QLabel::linkActivated, this, [](const QString& link) { gui_hooks().open_url(QUrl(link)); });

  auto tool = [this](const char* name, int left, QStyle::StandardPixmap icon, auto slot) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setGeometry(left, 8, 50, 50);
    b->setIcon(style()->standardIcon(icon));
    b->setIconSize(QSize(32, 32));
    connect(b, &QToolButton::clicked, this, slot);
    return b;
  };
  info_button = tool("Btn_Info", 516, QStyle::SP_MessageBoxInformation, &MainWindow::show_info);
  options_button = tool("Btn_Opz", 574, QStyle::SP_FileDialogDetailedView, &MainWindow::show_options);
  close_button = tool("Btn_Close", 632, QStyle::SP_DialogCloseButton, &QWidget::close);
}

// The active-configuration box, the step labels and buttons, the maker link.
void MainWindow::create_steps() {
  begin_label = grey_label("L_Begin", 16, 84, true);
  auto* shape2 = new QFrame(this);
  shape2->setObjectName("Shape2");
  shape2->setFrameShape(QFrame::Box);
  shape2->setGeometry(80, 70, 348, 36);
  configuration_label = grey_label("L_Name_Conf", 87, 75, false);
  configuration_hint = grey_label("L_Name_Conf_L2", 87, 88, false);

  const int step_tops[4] = {128, 172, 216, 260};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "L_Step_" + std::to_string(i + 1);
    step_labels[i] = grey_label(name.c_str(), 16, i < 4 ? step_tops[i] : 0, true);
    if (i >= 4) step_labels[i]->hide();  // steps of other models
  }
  new_button = step_button("Btn_New", 80, 112, &MainWindow::create_new_configuration);
  open_button = step_button("Btn_Open", 258, 112, &MainWindow::open_project);
  communication_button = step_button("Btn_Prm_Gen", 80, 156, &MainWindow::show_communication);
  set_access_button = step_button("Btn_IOLink_Set_Access", 80, 200, &MainWindow::show_channel_editor);
  update_device_button = step_button("Btn_CreateBin", 80, kCreateBinTop, &MainWindow::update_device_clicked);
  live_data_button = step_button("Btn_Live_Data", 258, kCreateBinTop, &MainWindow::show_live_data);

  auto* link = new ClickableLabel(this);
  link->setObjectName("L_Korvex");
  link->move(565, 260);
  QFont bold = link->font();
  bold.setBold(true);
  link->setFont(bold);
  link->setStyleSheet("color: grey;");
  link->setCursor(Qt::PointingHandCursor);
  link->setText(QString::fromUtf8(cf::MakerWeb::display_name));
  connect(link, &ClickableLabel::clicked, this, &MainWindow::maker_link_clicked);
  site_label = link;

  auto* shape1 = new QFrame(this);
  shape1->setObjectName("Shape1");
  shape1->setFrameShape(QFrame::HLine);
  shape1->setGeometry(10, kCreateBinTop + 51, 674, 1);
}

// Folders, settings, timer, language and the remembered configuration.
void MainWindow::start() {
  state_.paths.ensure_folders();
  state_.project = {};
  state_.settings = cf::read_settings(state_.paths.settings_file());
  state_.saved_settings = state_.settings;
  timer_update_.setInterval(60000);
  connect(&timer_update_, &QTimer::timeout, this, &MainWindow::timer_fired);
  version_check_ = new VersionCheck(this);
  connect(version_check_, &VersionCheck::finished, this, &MainWindow::version_checked);
  restart_timer();
  setWindowTitle(QString::fromUtf8(cf::ProductIdentity::window_title));
  title_label->setText(QString::fromUtf8(cf::ProductIdentity::product_code));
  subtitle_label->setText(QString::fromUtf8(cf::ProductIdentity::description));
  cf::change_language(state_.paths, state_.texts, state_.settings.language);
  (void)cf::open_configuration(state_.paths, state_.settings.projectname, state_.project);  // remembered even when gone
  show_texts();
}

void MainWindow::restart_timer() {
  if (cf::timer_update_enabled(state_.settings))
    timer_update_.start();
  else
    timer_update_.stop();
}

// The first check a minute after the timer is enabled, then every two hours.
void MainWindow::timer_fired() {
  timer_update_.stop();
  version_check_->start();
}

void MainWindow::version_checked(bool newer) {
  if (newer) {
    update_link->setText(VersionCheck::update_link(state_.text(cf::ui::kNewVersionLink)));
    place_update_link();
    update_link->show();
  } else {
    update_link->hide();
  }
  timer_update_.setInterval(7200000);
  restart_timer();  // unless the options turned the check off meanwhile
}

void MainWindow::show_texts() {
  begin_label->setText(state_.text(cf::ui::kBegin));
  for (int i = 0; i < cf::ui::kStepLabels.count; ++i) step_labels[i]->setText(state_.text(cf::ui::kStepLabels[i]));
  info_button->setToolTip(state_.text(cf::ui::kInfoHint));
  options_button->setToolTip(state_.text(cf::ui::kOptionsHint));
  close_button->setToolTip(state_.text(cf::ui::kCloseHint));
  new_button->setText(state_.text(cf::ui::kNewConfigurationButton));
  open_button->setText(state_.text(cf::ui::kOpenConfigurationButton));
  update_device_button->setText(state_.text(cf::ui::kUpdateDeviceButton));
  communication_button->setText(state_.text(cf::ui::kSetCommunicationButton));
  set_access_button->setText(state_.text(cf::ui::kIOLinkSetAccessButton));
  new_button->setToolTip(state_.text(cf::ui::kNewConfigurationHint));
  open_button->setToolTip(state_.text(cf::ui::kOpenConfigurationHint));
  communication_button->setToolTip(state_.text(cf::ui::kSetCommunicationHint));
  set_access_button->setToolTip(state_.text(cf::ui::kIOLinkSetAccessHint));
  update_device_button->setToolTip(state_.text(cf::ui::kUpdateDeviceHint));
  live_data_button->setText(state_.text(cf::ui::kLiveDataButton));
  live_data_button->setToolTip(state_.text(cf::ui::kLiveDataHint));
  if (state_.project.active()) {
    configuration_label->setText(state_.text(cf::ui::kOpenedConfiguration));
    configuration_hint->setText(qs(state_.project.name));
  } else {
    configuration_label->setText(state_.text(cf::ui::kNoConfigurationLine1));
    configuration_hint->setText(state_.text(cf::ui::kNoConfigurationLine2));
  }
  if (update_link->isVisible()) update_link->setText(VersionCheck::update_link(state_.text(cf::ui::kNewVersionLink)));
  for (QLabel* l : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    l->adjustSize();  // its own, not the dialogs'
  place_update_link();
}

// The link ends just left of the tool buttons, however long it is in this language.
void MainWindow::place_update_link() {
  update_link->adjustSize();
  update_link->move(std::max(140, info_button->x() - 8 - update_link->width()), 19);
}

void MainWindow::language_changed() {
  show_texts();
  new_project_->show_texts();
  open_conf_->show_texts();
  par_gen_->show_texts();
  catalog_->show_texts();
  set_access_->show_texts();
  boot_->show_texts();
  options_->show_texts();
  live_->apply_texts();
}

void MainWindow::save_settings() {
  state_.settings.projectname = state_.project.name;
  // Another program (the command line) may have saved settings since: they stay.
  if (const auto failure =
          cf::save_changed_settings(state_.paths.settings_file(), state_.saved_settings, state_.settings))
    show_message(this, state_, *failure);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  save_settings();  // on every close, whichever way
  QWidget::closeEvent(event);
}

bool MainWindow::configuration_open() {
  if (state_.project.active()) return true;
  show_message(this, state_, cf::error_message(cf::ui::kProjectNotValid));
  return false;
}

void MainWindow::create_new_configuration() {
  if (new_project_->exec() == QDialog::Accepted) show_texts();
}

void MainWindow::open_project() {
  if (open_conf_->exec() != QDialog::Accepted) return;
  // None is active when it is gone; a name Windows could not use is said.
  const auto said = cf::open_configuration(state_.paths, open_conf_->configuration_name(), state_.project);
  show_texts();
  if (said && said->severity == cf::Severity::Warning) show_message(this, state_, *said);
}

void MainWindow::show_communication() {
  if (configuration_open()) par_gen_->run();
}

// Step 4: the images are built and written, then handed to the gateway from the update
// dialog. A refused build or a file that cannot be written is reported, and nothing is
// handed on.
void MainWindow::update_device_clicked() {
  if (!configuration_open()) return;
  // Said before the images are built: the network values they will carry.
  if (const auto notice = cf::unsaved_communication(state_.project.folder)) show_message(this, state_, *notice);
  const cf::BuildResult built = cf::build_configuration(state_.paths, state_.project.folder, cf::kEditorLockWait);
  if (built.refusal) {
    show_message(this, state_, *built.refusal);
    return;
  }
  boot_->run();
}

void MainWindow::show_channel_editor() {
  if (configuration_open()) set_access_->run();
}

void MainWindow::show_info() { about_->exec(); }

// Not modal: the engineer keeps it open beside the other steps.
void MainWindow::show_live_data() {
  if (configuration_open()) live_->open_for_configuration();
}

// After OK the timer follows the two internet flags and the settings are saved.
void MainWindow::show_options() {
  if (options_->run() != QDialog::Accepted) return;
  restart_timer();
  save_settings();
}

void MainWindow::maker_link_clicked() { gui_hooks().open_url(QUrl(QString::fromStdString(cf::MakerWeb::home_page()))); }
