#pragma once
// Both results of a build side by side, for tests that look at either.
#include <optional>

#include "core/image/image_build.h"

namespace cf::test {

struct BuildResult {
  Images images;
  std::optional<Message> refusal;
};

inline BuildResult build(const AppPaths& paths, const std::filesystem::path& configuration) {
  BuildResult r;
  r.refusal = build_images(paths, configuration, r.images);
  return r;
}

}  // namespace cf::test
