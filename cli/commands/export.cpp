// The register map: export.
#include "cli/commands/groups.h"

#include <memory>

#include "cli/commands/common.h"
#include "core/actions/channel_edit.h"
#include "core/actions/register_map_export.h"
#include "core/base/text_ids.h"
#include "core/channels/channel_set.h"

namespace cf {

namespace fs = std::filesystem;

int cmd_export(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  std::unique_ptr<ChannelSet> set;
  if (const auto refusal = read_channels(c.paths, *folder, kWait, set)) return c.refuse(*refusal);
  RegisterMapRequest request{named_value(kRegisterMapFormatNames, a.format).value_or(RegisterMapFormat::Csv),
                             named_value(kByteOrderNames, a.byte_order).value_or(ByteOrder::HighFirst),
                             a.separator.empty() ? ',' : a.separator[0]};
  request.primary_device_texts = a.device_language == "primary";
  if (a.output.empty()) {
    std::string text;
    if (const auto refusal = register_map_text(c.paths, *set, request, text)) return c.refuse(*refusal);
    c.bytes_out() << text;
    return 0;
  }
  if (const auto failure = export_register_map(c.paths, *set, request, utf8_path(a.output))) return c.refuse(*failure);
  c.say(ui::kCliRegisterMapWritten, {a.name, path_utf8(fs::absolute(utf8_path(a.output)).lexically_normal())});
  return 0;
}

}  // namespace cf
