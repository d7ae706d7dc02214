#include "gui/app/options_dialog.h"

#include <QPixmap>
#include <QVBoxLayout>

#include "core/actions/configuration.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/lang/ui_texts.h"
#include "gui/app/version_request.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"

namespace ui = cf::ui;
namespace fs = std::filesystem;

const OptionsDialog::PageEntry OptionsDialog::kPages[] = {
    {ui::kOptionsLanguagePage, &OptionsDialog::language_page},
    {ui::kOptionsConnectionPage, &OptionsDialog::connection_page},
    {ui::kOptionsSettingsPage, &OptionsDialog::settings_page},
};

OptionsDialog::OptionsDialog(AppState& state, std::function<void()> change_language, QWidget* parent)
    : QDialog(parent), state_(state), change_language_(std::move(change_language)) {
  setObjectName("TFSoftOptions");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  QVBoxLayout* layout = make_dialog_frame(this, &L_SW_Code, &L_SW_Desc);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  for (const PageEntry& p : kPages) PageControl->addTab((this->*p.build)(), QString());
  auto* pages = new QVBoxLayout;
  pages->setContentsMargins(8, 4, 8, 0);
  pages->addWidget(PageControl);
  layout->addLayout(pages);
  add_button_band(this, layout, &Btn_OK, &Btn_Cancel);
  connect(Btn_OK, &QPushButton::clicked, this, &OptionsDialog::accept_clicked);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(509, 373);

  version_check_ = new VersionCheck(this);
  connect(version_check_, &VersionCheck::finished, this, [this](bool newer) {
    if (!isVisible()) return;  // answered after the dialog closed: dropped
    LL_Check_Update->setText(newer ? VersionCheck::update_link(state_.text(ui::kOptionsNewVersion))
                                   : state_.text(ui::kOptionsNoUpdate));
    LL_Check_Update->show();
  });
  show_texts();
}

// Six slots in two columns: a 48 x 48 flag and the language's name beside it.
QWidget* OptionsDialog::language_page() {
  auto* page = new QWidget;
  page->setObjectName("TS_Language");
  L_Sel_Lang = new QLabel(page);
  L_Sel_Lang->setObjectName("L_Sel_Lang");
  L_Sel_Lang->setGeometry(24, 10, 440, 20);
  const int tops[3] = {40, 94, 148};
  for (int k = 0; k < kSlots; ++k) {
    const int left = k < 3 ? 24 : 254;
    const int top = tops[k % 3];
    I_L[static_cast<std::size_t>(k)] = new ClickableLabel(page);
    I_L[static_cast<std::size_t>(k)]->setObjectName(QString("I_L%1").arg(k + 1));
    I_L[static_cast<std::size_t>(k)]->setGeometry(left, top, 48, 48);
    L_L[static_cast<std::size_t>(k)] = new ClickableLabel(page);
    L_L[static_cast<std::size_t>(k)]->setObjectName(QString("L_L%1").arg(k + 1));
    L_L[static_cast<std::size_t>(k)]->setGeometry(left + 56, top + 14, 160, 20);
    for (ClickableLabel* l : {I_L[static_cast<std::size_t>(k)], L_L[static_cast<std::size_t>(k)]}) {
      l->setCursor(Qt::PointingHandCursor);
      connect(l, &ClickableLabel::clicked, this, [this, k] { LangClick(k); });
    }
  }
  L_Page_Lang = new QLabel(page);
  L_Page_Lang->setObjectName("L_Page_Lang");
  L_Page_Lang->setGeometry(24, 206, 200, 20);
  Btn_Prev = new QPushButton(page);
  Btn_Prev->setObjectName("Btn_Prev");
  Btn_Prev->setGeometry(262, 202, 100, 26);
  Btn_Next = new QPushButton(page);
  Btn_Next->setObjectName("Btn_Next");
  Btn_Next->setGeometry(368, 202, 100, 26);
  connect(Btn_Prev, &QPushButton::clicked, this, [this] {
    if (show_page_ - 1 > 0) --show_page_;
    show_language_page(show_page_);
  });
  connect(Btn_Next, &QPushButton::clicked, this, [this] {
    if (page_count() >= show_page_ + 1) ++show_page_;
    show_language_page(show_page_);
  });
  return page;
}

QWidget* OptionsDialog::connection_page() {
  auto* page = new QWidget;
  page->setObjectName("TS_Con_Options");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 16, 24, 16);
  CB_En_Con = new QCheckBox(page);
  CB_En_Con->setObjectName("CB_En_Con");
  CB_Update = new QCheckBox(page);
  CB_Update->setObjectName("CB_Update");
  Btn_Check_Update = new QPushButton(page);
  Btn_Check_Update->setObjectName("Btn_Check_Update");
  LL_Check_Update = new QLabel(page);
  LL_Check_Update->setObjectName("LL_Check_Update");
  LL_Check_Update->setTextFormat(Qt::RichText);
  connect(LL_Check_Update, &QLabel::linkActivated, this, [](const QString& link) { gui_hooks().open_url(QUrl(link)); });
  for (QCheckBox* c : {CB_En_Con, CB_Update}) connect(c, &QCheckBox::toggled, this, &OptionsDialog::update_check_boxes);
  connect(Btn_Check_Update, &QPushButton::clicked, this, &OptionsDialog::check_update_clicked);
  column->addWidget(CB_En_Con);
  column->addWidget(CB_Update);
  column->addSpacing(12);
  column->addWidget(Btn_Check_Update, 0, Qt::AlignLeft);
  column->addWidget(LL_Check_Update);
  column->addStretch();
  return page;
}

QWidget* OptionsDialog::settings_page() {
  auto* page = new QWidget;
  page->setObjectName("TS_Soft_Settings");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 16, 24, 16);
  CB_Soft_Set_Jump_Table = new QCheckBox(page);
  CB_Soft_Set_Jump_Table->setObjectName("CB_Soft_Set_Jump_Table");
  CB_DoubleClick_Auto_Size = new QCheckBox(page);
  CB_DoubleClick_Auto_Size->setObjectName("CB_DoubleClick_Auto_Size");
  column->addWidget(CB_Soft_Set_Jump_Table);
  column->addWidget(CB_DoubleClick_Auto_Size);
  column->addStretch();
  return page;
}

void OptionsDialog::show_texts() {
  setWindowTitle(state_.text(ui::kOptionsCaption));
  L_SW_Desc->setText(state_.text(ui::kOptionsDescription));
  for (int k = 0; k < PageControl->count(); ++k) PageControl->setTabText(k, state_.text(kPages[k].text));
  Btn_Prev->setText(state_.text(ui::kOptionsPrevious));
  Btn_Next->setText(state_.text(ui::kOptionsNext));
  CB_En_Con->setText(state_.text(ui::kOptionsInternet));
  CB_Update->setText(state_.text(ui::kOptionsCheckAtStart));
  Btn_Check_Update->setText(state_.text(ui::kOptionsCheckNow));
  CB_Soft_Set_Jump_Table->setText(state_.text(ui::kOptionsEnterJumps));
  CB_DoubleClick_Auto_Size->setText(state_.text(ui::kOptionsAutoSize));
  Btn_OK->setText(state_.text(ui::kOptionsOk));
  Btn_Cancel->setText(state_.text(ui::kOptionsCancel));
  L_Sel_Lang->setText(state_.text(ui::kOptionsSelectedLanguage) + language_in_use_);
  show_page_label();
}

void OptionsDialog::FormShow() {
  language_in_use_ = qs(state_.settings.language);
  make_language_list();
  CB_En_Con->setChecked(state_.settings.enable_internet);
  CB_Update->setChecked(state_.settings.enable_update);
  CB_Soft_Set_Jump_Table->setChecked(state_.settings.enable_jump_field_tables);
  CB_DoubleClick_Auto_Size->setChecked(state_.settings.double_click_auto_size);
  update_check_boxes();
  LL_Check_Update->hide();
  PageControl->setCurrentIndex(0);
}

int OptionsDialog::Open() {
  FormShow();
  return exec();
}

void OptionsDialog::make_language_list() {
  languages_ = cf::language_files(state_.paths.language());
  show_page_ = 1;
  show_language_page(1);
}

int OptionsDialog::page_count() const { return static_cast<int>((languages_.size() + 5) / 6); }

void OptionsDialog::show_page_label() {
  L_Page_Lang->setText(state_.text(ui::kOptionsPage) + QString::number(show_page_) + state_.text(ui::kOptionsPageOf) +
                       QString::number(page_count()));
}

void OptionsDialog::show_language_page(int page) {
  L_Sel_Lang->setText(state_.text(ui::kOptionsSelectedLanguage) + language_in_use_);
  show_page_label();
  Btn_Prev->setVisible(page != 1);
  Btn_Next->setVisible(page < page_count());  // also none on page 1 of 0
  const int first = kSlots * (page - 1);
  const int shown = std::clamp(static_cast<int>(languages_.size()) - first, 0, kSlots);
  const fs::path folder = state_.paths.language();
  for (int k = 0; k < kSlots; ++k) {
    ClickableLabel* picture = I_L[static_cast<std::size_t>(k)];
    ClickableLabel* label = L_L[static_cast<std::size_t>(k)];
    label->setVisible(k < shown);
    picture->setVisible(k < shown);
    if (k >= shown) continue;
    const std::string& file = languages_[static_cast<std::size_t>(first + k)];
    const std::string name = file.substr(0, file.size() - 4);
    label->setText(qs(name));
    // The language's own flag, else the default one, else no picture.
    QPixmap flag;
    for (const fs::path& p : {folder / (name + ".bmp"), folder / "DefaultFlag.bmp"})
      if (flag.isNull() && fs::is_regular_file(p)) flag.load(QString::fromStdString(cf::path_utf8(p)));
    picture->setPixmap(flag.isNull() ? QPixmap() : flag.scaled(48, 48));
    picture->setVisible(!flag.isNull());
  }
}

// The texts change at once; the stored language only on OK.
void OptionsDialog::LangClick(int slot) {
  const std::size_t entry = static_cast<std::size_t>(kSlots * (show_page_ - 1) + slot);
  if (entry >= languages_.size()) return;
  std::string name = languages_[entry].substr(0, languages_[entry].size() - 4);
  const QString question = state_.text(ui::kOptionsChangeFrom) + language_in_use_ + state_.text(ui::kOptionsChangeTo) +
                           qs(name) + state_.text(ui::kOptionsChangeEnd);
  if (gui_hooks().message(this, question, cf::Severity::Question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  cf::change_language(state_.paths, state_.texts, name);
  language_in_use_ = qs(name);
  change_language_();
  show_language_page(show_page_);
}

void OptionsDialog::update_check_boxes() {
  CB_Update->setEnabled(CB_En_Con->isChecked());
  Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

void OptionsDialog::check_update_clicked() {
  LL_Check_Update->hide();
  version_check_->start();
}

void OptionsDialog::accept_clicked() {
  state_.settings.language = language_in_use_.toStdString();
  state_.settings.enable_internet = CB_En_Con->isChecked();
  state_.settings.enable_update = CB_Update->isChecked();
  state_.settings.enable_jump_field_tables = CB_Soft_Set_Jump_Table->isChecked();
  state_.settings.double_click_auto_size = CB_DoubleClick_Auto_Size->isChecked();
  accept();
}
