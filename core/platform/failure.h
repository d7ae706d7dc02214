#pragma once
// Why a step of the lower layers failed; nothing when it was done. A type of its own, so
// that a failure is never taken for what a read gives back (the bytes of file_bytes are a
// std::optional<std::string>), and a reason is never passed beside a bool.
#include <optional>
#include <string>
#include <utility>

namespace cf {

class [[nodiscard]] Failure {
 public:
  Failure() = default;  // done
  Failure(std::nullopt_t) {}
  Failure(std::string reason) : reason_(std::move(reason)) {}
  Failure(const char* reason) : reason_(reason) {}
  explicit operator bool() const { return reason_.has_value(); }  // true: it failed
  const std::string& operator*() const { return *reason_; }
  const std::string* operator->() const { return &*reason_; }

 private:
  std::optional<std::string> reason_;
};

}  // namespace cf
