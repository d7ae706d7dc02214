#pragma once
// Export Register Map: the register table of what the channel editor holds, as the
// gateway will read it (its read mode from ParGen.xml, as the image builder takes it).
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/app/app_paths.h"
#include "core/base/message.h"
#include "core/base/named.h"
#include "core/channels/channel_set.h"
#include "core/export/register_map.h"

namespace cf {

enum class RegisterMapFormat { Csv, Html, Json };
inline constexpr Named<RegisterMapFormat> kRegisterMapFormatNames[] = {
    {"csv", RegisterMapFormat::Csv}, {"html", RegisterMapFormat::Html}, {"json", RegisterMapFormat::Json}};

struct RegisterMapRequest {
  RegisterMapFormat format = RegisterMapFormat::Csv;
  ByteOrder order = ByteOrder::HighFirst;
  char separator = ',';
  // Device texts in the descriptions' primary language (as stored) instead of the user's.
  bool primary_device_texts = false;
  // The moment in the heading, in seconds since 1970; tests fix it, so that two exports
  // of the same configuration compare equal.
  std::function<std::int64_t()> clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
};

// The text of the map; refused when ParGen.xml cannot be read (the read mode would be a guess).
std::optional<Message> register_map_text(const AppPaths& paths, ChannelSet& set, const RegisterMapRequest& request,
                                         std::string& out);

// Where the export is offered first: "<configuration>-register-map.csv" in the
// configuration's folder.
std::filesystem::path default_register_map_file(const std::filesystem::path& configuration_folder);

// The same text written to `file` in one step.
std::optional<Message> export_register_map(const AppPaths& paths, ChannelSet& set, const RegisterMapRequest& request,
                                           const std::filesystem::path& file);

}  // namespace cf
