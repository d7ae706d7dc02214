// What the platform answers the same way on every system, through the standard library.
#include <system_error>

#include "core/platform/platform.h"

namespace cf::platform {

namespace fs = std::filesystem;

bool others_may_write(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status st = fs::status(folder, ec);
  return fs::exists(st) && (st.permissions() & fs::perms::others_write) != fs::perms::none;
}

}  // namespace cf::platform
