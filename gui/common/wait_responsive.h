#pragma once
// Waiting for the network or another program without a frozen window: the work runs on
// a second thread while this one keeps painting. The caller blocks the input it must.
#include <QEventLoop>
#include <optional>
#include <thread>
#include <type_traits>

template <typename Work>
std::invoke_result_t<Work> wait_responsive(Work&& work) {
  QEventLoop loop;
  std::optional<std::invoke_result_t<Work>> result;
  std::thread worker([&] {
    result.emplace(work());
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return std::move(*result);
}
