/*
 * Builds the small pieces the dialogs share: the title band, the button band, the eye icon,
 * wrapped captions and the octet check of address boxes. The two band builders hand their new
 * widgets back through pointer arguments, for the dialog to fill in the texts. The widgets get a
 * Qt parent, so nobody deletes them by hand.
 */
#include "gui/common/widgets.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app/app_paths.h"

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

QVBoxLayout* make_dialog_frame(QWidget* dialog, QLabel** code, QLabel** desc) {
  // Becomes the dialog's own layout, so the dialog must not have one yet.
  auto* frame = new QVBoxLayout(dialog);
  frame->setContentsMargins(0, 0, 0, 8);
  auto* band = new QWidget(dialog);
  band->setObjectName("TitleBand");
  // Without this a plain child widget would not paint its palette's window colour.
  band->setAutoFillBackground(true);
  QPalette pal = band->palette();
  pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  band->setPalette(pal);
  band->setFixedHeight(69);
  auto* layout = new QVBoxLayout(band);
  layout->setContentsMargins(16, 4, 16, 4);
  *code = new QLabel(QString::fromUtf8(cf::ProductIdentity::product_code), band);
  (*code)->setObjectName("L_SW_Code");
  QFont big = (*code)->font();
  big.setPointSize(big.pointSize() + 8);
  (*code)->setFont(big);
  (*code)->setStyleSheet("color: grey;");
  *desc = new QLabel(band);
  (*desc)->setObjectName("L_SW_Desc");
  QFont bold = (*desc)->font();
  bold.setBold(true);
  (*desc)->setFont(bold);
  (*desc)->setStyleSheet("color: grey;");
  layout->addWidget(*code);
  layout->addWidget(*desc);
  frame->addWidget(band);
  return frame;
}

QHBoxLayout* add_button_band(QWidget* dialog, QBoxLayout* layout, QPushButton** ok, QPushButton** cancel) {
  auto* band = new QHBoxLayout;
  // Pushes the buttons to the right; whatever a dialog inserts at index 0 lands left of this
  // stretch.
  band->addStretch();
  *ok = new QPushButton(dialog);
  (*ok)->setObjectName("Btn_OK");
  (*ok)->setAutoDefault(false);
  *cancel = new QPushButton(dialog);
  (*cancel)->setObjectName("Btn_Cancel");
  (*cancel)->setAutoDefault(false);
  band->addWidget(*ok);
  band->addWidget(*cancel);
  band->addSpacing(12);
  layout->addLayout(band);
  return band;
}

QIcon eye_icon(bool crossed) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.4));
  QPainterPath lid;
  lid.moveTo(1.5, 8);
  lid.quadTo(8, 1.5, 14.5, 8);
  lid.quadTo(8, 14.5, 1.5, 8);
  p.drawPath(lid);
  // Set only now, so that the lid above stays an outline and the pupil is filled.
  p.setBrush(QColor(0x40, 0x40, 0x40));
  p.drawEllipse(QPointF(8, 8), 2.4, 2.4);
  if (crossed) {  // the password is shown: the eye struck through hides it again
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6));
    p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
  }
  return QIcon(pixmap);
}

// Fills each line greedily: with words 40, 50 and 30 wide, spaces of 5 and a width of 100, the
// first two share a line (95) and the third starts the next. Runs of spaces shrink to one.
QString wrap_to_width(const QString& text, const QFontMetrics& metrics, int width) {
  QString out;
  QString line;
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + ' ' + word;
    // The empty-line test lets a word that is too wide start a line; otherwise an empty line would
    // go out before it.
    if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
      line = longer;
      continue;
    }
    out += line + '\n';
    line = word;
  }
  return out + line;
}

namespace {

// Selects an edit's text once the click or key that gave it the focus is done with.
class SelectOnFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn)
      if (auto* edit = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    // The edit must still handle the event itself.
    return false;
  }
};

}  // namespace

void make_octet_edit(QLineEdit* edit) {
  edit->setMaxLength(3);
  // Empty is allowed, so the box can be cleared; after "25" a 6 is refused, and after "0" any
  // further digit.
  static const QRegularExpression octet("^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?$");
  edit->setValidator(new QRegularExpressionValidator(octet, edit));
  edit->installEventFilter(new SelectOnFocus(edit));
}
