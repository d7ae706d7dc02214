#pragma once
// The program folder and its sub-folders, the active configuration and the constants
// of this build.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cf {

struct ProductIdentity {
  static constexpr const char* product_code = "CF52816";
  static constexpr const char* device_code = "GW52816";
  static constexpr const char* document_code = "DC52816";
  static constexpr const char* description = "IO-Link / Modbus TCP Slave - Converter";
  static constexpr const char* window_title = "Korvex - Configurator CF52816 - IO-Link / Modbus TCP Slave ";
  static constexpr const char* software_version = "1.016";
  static constexpr const char* license = "MIT";
  // The title of the updater's job.
  static constexpr const char* updater_title = "Korvex - CF52816 Ethernet Update";
  // Written after the root of every configuration file.
  static constexpr const char* version_comment = "SW_VERSION = 1.016";
};

// The maker's web site; the only place that names its host.
struct MakerWeb {
  static constexpr const char* host = "www.korvex.example";
  static constexpr const char* display_name = "korvex.example";
  static std::string home_page();
  // Answers the current version of a program named in its query.
  static std::string version_service();
  // Where a newer version is downloaded (the update link).
  static std::string download_page();
};

struct ActiveProject {
  std::string name;              // remembered even while its folder is missing
  std::filesystem::path folder;  // empty: no configuration is active
  bool active() const { return !folder.empty(); }
};

// Where everything lives. Portable (the program folder holds everything, as shipped in an
// archive) or installed (the shipped read-only data under the install prefix, the user's
// side in the user's data folder). This class is the only place that knows which.
class AppPaths {
 public:
  // Portable: everything in one folder.
  explicit AppPaths(std::filesystem::path program_folder);
  // Installed: the user's side and the shipped data apart.
  AppPaths(std::filesystem::path user_folder, std::filesystem::path shared_folder);
  // The layout of a program started from that folder: installed when no IOLink_StaDef lies
  // beside the executable and ../share/cf52816 exists; portable otherwise.
  // None when installed and no safe user data folder can be found (see user_data_folder).
  static std::optional<AppPaths> for_executable(const std::filesystem::path& executable_folder);

  bool installed() const { return installed_; }
  // The user's side: PROJECTS, the settings, MASTER, the updater and its job file.
  const std::filesystem::path& program_folder() const { return user_; }
  std::filesystem::path master() const { return user_ / "MASTER"; }
  std::filesystem::path projects() const { return user_ / "PROJECTS"; }
  std::filesystem::path settings_file() const { return user_ / "Diredurave.xml"; }
  // The address each configuration was last updated at (ours; the settings file stays as it is).
  std::filesystem::path update_addresses_file() const { return user_ / "Update_Addresses.xml"; }
  // How the windows were left (the catalog's order).
  std::filesystem::path window_state_file() const { return user_ / "Window_State.xml"; }
  // The catalog the user adds to.
  std::filesystem::path iodd_catalog() const { return user_ / "IODD_Catalog"; }
  // What the catalog showed of each file last time (a cache beside the user's catalog).
  std::filesystem::path catalog_index() const { return user_ / "IODD_Catalog.sqlite"; }
  // Every catalog folder, the user's first (its files win on the same name).
  std::vector<std::filesystem::path> iodd_catalogs() const;
  // Shipped, read-only when installed.
  std::filesystem::path language() const { return shared_ / "LANGUAGE"; }
  std::filesystem::path iolink_stadef() const { return shared_ / "IOLink_StaDef"; }
  // The external program that transfers the images to the gateway.
  std::filesystem::path updater() const;

  // Creates the working folders when missing (failures are ignored); when installed,
  // only the user's side.
  void ensure_folders() const;

  // The folder a configuration of that name has under PROJECTS.
  std::filesystem::path configuration_folder(const std::string& name) const;

  static std::filesystem::path par_gen_file(const std::filesystem::path& configuration) {
    return configuration / "ParGen.xml";
  }
  static std::filesystem::path set_access_file(const std::filesystem::path& configuration) {
    return configuration / "IOLink_SetAccess.xml";
  }

 private:
  std::filesystem::path user_;
  std::filesystem::path shared_;
  bool installed_ = false;
};

// The user's data folder of an installed program: $XDG_DATA_HOME/cf52816, by default
// ~/.local/share/cf52816, the home taken from the system's user database when $HOME is
// not set. Never under a relative or a world-writable base (another local user could
// plant files there, the updater among them): none when there is no other.
std::optional<std::filesystem::path> user_data_folder();

// Folder of the running executable.
std::filesystem::path executable_folder();

}  // namespace cf
