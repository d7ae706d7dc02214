#pragma once
// Windows only: a system error code in the system's own words (UTF-8), for the platform
// files that each meet a different API's errors.
#include <string>

namespace cf::platform {

std::string windows_error_text(unsigned long error);

}  // namespace cf::platform
