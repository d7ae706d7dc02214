#pragma once
// The job file Ethernet_Update.xml: what the external updater is to write into the
// gateway, and where from.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app/app_paths.h"
#include "core/base/message.h"
#include "core/base/named.h"

namespace cf {

// The choices of the update dialog, in its list order, and what the command line calls them.
enum class UpdateOption { FirmwareAndConfiguration = 0, Firmware = 1, Configuration = 2 };
inline constexpr Named<UpdateOption> kUpdateOptionNames[] = {{"all", UpdateOption::FirmwareAndConfiguration},
                                                             {"firmware", UpdateOption::Firmware},
                                                             {"configuration", UpdateOption::Configuration}};

struct UpdateJob {
  std::array<std::string, 4> ip;  // the four parts as typed
  UpdateOption option = UpdateOption::FirmwareAndConfiguration;
  bool read_back = false;
};

// The firmware the gateway gets from MASTER/: the simulator image and the web pages.
inline constexpr const char* kFirmwareFiles[] = {"Sim52816.sim", "web_files_io_link.bin"};
// Those the option sends that MASTER/ lacks (none for the configuration alone).
std::vector<std::string> missing_firmware(const AppPaths& paths, UpdateOption option);

// The job file's document: the firmware operations (1, 2) and the configuration ones
// (3, 4) the option asks for, the last of them sending the gateway back to its
// application. Paths are absolute, with the platform's separators.
std::string job_file_text(const AppPaths& paths, const std::filesystem::path& configuration, const UpdateJob& job);

// Ethernet_Update.xml in the program folder, replaced in one step.
std::filesystem::path job_file(const AppPaths& paths);
std::optional<Message> write_job_file(const AppPaths& paths, const std::filesystem::path& configuration,
                                      const UpdateJob& job);

}  // namespace cf
