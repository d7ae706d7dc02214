/*
 * Edits the program options on three tabs: language, internet connection and table behaviour.
 * run() copies the settings into the widgets, and accept_clicked() copies them back to the shared
 * state on OK; writing them to disk is left to the caller. The language takes another path: a
 * confirmed click loads the new texts at once and calls back to the owner, which refreshes its
 * windows, this one included. A version check started by the button answers later through a
 * signal, and its result appears as a link or a plain text on the connection tab.
 */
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

// The order here is the tab order, and show_texts() uses the same index to find each tab's title,
// so a new page needs only an entry and its builder.
const OptionsDialog::PageEntry OptionsDialog::kPages[] = {
    {ui::kOptionsLanguagePage, &OptionsDialog::language_page},
    {ui::kOptionsConnectionPage, &OptionsDialog::connection_page},
    {ui::kOptionsSettingsPage, &OptionsDialog::settings_page},
};

// The pages are built before show_texts() runs, because it writes to their widgets. The tabs start
// with empty titles and get them from that call.
OptionsDialog::OptionsDialog(AppState& state, std::function<void()> change_language, QWidget* parent)
    : QDialog(parent), state_(state), change_language_(std::move(change_language)) {
  setObjectName("TFSoftOptions");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  QVBoxLayout* layout = make_dialog_frame(this, &title_label, &subtitle_label);
  tabs = new QTabWidget(this);
  tabs->setObjectName("PageControl");
  for (const PageEntry& p : kPages) tabs->addTab((this->*p.build)(), QString());
  auto* pages = new QVBoxLayout;
  pages->setContentsMargins(8, 4, 8, 0);
  pages->addWidget(tabs);
  layout->addLayout(pages);
  add_button_band(this, layout, &ok_button, &cancel_button);
  connect(ok_button, &QPushButton::clicked, this, &OptionsDialog::accept_clicked);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(509, 373);

  version_check_ = new VersionCheck(this);
  connect(version_check_, &VersionCheck::finished, this, [this](bool newer) {
    if (!isVisible()) return;  // answered after the dialog closed: dropped
    check_update_link->setText(newer ? VersionCheck::update_link(state_.text(ui::kOptionsNewVersion))
                                     : state_.text(ui::kOptionsNoUpdate));
    check_update_link->show();
  });
  show_texts();
}

// Six slots in two columns: a 48 x 48 flag and the language's name beside it.
QWidget* OptionsDialog::language_page() {
  auto* page = new QWidget;
  page->setObjectName("TS_Language");
  language_caption = new QLabel(page);
  language_caption->setObjectName("L_Sel_Lang");
  language_caption->setGeometry(24, 10, 440, 20);
  const int tops[3] = {40, 94, 148};
  // Slots fill the left column first: slot 4 has left 254 and top 94, so its name starts at 310,
  // 108.
  for (int k = 0; k < kSlots; ++k) {
    const int left = k < 3 ? 24 : 254;
    const int top = tops[k % 3];
    I_L[static_cast<std::size_t>(k)] = new ClickableLabel(page);
    I_L[static_cast<std::size_t>(k)]->setObjectName(QString("I_L%1").arg(k + 1));
    I_L[static_cast<std::size_t>(k)]->setGeometry(left, top, 48, 48);
    language_labels[static_cast<std::size_t>(k)] = new ClickableLabel(page);
    language_labels[static_cast<std::size_t>(k)]->setObjectName(QString("L_L%1").arg(k + 1));
    language_labels[static_cast<std::size_t>(k)]->setGeometry(left + 56, top + 14, 160, 20);
    for (ClickableLabel* l : {I_L[static_cast<std::size_t>(k)], language_labels[static_cast<std::size_t>(k)]}) {
      l->setCursor(Qt::PointingHandCursor);
      // The slot number is captured by value, so flag and name report the same slot; LangClick()
      // combines it with the current page.
      connect(l, &ClickableLabel::clicked, this, [this, k] { LangClick(k); });
    }
  }
  language_page_caption = new QLabel(page);
  language_page_caption->setObjectName("L_Page_Lang");
  language_page_caption->setGeometry(24, 206, 200, 20);
  previous_button = new QPushButton(page);
  previous_button->setObjectName("Btn_Prev");
  previous_button->setGeometry(262, 202, 100, 26);
  next_button = new QPushButton(page);
  next_button->setObjectName("Btn_Next");
  next_button->setGeometry(368, 202, 100, 26);
  // On page 1 the number stays at 1, since 1 - 1 is not above 0.
  connect(previous_button, &QPushButton::clicked, this, [this] {
    if (show_page_ - 1 > 0) --show_page_;
    show_language_page(show_page_);
  });
  // With two pages, page 1 moves on because 2 >= 2, and page 2 stays because 2 >= 3 is false.
  connect(next_button, &QPushButton::clicked, this, [this] {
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
  online_box = new QCheckBox(page);
  online_box->setObjectName("CB_En_Con");
  update_check_box = new QCheckBox(page);
  update_check_box->setObjectName("CB_Update");
  check_update_button = new QPushButton(page);
  check_update_button->setObjectName("Btn_Check_Update");
  check_update_link = new QLabel(page);
  check_update_link->setObjectName("LL_Check_Update");
  check_update_link->setTextFormat(Qt::RichText);
  connect(check_update_link, &QLabel::linkActivated, this,
          [](const QString& link) { gui_hooks().open_url(QUrl(link)); });
  // Either box can change what is enabled, so both lead to the same method, which works it out
  // again from their current state.
  for (QCheckBox* c : {online_box, update_check_box})
    connect(c, &QCheckBox::toggled, this, &OptionsDialog::update_check_boxes);
  connect(check_update_button, &QPushButton::clicked, this, &OptionsDialog::check_update_clicked);
  column->addWidget(online_box);
  column->addWidget(update_check_box);
  column->addSpacing(12);
  column->addWidget(check_update_button, 0, Qt::AlignLeft);
  column->addWidget(check_update_link);
  column->addStretch();
  return page;
}

QWidget* OptionsDialog::settings_page() {
  auto* page = new QWidget;
  page->setObjectName("TS_Soft_Settings");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 16, 24, 16);
  jump_table_box = new QCheckBox(page);
  jump_table_box->setObjectName("CB_Soft_Set_Jump_Table");
  auto_size_box = new QCheckBox(page);
  auto_size_box->setObjectName("CB_DoubleClick_Auto_Size");
  column->addWidget(jump_table_box);
  column->addWidget(auto_size_box);
  column->addStretch();
  return page;
}

// Also runs in the constructor, before prepare() has set the language in use, so the caption then
// ends without a name until run() fills it in.
void OptionsDialog::show_texts() {
  setWindowTitle(state_.text(ui::kOptionsCaption));
  subtitle_label->setText(state_.text(ui::kOptionsDescription));
  for (int k = 0; k < tabs->count(); ++k) tabs->setTabText(k, state_.text(kPages[k].text));
  previous_button->setText(state_.text(ui::kOptionsPrevious));
  next_button->setText(state_.text(ui::kOptionsNext));
  online_box->setText(state_.text(ui::kOptionsInternet));
  update_check_box->setText(state_.text(ui::kOptionsCheckAtStart));
  check_update_button->setText(state_.text(ui::kOptionsCheckNow));
  jump_table_box->setText(state_.text(ui::kOptionsEnterJumps));
  auto_size_box->setText(state_.text(ui::kOptionsAutoSize));
  ok_button->setText(state_.text(ui::kOptionsOk));
  cancel_button->setText(state_.text(ui::kOptionsCancel));
  language_caption->setText(state_.text(ui::kOptionsSelectedLanguage) + language_in_use_);
  show_page_label();
}

// Discards whatever a cancelled session left in the check boxes by loading them again from the
// settings.
void OptionsDialog::prepare() {
  language_in_use_ = qs(state_.settings.language);
  make_language_list();
  online_box->setChecked(state_.settings.enable_internet);
  update_check_box->setChecked(state_.settings.enable_update);
  jump_table_box->setChecked(state_.settings.enable_jump_field_tables);
  auto_size_box->setChecked(state_.settings.double_click_auto_size);
  // Needed even after the setChecked() calls: toggled is emitted only when a box changes, so
  // unchanged values would leave the enabled states as they were.
  update_check_boxes();
  check_update_link->hide();
  tabs->setCurrentIndex(0);
}

// The way to open this dialog: a bare exec() would show the widgets as the last session left them.
int OptionsDialog::run() {
  prepare();
  return exec();
}

// The files are read again at each opening, so languages added or removed since are noticed, and
// the view goes back to page 1.
void OptionsDialog::make_language_list() {
  languages_ = cf::language_files(state_.paths.language());
  show_page_ = 1;
  show_language_page(1);
}

// Division rounded up, with 6 as the slots per page: 6 files give 11 / 6 = 1 page, 7 give 12 / 6 =
// 2, and none give 0. The 5 and the 6 must follow kSlots if that changes.
int OptionsDialog::page_count() const { return static_cast<int>((languages_.size() + 5) / 6); }

void OptionsDialog::show_page_label() {
  language_page_caption->setText(state_.text(ui::kOptionsPage) + QString::number(show_page_) +
                                 state_.text(ui::kOptionsPageOf) + QString::number(page_count()));
}

void OptionsDialog::show_language_page(int page) {
  language_caption->setText(state_.text(ui::kOptionsSelectedLanguage) + language_in_use_);
  show_page_label();
  previous_button->setVisible(page != 1);
  next_button->setVisible(page < page_count());  // also none on page 1 of 0
  // With 8 files, page 2 starts at entry 6 and shows 2 slots. The clamp keeps the count from 0 to
  // kSlots, so a full page stops at its last slot and an empty list shows none.
  const int first = kSlots * (page - 1);
  const int shown = std::clamp(static_cast<int>(languages_.size()) - first, 0, kSlots);
  const fs::path folder = state_.paths.language();
  for (int k = 0; k < kSlots; ++k) {
    ClickableLabel* picture = I_L[static_cast<std::size_t>(k)];
    ClickableLabel* label = language_labels[static_cast<std::size_t>(k)];
    label->setVisible(k < shown);
    picture->setVisible(k < shown);
    if (k >= shown) continue;
    const std::string& file = languages_[static_cast<std::size_t>(first + k)];
    // Drops the last four characters, the dot and a three-letter extension, which leaves the
    // language name used for the label and for the flag's file name.
    const std::string name = file.substr(0, file.size() - 4);
    label->setText(qs(name));
    // The language's own flag, else the default one, else no picture.
    QPixmap flag;
    // The second file is tried only while no picture has loaded, so a flag that exists but cannot
    // be read also falls back to the default one.
    for (const fs::path& p : {folder / (name + ".bmp"), folder / "DefaultFlag.bmp"})
      if (flag.isNull() && fs::is_regular_file(p)) flag.load(QString::fromStdString(cf::path_utf8(p)));
    // scaled() without an aspect mode stretches the picture to exactly 48 x 48.
    picture->setPixmap(flag.isNull() ? QPixmap() : flag.scaled(48, 48));
    // Overrides the earlier setting for this slot: without any flag the picture is hidden, and the
    // name alone can still be clicked.
    picture->setVisible(!flag.isNull());
  }
}

// The texts change at once; the stored language only on OK.
void OptionsDialog::LangClick(int slot) {
  // On page 2, slot 1 is entry 6 * 1 + 1 = 7. A slot past the end of a partly filled page has no
  // entry and is ignored.
  const std::size_t entry = static_cast<std::size_t>(kSlots * (show_page_ - 1) + slot);
  if (entry >= languages_.size()) return;
  std::string name = languages_[entry].substr(0, languages_[entry].size() - 4);
  const QString question = state_.text(ui::kOptionsChangeFrom) + language_in_use_ + state_.text(ui::kOptionsChangeTo) +
                           qs(name) + state_.text(ui::kOptionsChangeEnd);
  // Any answer but Yes leaves the texts and the language in use as they were.
  if (gui_hooks().message(this, question, cf::Severity::Question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  cf::change_language(state_.paths, state_.texts, name);
  // Must come before the callback, which leads back to show_texts() here, and that puts this name
  // in the caption.
  language_in_use_ = qs(name);
  change_language_();
  show_language_page(show_page_);
}

// Works in a chain: the internet box enables the update box, and the button needs the update box
// both enabled and checked. Turning the internet off greys the update box but keeps its check
// mark, so turning it on again restores the earlier choice.
void OptionsDialog::update_check_boxes() {
  update_check_box->setEnabled(online_box->isChecked());
  check_update_button->setEnabled(update_check_box->isEnabled() && update_check_box->isChecked());
}

// The previous answer is hidden first, so it cannot be taken for the result of the check now
// running.
void OptionsDialog::check_update_clicked() {
  check_update_link->hide();
  version_check_->start();
}

// The language is the one last confirmed, or the stored one if none was picked, since prepare()
// starts from it. The update flag is saved as checked even while its box is disabled. The settings
// are filled before accept(), so the caller finds them complete when run() returns.
void OptionsDialog::accept_clicked() {
  state_.settings.language = language_in_use_.toStdString();
  state_.settings.enable_internet = online_box->isChecked();
  state_.settings.enable_update = update_check_box->isChecked();
  state_.settings.enable_jump_field_tables = jump_table_box->isChecked();
  state_.settings.double_click_auto_size = auto_size_box->isChecked();
  accept();
}
