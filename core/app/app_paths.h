#pragma once
// The program folder and its sub-folders, the active configuration and the constants
// of this build.
#include <filesystem>
#include <string>

namespace cf {

struct ProductIdentity {
  static constexpr const char* product_code = "CF52816";
  static constexpr const char* device_code = "GW52816";
  static constexpr const char* document_code = "DC52816";
  static constexpr const char* description = "IO-Link / Modbus TCP Slave - Converter";
  static constexpr const char* window_title = "Korvex - Configurator CF52816 - IO-Link / Modbus TCP Slave ";
  static constexpr const char* software_version = "1.016";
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

class AppPaths {
 public:
  explicit AppPaths(std::filesystem::path program_folder);

  const std::filesystem::path& program_folder() const { return program_; }
  std::filesystem::path master() const { return program_ / "MASTER"; }
  std::filesystem::path projects() const { return program_ / "PROJECTS"; }
  std::filesystem::path language() const { return program_ / "LANGUAGE"; }
  std::filesystem::path iodd_catalog() const { return program_ / "IODD_Catalog"; }
  std::filesystem::path iolink_stadef() const { return program_ / "IOLink_StaDef"; }
  std::filesystem::path settings_file() const { return program_ / "Diredurave.xml"; }
  // The external program that transfers the images to the gateway.
  std::filesystem::path updater() const;

  // Creates the five working folders when missing (one level; failures are ignored).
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
  std::filesystem::path program_;
};

// Folder of the running executable.
std::filesystem::path executable_folder();

}  // namespace cf
