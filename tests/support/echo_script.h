#pragma once
// A scripted echo service on a hand-driven clock: each request answers with the next
// scripted outcome (the last one repeats) and takes 1 ms, or the whole 400 ms time-out
// when it goes unanswered.
#include <algorithm>
#include <mutex>
#include <vector>

#include "core/update/ping.h"

namespace cf::test {

class EchoScript {
 public:
  enum Step { Answer, Lost, Fail, Unreachable };
  explicit EchoScript(std::vector<Step> steps) : steps_(std::move(steps)) {}

  EchoService service() {
    return [this](const std::string& host, const std::string& payload, std::uint16_t sequence,
                  std::chrono::milliseconds timeout) {
      std::lock_guard lock(mutex_);
      hosts.push_back(host);
      payloads.push_back(payload);
      sequences.push_back(sequence);
      const Step s = steps_[std::min(requests_++, steps_.size() - 1)];
      if (s == Fail) return EchoOutcome{EchoError::Failed, 0, "Network is unreachable"};
      if (s == Unreachable) return EchoOutcome{EchoError::Unreachable, 0, "Network is unreachable"};
      now_ += s == Answer ? std::chrono::milliseconds(1) : timeout;
      return EchoOutcome{EchoError::None, s == Answer ? std::size_t{117} : 0, {}};
    };
  }

  PingClock clock() {
    return {[this] {
              std::lock_guard lock(mutex_);
              return start_ + now_;
            },
            [this](std::chrono::milliseconds d) {
              std::lock_guard lock(mutex_);
              now_ += d;
            }};
  }

  std::chrono::milliseconds elapsed() const {
    std::lock_guard lock(mutex_);
    return now_;
  }
  std::vector<std::string> hosts, payloads;
  std::vector<std::uint16_t> sequences;

 private:
  mutable std::mutex mutex_;
  std::vector<Step> steps_;
  std::size_t requests_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::milliseconds now_{0};
};

}  // namespace cf::test
