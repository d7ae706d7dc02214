/*
 * Builds the register map of an open channel set as CSV, HTML or JSON text and writes it to a file
 * the user chose. export_register_map first asks kept_file_refusal about the target, then has
 * register_map_text make the whole text, and only then writes, so a refusal at either step leaves
 * an existing file as it was.
 */
#include "core/actions/register_map_export.h"

#include "core/actions/kept_files.h"
#include "core/base/file_util.h"
#include "core/base/text_util.h"
#include "core/channels/data_map.h"
#include "core/comm/comm_params.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

std::optional<Message> register_map_text(const AppPaths& paths, ChannelSet& set, const RegisterMapRequest& request,
                                         std::string& out) {
  const ParGenFile par_gen = read_par_gen(AppPaths::par_gen_file(set.configuration_folder()));
  if (par_gen.status.is_malformed()) return malformed_file_message(par_gen.status);
  RegisterMap map =
      build_register_map(set, build_data_map(set), read_unit_symbols(paths.iolink_stadef() / kUnitDefinitionsFile),
                         request.order, reads_input_registers(par_gen), request.primary_device_texts);
  const CommParams comm = editor_values(par_gen);
  // The heading is filled by position: configuration name, IP address joined from its four parts,
  // port, software version and local time. The clock comes from the request, so a fixed one gives
  // a repeatable heading.
  map.heading = {path_utf8(set.configuration_folder().filename()),
                 comm[Comm::Modbus_TCP_Slave_IP1] + "." + comm[Comm::Modbus_TCP_Slave_IP2] + "." +
                     comm[Comm::Modbus_TCP_Slave_IP3] + "." + comm[Comm::Modbus_TCP_Slave_IP4],
                 comm[Comm::Modbus_TCP_Slave_Port], ProductIdentity::software_version,
                 platform::local_date_time(request.clock())};
  // Names from a description may carry bytes that are no UTF-8; the export says it is.
  switch (request.format) {
    case RegisterMapFormat::Html:
      out = repaired_utf8(register_map_html(map));
      break;
    case RegisterMapFormat::Json:
      out = repaired_utf8(register_map_json(map));
      break;
    case RegisterMapFormat::Csv:
      out = repaired_utf8(register_map_csv(map, request.separator));
      break;
  }
  return std::nullopt;
}

std::optional<Message> export_register_map(const AppPaths& paths, ChannelSet& set, const RegisterMapRequest& request,
                                           const std::filesystem::path& file) {
  if (auto kept = kept_file_refusal(paths, file)) return kept;
  std::string text;
  if (auto refusal = register_map_text(paths, set, request, text)) return refusal;
  return write_chosen_file(file, text);
}

// For a folder "Line1" this gives Line1/Line1-register-map.csv. No format is passed in, so the
// ending is .csv whichever one is exported.
fs::path default_register_map_file(const fs::path& configuration_folder) {
  return configuration_folder / utf8_path(path_utf8(configuration_folder.filename()) + "-register-map.csv");
}

}  // namespace cf
