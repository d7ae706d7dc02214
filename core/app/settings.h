#pragma once
// Application settings kept in Diredurave.xml beside the program.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/load_status.h"
#include "core/base/message.h"

namespace cf {

struct Conf_Settings {
  std::string projectname;
  std::string ipaddress = "192.168.2.205";
  std::string language = "English";
  bool enable_internet = false;
  bool enable_update = false;
  bool enable_jump_field_tables = false;
  bool double_click_auto_size = false;

  bool operator==(const Conf_Settings&) const = default;
};

// Every value is looked up on its own; whatever is missing, or a file that cannot be
// loaded at all, gives that value's default.
// `status`, when given, tells how the file read.
Conf_Settings read_settings(const std::filesystem::path& file, LoadStatus* status = nullptr);

// Rebuilds the document from scratch and replaces the file.
std::optional<Message> write_settings(const std::filesystem::path& file, const Conf_Settings& s);

// Saving from a program that read the settings earlier: only the values it changed since
// (`now` against `before`, what it read or last saved) go into the file as it is on disk
// now, read again under the settings lock, so a value another program saved meanwhile
// stays unless this one changed it too. On success `before` holds what the file holds.
std::optional<Message> save_changed_settings(const std::filesystem::path& file, Conf_Settings& before,
                                             const Conf_Settings& now);

// The version-check timer runs only when both internet flags are on.
inline bool timer_update_enabled(const Conf_Settings& s) { return s.enable_internet && s.enable_update; }

}  // namespace cf
