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
  FormCreate();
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

QPushButton* MainWindow::step_button(const char* name, int left, int top) {
  auto* b = new QPushButton(this);
  b->setObjectName(name);
  b->setGeometry(left, top, 170, 36);
  connect(b, &QPushButton::clicked, this, &MainWindow::button_clicked);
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

void MainWindow::FormCreate() {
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
  L_SW_Code = grey_label("L_SW_Code", 16, 8, false);
  QFont big = L_SW_Code->font();
  big.setPointSize(big.pointSize() + 10);
  L_SW_Code->setFont(big);
  L_SW_Desc = grey_label("L_SW_Desc", 16, 42, true);
  LL_Update = new QLabel(this);
  LL_Update->setObjectName("LL_Update");
  LL_Update->setTextFormat(Qt::RichText);
  LL_Update->move(208, 19);
  LL_Update->hide();
  connect(LL_Update, &QLabel::linkActivated, this, [](const QString& link) { gui_hooks().open_url(QUrl(link)); });

  auto tool = [this](const char* name, int left, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setGeometry(left, 8, 50, 50);
    b->setIcon(style()->standardIcon(icon));
    b->setIconSize(QSize(32, 32));
    connect(b, &QToolButton::clicked, this, &MainWindow::button_clicked);
    return b;
  };
  Btn_Info = tool("Btn_Info", 516, QStyle::SP_MessageBoxInformation);
  Btn_Opz = tool("Btn_Opz", 574, QStyle::SP_FileDialogDetailedView);
  Btn_Close = tool("Btn_Close", 632, QStyle::SP_DialogCloseButton);
}

// The active-configuration box, the step labels and buttons, the maker link.
void MainWindow::create_steps() {
  L_Begin = grey_label("L_Begin", 16, 84, true);
  auto* shape2 = new QFrame(this);
  shape2->setObjectName("Shape2");
  shape2->setFrameShape(QFrame::Box);
  shape2->setGeometry(80, 70, 348, 36);
  L_Name_Conf = grey_label("L_Name_Conf", 87, 75, false);
  L_Name_Conf_L2 = grey_label("L_Name_Conf_L2", 87, 88, false);

  const int step_tops[4] = {128, 172, 216, 260};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "L_Step_" + std::to_string(i + 1);
    L_Step[i] = grey_label(name.c_str(), 16, i < 4 ? step_tops[i] : 0, true);
    if (i >= 4) L_Step[i]->hide();  // steps of other models
  }
  Btn_New = step_button("Btn_New", 80, 112);
  Btn_Open = step_button("Btn_Open", 258, 112);
  Btn_Prm_Gen = step_button("Btn_Prm_Gen", 80, 156);
  Btn_IOLink_Set_Access = step_button("Btn_IOLink_Set_Access", 80, 200);
  Btn_CreateBin = step_button("Btn_CreateBin", 80, kCreateBinTop);
  live_data_button = step_button("Btn_Live_Data", 258, kCreateBinTop);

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
  L_Korvex = link;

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
  L_SW_Code->setText(QString::fromUtf8(cf::ProductIdentity::product_code));
  L_SW_Desc->setText(QString::fromUtf8(cf::ProductIdentity::description));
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
    LL_Update->setText(VersionCheck::update_link(state_.text(cf::ui::kNewVersionLink)));
    place_update_link();
    LL_Update->show();
  } else {
    LL_Update->hide();
  }
  timer_update_.setInterval(7200000);
  restart_timer();  // unless the options turned the check off meanwhile
}

void MainWindow::show_texts() {
  L_Begin->setText(state_.text(cf::ui::kBegin));
  for (int i = 0; i < cf::ui::kStepLabels.count; ++i) L_Step[i]->setText(state_.text(cf::ui::kStepLabels[i]));
  Btn_Info->setToolTip(state_.text(cf::ui::kInfoHint));
  Btn_Opz->setToolTip(state_.text(cf::ui::kOptionsHint));
  Btn_Close->setToolTip(state_.text(cf::ui::kCloseHint));
  Btn_New->setText(state_.text(cf::ui::kNewConfigurationButton));
  Btn_Open->setText(state_.text(cf::ui::kOpenConfigurationButton));
  Btn_CreateBin->setText(state_.text(cf::ui::kUpdateDeviceButton));
  Btn_Prm_Gen->setText(state_.text(cf::ui::kSetCommunicationButton));
  Btn_IOLink_Set_Access->setText(state_.text(cf::ui::kIOLinkSetAccessButton));
  Btn_New->setToolTip(state_.text(cf::ui::kNewConfigurationHint));
  Btn_Open->setToolTip(state_.text(cf::ui::kOpenConfigurationHint));
  Btn_Prm_Gen->setToolTip(state_.text(cf::ui::kSetCommunicationHint));
  Btn_IOLink_Set_Access->setToolTip(state_.text(cf::ui::kIOLinkSetAccessHint));
  Btn_CreateBin->setToolTip(state_.text(cf::ui::kUpdateDeviceHint));
  live_data_button->setText(state_.text(cf::ui::kLiveDataButton));
  live_data_button->setToolTip(state_.text(cf::ui::kLiveDataHint));
  if (state_.project.active()) {
    L_Name_Conf->setText(state_.text(cf::ui::kOpenedConfiguration));
    L_Name_Conf_L2->setText(qs(state_.project.name));
  } else {
    L_Name_Conf->setText(state_.text(cf::ui::kNoConfigurationLine1));
    L_Name_Conf_L2->setText(state_.text(cf::ui::kNoConfigurationLine2));
  }
  if (LL_Update->isVisible()) LL_Update->setText(VersionCheck::update_link(state_.text(cf::ui::kNewVersionLink)));
  for (QLabel* l : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    l->adjustSize();  // its own, not the dialogs'
  place_update_link();
}

// The link ends just left of the tool buttons, however long it is in this language.
void MainWindow::place_update_link() {
  LL_Update->adjustSize();
  LL_Update->move(std::max(140, Btn_Info->x() - 8 - LL_Update->width()), 19);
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
  save_settings();  // FormClose: on every close, whichever way
  QWidget::closeEvent(event);
}

void MainWindow::button_clicked() {
  QObject* sender = this->sender();
  if (sender == Btn_New) return create_new_configuration();
  if (sender == Btn_Open) return open_project();
  if (sender == Btn_Close) {
    close();
    return;
  }
  if (sender == Btn_Info) return show_info();
  if (sender == Btn_Opz) return show_options();
  if (!state_.project.active()) {
    show_message(this, state_, cf::error_message(cf::ui::kProjectNotValid));
    return;
  }
  if (sender == Btn_Prm_Gen) return show_communication();
  if (sender == Btn_IOLink_Set_Access) return show_channel_editor();
  if (sender == Btn_CreateBin) return update_device_clicked();
  if (sender == live_data_button) return show_live_data();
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

void MainWindow::show_communication() { par_gen_->Open(); }

// Step 4: the images are built and written, then handed to the gateway from the update
// dialog. A refused build or a file that cannot be written is reported, and nothing is
// handed on.
void MainWindow::update_device_clicked() {
  // Said before the images are built: the network values they will carry.
  if (const auto notice = cf::unsaved_communication(state_.project.folder)) show_message(this, state_, *notice);
  const cf::BuildResult built = cf::build_configuration(state_.paths, state_.project.folder, cf::kEditorLockWait);
  if (built.refusal) {
    show_message(this, state_, *built.refusal);
    return;
  }
  boot_->Open();
}

void MainWindow::show_channel_editor() { set_access_->Open(); }

void MainWindow::show_info() { about_->exec(); }

// Not modal: the engineer keeps it open beside the other steps.
void MainWindow::show_live_data() { live_->open_for_configuration(); }

// After OK the timer follows the two internet flags and the settings are saved.
void MainWindow::show_options() {
  if (options_->Open() != QDialog::Accepted) return;
  restart_timer();
  save_settings();
}

void MainWindow::maker_link_clicked() { gui_hooks().open_url(QUrl(QString::fromStdString(cf::MakerWeb::home_page()))); }
