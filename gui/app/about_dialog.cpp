/*
 * Builds the fixed-size box that shows the program's identity: logo, name, description, four
 * caption and value pairs, a link and an OK button. The constructor does all the work once,
 * nesting a column of text and facts beside the logo, and takes its texts from constants, so
 * nothing has to be refreshed when the language changes. The logo and the link lead to the same
 * slot, which passes the home page to the GUI hooks, while OK just closes the dialog.
 */
#include "gui/app/about_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/app/app_paths.h"
#include "gui/common/hooks.h"
#include "gui/common/logo.h"
#include "gui/common/widgets.h"

namespace {

// The font is copied, changed and set again, because QWidget::font() gives no writable access to
// the label's own font.
QLabel* bold_label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TFAbout");
  setWindowTitle("About...");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(14);

  Image2 = new ClickableLabel(this);
  Image2->setObjectName("Image2");
  Image2->setPixmap(QPixmap::fromImage(product_logo(72)));
  Image2->setCursor(Qt::PointingHandCursor);
  row->addWidget(Image2, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* name = bold_label("Software Diredurave ", this);
  name->setObjectName("Label1");
  auto* description = new QLabel(QString::fromUtf8(cf::ProductIdentity::description), this);
  description->setObjectName("Label2");
  column->addWidget(name);
  column->addWidget(description);
  column->addSpacing(4);

  auto* facts = new QGridLayout;
  facts->setHorizontalSpacing(8);
  facts->setVerticalSpacing(1);
  // Each row pairs a caption with its value and gives the object name of each label, so a new fact
  // needs only one more line here.
  const struct {
    const char* caption_name;
    const char* caption;
    const char* value_name;
    const char* value;
  } rows[] = {
      {"Label6", "Software Code : ", "Label9", cf::ProductIdentity::product_code},
      {"Label3", "Version :", "Label10", cf::ProductIdentity::software_version},
      {"Label8", "Document Code :", "Label12", cf::ProductIdentity::document_code},
      {"Label13", "License :", "Label14", cf::ProductIdentity::license},
  };
  int r = 0;
  for (const auto& f : rows) {
    auto* caption = new QLabel(f.caption, this);
    caption->setObjectName(f.caption_name);
    auto* value = bold_label(f.value, this);
    value->setObjectName(f.value_name);
    // Caption and value share row r, which moves on only after the value is placed: the first pair
    // goes to row 0, the fourth to row 3.
    facts->addWidget(caption, r, 0);
    facts->addWidget(value, r++, 1);
  }
  // Column 2 holds no widget; it takes the spare width, so the values stay close to their
  // captions.
  facts->setColumnStretch(2, 1);
  column->addLayout(facts);
  column->addStretch();

  auto* bottom = new QHBoxLayout;
  Label4 = new ClickableLabel(QString::fromUtf8(cf::MakerWeb::display_name), this);
  Label4->setObjectName("Label4");
  Label4->setStyleSheet("color: #1a4f8b; text-decoration: underline;");
  Label4->setCursor(Qt::PointingHandCursor);
  ok_button = new QPushButton("OK", this);
  ok_button->setObjectName("Btn_OK");
  bottom->addWidget(Label4);
  bottom->addStretch();
  bottom->addWidget(ok_button);
  column->addLayout(bottom);
  row->addLayout(column, 1);

  connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
  connect(Image2, &ClickableLabel::clicked, this, &AboutDialog::open_home_page);
  connect(Label4, &ClickableLabel::clicked, this, &AboutDialog::open_home_page);
  setFixedSize(425, 166);
}

void AboutDialog::open_home_page() { gui_hooks().open_url(QUrl(QString::fromStdString(cf::MakerWeb::home_page()))); }
