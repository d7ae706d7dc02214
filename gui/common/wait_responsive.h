#pragma once
// Waiting for the network or another program without a frozen window: the work runs on
// a second thread while this one keeps painting. Clicks and keys that arrive meanwhile
// are thrown away, not kept for later: a click on a greyed button must not start
// anything once the wait is over.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <optional>
#include <thread>
#include <type_traits>

// Swallows the user's input for as long as it lives.
class InputDiscarder : public QObject {
 public:
  InputDiscarder() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputDiscarder() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputDiscarder(const InputDiscarder&) = delete;
  InputDiscarder& operator=(const InputDiscarder&) = delete;

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }
};

template <typename Work>
std::invoke_result_t<Work> wait_responsive(Work&& work) {
  InputDiscarder discard;
  QEventLoop loop;
  std::optional<std::invoke_result_t<Work>> result;
  std::thread worker([&] {
    result.emplace(work());
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Every event is handled, input included, so none is left queued for after the wait.
  loop.exec(QEventLoop::AllEvents);
  worker.join();
  QCoreApplication::processEvents();  // what came in since the loop ended, still discarded
  return std::move(*result);
}
