/*
 * Lets a test get past modal code. Message boxes are answered through the gui_hooks() message
 * hook, and a dialog that blocks its opener is driven by a polling timer that keeps firing in the
 * dialog's own event loop. The recorder must exist, and the wait must be started, before the click
 * that triggers them. The other helpers save widgets as PNG files and check layouts.
 */
#include "tests/gui/gui_test_util.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <memory>

MessageRecorder::MessageRecorder() {
  gui_hooks().message = [this](QWidget*, const QString& text, cf::Severity severity, QMessageBox::StandardButtons) {
    shown.push_back({text, severity});
    return answer;
  };
}

MessageRecorder::~MessageRecorder() { reset_gui_hooks(); }

namespace {
QObject& modal_waits() {
  static QObject owner;
  return owner;
}
}  // namespace

void cancel_modal_waits() { qDeleteAll(modal_waits().findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)); }

void when_modal(std::function<void(QDialog*)> act) {
  auto* timer = new QTimer(&modal_waits());
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // With a tick every 10 ms, 299 empty ticks return here and the 300th gives up after about 3
    // seconds without calling act.
    if (!dialog && ++*tries < 300) return;
    // Stopped before act runs, since act may spin the event loop and another tick would then call
    // it twice.
    timer->stop();
    timer->deleteLater();
    if (dialog) act(dialog);
  });
  timer->start(10);
}

void screenshot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("CF52816_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

QStringList clipped_widgets(QWidget& window) {
  QStringList found;
  const QRect inside = window.rect();
  // Content scrolled inside a scroll area may reach beyond the window by design.
  const auto scrolled = [](QWidget* w) {
    // The walk starts at the parent, so a viewport itself is still checked and only what lies
    // inside it is skipped.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
        return true;
    return false;
  };
  for (QWidget* w : window.findChildren<QWidget*>()) {
    // Widgets of the window's own dialogs are judged with those dialogs.
    if (!w->isVisibleTo(&window) || w->window() != &window || scrolled(w)) continue;
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    const QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
    if (!inside.contains(r)) found << name + " outside the window";
    const bool has_text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
    if (has_text && w->width() < w->sizeHint().width()) found << name + " too narrow for its text";
  }
  return found;
}
