#include "gui_test_util.h"

#include <QApplication>
#include <QTimer>
#include <memory>

MessageRecorder::MessageRecorder() {
  gui_hooks().message = [this](QWidget*, const QString& text, cf::Severity severity, QMessageBox::StandardButtons) {
    shown.push_back({text, severity});
    return answer;
  };
}

MessageRecorder::~MessageRecorder() { reset_gui_hooks(); }

void when_modal(std::function<void(QDialog*)> act) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog && ++*tries < 300) return;
    timer->stop();
    timer->deleteLater();
    if (dialog) act(dialog);
  });
  timer->start(10);
}
