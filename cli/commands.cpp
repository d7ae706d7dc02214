#include "cli/commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/app/app_paths.h"
#include "core/app/configuration_lock.h"
#include "core/app/configurations.h"
#include "core/app/file_util.h"
#include "core/app/settings.h"
#include "core/app/text_util.h"
#include "core/channels/channel_check.h"
#include "core/channels/channel_set.h"
#include "core/channels/data_map.h"
#include "core/comm/comm_params.h"
#include "core/export/register_map.h"
#include "core/image/image_build.h"
#include "core/image/image_report.h"
#include "core/iodd/catalog.h"
#include "core/iodd/iodd_model.h"
#include "core/iodd/package.h"
#include "cli/iodd_describe.h"
#include "core/lang/text_ids.h"
#include "core/lang/ui_texts.h"
#include "core/update/update_device.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

// What every command that works on the program folder needs.
struct Context {
  AppPaths paths;
  UiTexts texts;
  std::ostream& out;
  std::ostream& err;

  // `language`, when not empty, is used for this run instead of the stored one.
  Context(AppPaths p, const std::string& language, std::ostream& o, std::ostream& e)
      : paths(std::move(p)), out(o), err(e) {
    std::string chosen = language.empty() ? read_settings(paths.settings_file()).language : language;
    texts.select_language(paths.language(), chosen);
  }

  int refuse(const Message& m) {
    err << texts.render(m) << '\n';
    return kRefused;
  }
};

// The folder of an existing configuration, or the refusal a step gives without one.
std::optional<fs::path> configuration(Context& c, const std::string& name) {
  ActiveProject project;
  activate_configuration(c.paths, project, name);
  if (!project.active()) {
    c.refuse(error_message(ui::kProjectNotValid));
    return std::nullopt;
  }
  return project.folder;
}

// ParGen.xml as the editor shows it; nothing when it cannot be parsed (reported).
std::optional<CommParams> load_comm(Context& c, const fs::path& folder) {
  const ParGenFile f = read_par_gen(AppPaths::par_gen_file(folder));
  if (f.status.is_malformed()) {
    c.refuse(malformed_file_message(f.status));
    return std::nullopt;
  }
  return editor_values(f);
}

int cmd_show(Context& c, const std::string& name) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  const auto params = load_comm(c, *folder);
  if (!params) return kRefused;
  for (int i = 0; i < kCommCount; ++i)
    c.out << comm_element(static_cast<Comm>(i)) << '=' << params->values[static_cast<std::size_t>(i)] << '\n';
  return 0;
}

int cmd_set(Context& c, const std::string& name, const std::vector<std::string>& assignments) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  ConfigurationLock lock(*folder);
  if (const auto busy = lock.acquire()) return c.refuse(*busy);
  auto params = load_comm(c, *folder);
  if (!params) return kRefused;
  for (const std::string& a : assignments) {
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      c.err << "Expected ELEMENT=VALUE, got '" << a << "'\n";
      return kUsage;
    }
    if (const auto refusal = apply_comm_value(*params, a.substr(0, eq), a.substr(eq + 1))) return c.refuse(*refusal);
  }
  if (const auto failure = Controllo_Dati(*params)) return c.refuse(*failure);
  if (const auto failure = write_par_gen(AppPaths::par_gen_file(*folder), *params)) return c.refuse(*failure);
  c.out << "Saved " << assignments.size() << (assignments.size() == 1 ? " value" : " values") << " in ParGen.xml of "
        << name << '\n';
  return 0;
}

int cmd_iodd(const std::string& file, const fs::path& standard_definitions, std::ostream& out, std::ostream& err) {
  TIODD iodd;
  iodd.StandardDef_Path = standard_definitions;
  const LoadStatus decoded = iodd.Decode_IODD(utf8_path(file), false);
  if (decoded.is_missing()) {
    err << "No such file: " << file << '\n';
    return kRefused;
  }
  if (!decoded) {
    err << decoded.what() << '\n';
    return kRefused;
  }
  describe_iodd(iodd, out);
  return 0;
}

// The channel editor's model opened on a configuration; nothing when it cannot be
// edited safely (reported).
std::unique_ptr<ChannelSet> open_channels(Context& c, const fs::path& folder) {
  auto set = std::make_unique<ChannelSet>(c.paths, folder);
  // A channel file that cannot be read would be overwritten by an empty one, and a
  // ParGen.xml that cannot be read gives the wrong ports.
  const LoadStatus status = set->open();
  for (const LoadStatus& s : {set->par_gen_status(), status}) {
    if (!s.is_malformed()) continue;
    c.refuse(malformed_file_message(s));
    return nullptr;
  }
  // Devices that cannot be read are reported by the check (IO-Link ports) or kept
  // silently with their stored items (other modes).
  return set;
}

int port_index(Context& c, const ChannelSet& set, const std::string& port_text) {
  // Decimal only: "0x1" or " 1" is not a port.
  const auto port = parse_int32(port_text);
  if (!port || *port < 1 || *port > set.Num_Channels) {
    c.err << "PORT must be from 1 to " << set.Num_Channels << " for this device variant\n";
    return -1;
  }
  return *port - 1;
}

// OK of the channel editor: check (warnings printed), fill the names, save.
int check_and_save(Context& c, ChannelSet& set, bool save) {
  const std::vector<Message> check = Check_Configuration(set);
  for (const Message& m : check) c.err << c.texts.render(m) << '\n';
  if (has_error(check)) return kRefused;
  if (!save) return 0;
  set.fill_names();
  if (const auto failure = set.Save_Configuration()) return c.refuse(*failure);
  return 0;
}

// Opens the channels of a configuration and runs `edit` on one port, then OK; `done`
// says what was done.
template <typename Edit>
int edit_port(Context& c, const std::string& name, const std::string& port, const std::string& done, Edit&& edit) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  ConfigurationLock lock(*folder);
  if (const auto busy = lock.acquire()) return c.refuse(*busy);
  auto set = open_channels(c, *folder);
  if (!set) return kRefused;
  const int ch = port_index(c, *set, port);
  if (ch < 0) return kUsage;
  if (const int refused = edit(*set, ch)) return refused;
  if (const int refused = check_and_save(c, *set, true)) return refused;
  c.out << "Port " << ch + 1 << " of " << name << ": " << done << "; checked and saved\n";
  return 0;
}

int cmd_bind(Context& c, const std::string& name, const std::string& port, const std::string& catalog_file) {
  return edit_port(c, name, port, catalog_file + " bound (IO-Link)", [&](ChannelSet& set, int ch) {
    const auto refusal = set.bind_io_link(ch, path_utf8(utf8_path(catalog_file).filename()));
    return refusal ? c.refuse(*refusal) : 0;
  });
}

int cmd_unbind(Context& c, const std::string& name, const std::string& port) {
  return edit_port(c, name, port, "device removed", [](ChannelSet& set, int ch) {
    set.unbind(ch);
    return 0;
  });
}

int cmd_mode(Context& c, const std::string& name, const std::string& port, const std::string& mode) {
  return edit_port(c, name, port, "mode " + mode,
                   [&](ChannelSet& set, int ch) { return set.set_mode(ch, mode) ? 0 : kUsage; });
}

int cmd_check(Context& c, const std::string& name) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  auto set = open_channels(c, *folder);
  if (!set) return kRefused;
  if (const int refused = check_and_save(c, *set, false)) return refused;
  c.out << name << ": the configuration check found no error\n";
  return 0;
}

// Where an item lies: "10.0" for one bit, "11.0-12.7" for whole bytes.
std::string place(const MapItem& m) {
  std::string s = std::to_string(m.byte) + "." + std::to_string(m.bit);
  if (m.bytes == 0) return s;
  const std::int64_t last = m.byte * 8 + m.bit + m.bytes * 8 - 1;
  return s + "-" + std::to_string(last / 8) + "." + std::to_string(last % 8);
}

int cmd_map(Context& c, const std::string& name) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  auto set = open_channels(c, *folder);
  if (!set) return kRefused;
  set->fill_names();
  const DataMap map = build_data_map(*set);
  for (const DataArea area : {DataArea::Input, DataArea::Output}) {
    c.out << (area == DataArea::Input ? "Input area" : "Output area") << " (byte.bit)\n";
    std::vector<const MapItem*> items;
    for (const MapItem& m : map.items)
      if (m.area == area) items.push_back(&m);
    std::stable_sort(items.begin(), items.end(),
                     [](const MapItem* a, const MapItem* b) { return a->byte * 8 + a->bit < b->byte * 8 + b->bit; });
    for (const MapItem* m : items) {
      std::string where = place(*m);
      where.resize(std::max<std::size_t>(where.size(), 14), ' ');
      c.out << "  " << where << describe(*m) << '\n';
    }
  }
  if (map.overlaps.empty()) {
    c.out << "No overlaps\n";
    return 0;
  }
  c.out << "Overlaps:\n";
  for (const MapOverlap& o : map.overlaps)
    c.out << "  " << (o.area == DataArea::Input ? "input " : "output ") << o.byte << "." << o.bit << ": "
          << describe(map.items[o.first]) << " and " << describe(map.items[o.second]) << '\n';
  return kRefused;
}

// Builds and writes both images under the lock the caller holds.
int build_and_write(Context& c, const fs::path& folder) {
  Images images;
  if (const auto refusal = build_images(c.paths, folder, images)) return c.refuse(*refusal);
  if (const auto failure = write_bank_files(folder, images)) return c.refuse(*failure);
  c.out << "bin/bank1.bin: " << images.bank1.size() << " bytes, bin/bank2.bin: " << images.bank2.size() << " bytes\n";
  return 0;
}

int cmd_build(Context& c, const std::string& name) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  ConfigurationLock lock(*folder);
  if (const auto busy = lock.acquire()) return c.refuse(*busy);
  return build_and_write(c, *folder);
}

// "A.B.C.D" as the four boxes of the update dialog; anything that is not four parts
// is refused later like a bad part.
IpParts address_parts(const std::string& text) { return split_ip(text).value_or(IpParts{text}); }

int cmd_ping(Context& c, const std::string& address) {
  const auto host = ip_host(address_parts(address));
  if (!host) return c.refuse(error_message(ui::kCheckIpAddress));
  const PingResult r = Send_Ping(*host, icmp_echo, system_clock_for_ping());
  if (const auto m = ping_message(r)) return c.refuse(*m);
  c.out << *host << " answered\n";
  return 0;
}

int cmd_update(Context& c, const std::string& name, const std::string& address, const std::string& option,
               bool read_back) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  // Held until the updater ends, so nothing rewrites the images it is sending.
  ConfigurationLock lock(*folder);
  if (const auto busy = lock.acquire()) return c.refuse(*busy);
  if (const int refused = build_and_write(c, *folder)) return refused;

  const UpdateOption chosen = option == "firmware"        ? UpdateOption::Firmware
                              : option == "configuration" ? UpdateOption::Configuration
                                                          : UpdateOption::FirmwareAndConfiguration;
  const UpdateJob job{address_parts(address), chosen, read_back};
  Conf_Settings settings = read_settings(c.paths.settings_file());
  UpdateMemory memory;  // kept per command, as the dialog keeps it only while it runs
  const UpdateRun run = run_update(c.paths, *folder, job, settings, memory, UpdateServices{});
  if (run.ping.answered) {
    if (const auto failure = write_settings(c.paths.settings_file(), settings)) c.refuse(*failure);
  }
  if (run.message) return c.refuse(*run.message);
  if (run.updater.result == StartResult::TimedOut)
    c.out << path_utf8(c.paths.updater()) << " is still running; not waiting for it any longer\n";
  else
    c.out << path_utf8(c.paths.updater()) << " has ended\n";
  return 0;
}

int cmd_export(Context& c, const std::string& name, const std::string& format, const std::string& order,
               const std::string& separator, const std::string& output) {
  const auto folder = configuration(c, name);
  if (!folder) return kRefused;
  auto set = open_channels(c, *folder);
  if (!set) return kRefused;
  const auto params = load_comm(c, *folder);
  if (!params) return kRefused;
  set->fill_names();
  const RegisterMap map =
      build_register_map(*set, build_data_map(*set), read_unit_symbols(c.paths.iolink_stadef() / kUnitDefinitionsFile),
                         order == "low-first" ? ByteOrder::LowFirst : ByteOrder::HighFirst,
                         params->values[static_cast<std::size_t>(Comm::Modbus_TCP_Slave_Read_Input_Register)] != "0");
  const std::string text = format == "html" ? register_map_html(map) : register_map_csv(map, separator[0]);
  if (output.empty()) {
    c.out << text;
    return 0;
  }
  if (const auto failure = write_file_atomic(utf8_path(output), text)) return c.refuse(*failure);
  c.out << "Wrote the register map of " << name << " to " << output << '\n';
  return 0;
}

int cmd_inspect(Context& c, const std::string& file, bool json) {
  const ImageReport r = inspect_image_file(utf8_path(file));
  c.out << (json ? report_json(r) : report_text(r));
  return r.problems.empty() ? 0 : kRefused;
}

int cmd_diff(Context& c, const std::string& a, const std::string& b) {
  const ImageReport ra = inspect_image_file(utf8_path(a));
  const ImageReport rb = inspect_image_file(utf8_path(b));
  for (const ImageReport* r : {&ra, &rb})
    for (const std::string& p : r->problems) c.err << "PROBLEM: " << p << '\n';
  const std::vector<std::string> lines = diff_reports(ra, rb);
  for (const std::string& l : lines) c.out << l << '\n';
  return lines.empty() && ra.problems.empty() && rb.problems.empty() ? 0 : kRefused;
}

int cmd_catalog(Context& c) {
  std::vector<fs::path> files = catalog_files(c.paths);
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& f : files) {
    const CatalogEntry e = read_catalog_entry(c.paths, f, true);  // the revision needs the whole description
    c.out << e.file;
    if (!e.problem.empty()) {
      c.out << "  (cannot be read: " << e.problem << ")\n";
      continue;
    }
    c.out << "  " << e.vendor << " - " << e.device << "  (IODD " << e.revision << "; pictures: ";
    for (std::size_t i = 0; i < e.pictures.size(); ++i) c.out << (i ? ", " : "") << e.pictures[i];
    c.out << (e.pictures.empty() ? "none)\n" : ")\n");
  }
  return 0;
}

// Add IODD: a description, or a vendor's package with its pictures. An existing file is
// replaced only with --overwrite; otherwise nothing is copied.
int cmd_catalog_add(Context& c, const std::string& file, bool overwrite) {
  const fs::path source = utf8_path(file);
  IoddPackage package;
  if (upper(path_utf8(source.extension())) == ".ZIP") {
    if (const auto refusal = read_iodd_package(source, c.paths.iolink_stadef(), package)) return c.refuse(*refusal);
  } else {
    const auto bytes = file_bytes(source);
    TIODD iodd;
    iodd.StandardDef_Path = c.paths.iolink_stadef();
    if (!bytes)
      return c.refuse(error_message(ui::kCatalogCopyFailed, {path_utf8(source.filename()), "cannot be read"}));
    if (const LoadStatus decoded = iodd.Decode_IODD_Buffer(*bytes, source, true); !decoded)
      return c.refuse(error_message(ui::kCatalogCopyFailed, {path_utf8(source.filename()), decoded.what()}));
    package.descriptions.push_back({path_utf8(source.filename()), *bytes});
    for (const std::string& picture : referenced_pictures(*bytes))
      if (const auto p = file_bytes(source.parent_path() / utf8_path(picture)))
        package.pictures.push_back({picture, *p});
  }
  c.paths.ensure_folders();
  const std::vector<PackageTarget> targets = package_targets(c.paths, package);
  for (const PackageTarget& t : targets)
    if (t.add.exists && !overwrite) {
      c.err << path_utf8(t.add.target) << " is already in the catalog; nothing was copied (--overwrite replaces)\n";
      return kRefused;
    }
  for (const PackageTarget& t : targets)
    if (const auto failure = write_into_catalog(t)) return c.refuse(*failure);
  c.out << "Added " << package.descriptions.size()
        << (package.descriptions.size() == 1 ? " description" : " descriptions") << " and " << package.pictures.size()
        << (package.pictures.size() == 1 ? " picture" : " pictures") << " to " << path_utf8(c.paths.iodd_catalog())
        << '\n';
  return 0;
}

int cmd_new(Context& c, const std::string& name) {
  c.paths.ensure_folders();
  if (const auto refusal = create_configuration(c.paths, name)) return c.refuse(*refusal);
  c.out << "Created configuration " << name << '\n';
  return 0;
}

int cmd_list(Context& c) {
  for (const std::string& name : list_configurations(c.paths)) c.out << name << '\n';
  return 0;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"CF52816 configurator - command line", "cf52816-cli"};
  app.set_version_flag("--version", std::string("cf52816-cli ") + ProductIdentity::software_version);
  app.footer("Without --program-dir the folders the configurator itself uses. Each command has --help.");
  app.require_subcommand(1);
  std::string program_dir, language;
  app.add_option("--program-dir", program_dir, "Program folder (default: the folder of this executable)");
  app.add_option("--language", language, "Language of the messages for this run (a file of LANGUAGE, without .lng)");

  std::string name;
  CLI::App* new_cmd = app.add_subcommand("new", "Create a new configuration");
  new_cmd->add_option("NAME", name, "Configuration name")->required();
  CLI::App* list_cmd = app.add_subcommand("list", "List the configurations");
  CLI::App* show_cmd = app.add_subcommand("show", "Print the communication parameters as ELEMENT=VALUE lines");
  show_cmd->add_option("NAME", name, "Configuration name")->required();
  std::vector<std::string> assignments;
  CLI::App* set_cmd = app.add_subcommand("set", "Set communication parameters, validated like OK in the editor");
  set_cmd->add_option("NAME", name, "Configuration name")->required();
  set_cmd->add_option("ELEMENT=VALUE", assignments, "Values to set")->required();
  std::string port, catalog_file, mode;
  CLI::App* bind_cmd = app.add_subcommand(
      "bind", "Bind a catalog IODD to a port, as the channel editor does (mode IO-Link), check and save");
  bind_cmd->add_option("NAME", name, "Configuration name")->required();
  bind_cmd->add_option("PORT", port, "Port, from 1")->required();
  bind_cmd->add_option("CATALOG_FILE", catalog_file, "File name in IODD_Catalog")->required();
  CLI::App* unbind_cmd =
      app.add_subcommand("unbind", "Remove the device of a port (an IO-Link port becomes Disable), check and save");
  unbind_cmd->add_option("NAME", name, "Configuration name")->required();
  unbind_cmd->add_option("PORT", port, "Port, from 1")->required();
  CLI::App* mode_cmd = app.add_subcommand("mode", "Set the mode of a port, check and save");
  mode_cmd->add_option("NAME", name, "Configuration name")->required();
  mode_cmd->add_option("PORT", port, "Port, from 1")->required();
  mode_cmd->add_option("MODE", mode, "Disable, IO-Link, DIn or DOut")
      ->required()
      ->check(CLI::IsMember({"Disable", "IO-Link", "DIn", "DOut"}));
  CLI::App* check_cmd = app.add_subcommand("check", "Run the configuration check: warnings and the first error");
  check_cmd->add_option("NAME", name, "Configuration name")->required();
  CLI::App* map_cmd = app.add_subcommand("map", "Print which bits of both data areas the items take, and the overlaps");
  map_cmd->add_option("NAME", name, "Configuration name")->required();
  CLI::App* build_cmd = app.add_subcommand("build", "Compile bin/bank1.bin and bin/bank2.bin");
  build_cmd->add_option("NAME", name, "Configuration name")->required();
  std::string address, update_option = "all";
  bool no_read_back = false;
  CLI::App* ping_cmd = app.add_subcommand("ping", "Ask whether the gateway answers an ICMP echo, as before an update");
  ping_cmd->add_option("ADDRESS", address, "IPv4 address A.B.C.D")->required();
  CLI::App* update_cmd = app.add_subcommand(
      "update", "Build the images, ping the gateway, write Ethernet_Update.xml and start the updater");
  update_cmd->add_option("NAME", name, "Configuration name")->required();
  update_cmd->add_option("--ip", address, "IPv4 address of the gateway, A.B.C.D")->required();
  update_cmd->add_option("--option", update_option, "What to update (default all)")
      ->check(CLI::IsMember({"all", "firmware", "configuration"}));
  update_cmd->add_flag("--no-read-back", no_read_back, "Do not read back what was written");
  std::string export_format = "csv", byte_order = "high-first", separator = ",", output_file;
  CLI::App* export_cmd =
      app.add_subcommand("export", "Write the Modbus register map of a configuration (stdout without -o)");
  export_cmd->add_option("NAME", name, "Configuration name")->required();
  export_cmd->add_option("--format", export_format, "csv (default) or html")->check(CLI::IsMember({"csv", "html"}));
  export_cmd->add_option("--byte-order", byte_order, "Byte order assumed in a register (default high-first)")
      ->check(CLI::IsMember({"high-first", "low-first"}));
  export_cmd->add_option("--separator", separator, "CSV separator, ',' (default) or ';'")
      ->check(CLI::IsMember({",", ";"}));
  export_cmd->add_option("-o,--output", output_file, "File to write");
  std::string image_a, image_b;
  bool json = false;
  CLI::App* inspect_cmd = app.add_subcommand("inspect", "Decode a bank1.bin or bank2.bin; exit 1 when inconsistent");
  inspect_cmd->add_option("FILE", image_a, "Image file")->required();
  inspect_cmd->add_flag("--json", json, "Print JSON");
  CLI::App* diff_cmd = app.add_subcommand("diff", "Compare two images field by field; exit 1 when they differ");
  diff_cmd->add_option("A", image_a, "First image")->required();
  diff_cmd->add_option("B", image_b, "Second image")->required();
  std::string iodd_file, standard_dir;
  CLI::App* iodd_cmd = app.add_subcommand("iodd", "Print a decoded IODD device description");
  iodd_cmd->add_option("FILE", iodd_file, "IODD file")->required();
  iodd_cmd->add_option("--standard-definitions", standard_dir,
                       "Folder of the IO-Link standard definitions (default: IOLink_StaDef of the program folder)");
  CLI::App* lang_cmd = app.add_subcommand("lang", "UI texts");
  lang_cmd->require_subcommand(1);
  std::string export_file;
  CLI::App* lang_export = lang_cmd->add_subcommand("export", "Print the built-in texts as a .lng file");
  lang_export->add_option("--output", export_file, "Write them to this file instead");
  CLI::App* lang_list = lang_cmd->add_subcommand("list", "List the languages of the LANGUAGE folder");
  CLI::App* catalog_cmd = app.add_subcommand("catalog", "The IODD catalog");
  catalog_cmd->require_subcommand(1);
  CLI::App* catalog_list = catalog_cmd->add_subcommand("list", "File, vendor, device, revision and pictures found");
  std::string add_file;
  bool overwrite = false;
  CLI::App* catalog_add =
      catalog_cmd->add_subcommand("add", "Add a description (.xml) or a vendor's package (.zip) with its pictures");
  catalog_add->add_option("FILE", add_file, "IODD file or package")->required();
  catalog_add->add_flag("--overwrite", overwrite, "Replace files already in the catalog");
  const std::pair<CLI::App*, const char*> examples[] = {
      {new_cmd, "cf52816-cli new \"Line 1\""},
      {list_cmd, "cf52816-cli list"},
      {show_cmd, "cf52816-cli show \"Line 1\""},
      {set_cmd, "cf52816-cli set \"Line 1\" Modbus_TCP_Slave_IP4=20 Modbus_TCP_Slave_Port=502"},
      {bind_cmd, "cf52816-cli bind \"Line 1\" 1 Demo-Devices-PS200-20261212-IODD1.1.xml"},
      {unbind_cmd, "cf52816-cli unbind \"Line 1\" 1"},
      {mode_cmd, "cf52816-cli mode \"Line 1\" 2 Disable"},
      {check_cmd, "cf52816-cli check \"Line 1\""},
      {map_cmd, "cf52816-cli map \"Line 1\""},
      {build_cmd, "cf52816-cli build \"Line 1\""},
      {ping_cmd, "cf52816-cli ping 192.168.2.205"},
      {update_cmd, "cf52816-cli update \"Line 1\" --ip 192.168.2.205 --option configuration"},
      {export_cmd, "cf52816-cli export \"Line 1\" --separator ';' -o registers.csv"},
      {inspect_cmd, "cf52816-cli inspect \"PROJECTS/Line 1/bin/bank2.bin\""},
      {diff_cmd, "cf52816-cli diff old/bank2.bin \"PROJECTS/Line 1/bin/bank2.bin\""},
      {iodd_cmd, "cf52816-cli iodd IODD_Catalog/Demo-Devices-PS200-20261212-IODD1.1.xml"},
      {lang_export, "cf52816-cli lang export --output English.lng"},
      {lang_list, "cf52816-cli lang list"},
      {catalog_list, "cf52816-cli catalog list"},
      {catalog_add, "cf52816-cli catalog add Vendor-Device-IODD1.1.zip"},
  };
  for (const auto& [command, example] : examples) command->footer(std::string("Example:\n  ") + example);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    err << e.what() << '\n';
    for (const CLI::App* sub : app.get_subcommands()) err << sub->help();
    return kUsage;
  }

  if (*lang_export) {
    if (export_file.empty()) {
      out << export_language_file();
      return 0;
    }
    if (const auto failure = write_file_atomic(utf8_path(export_file), export_language_file())) {
      err << UiTexts().render(*failure) << '\n';
      return kRefused;
    }
    out << "Wrote the built-in texts to " << export_file << '\n';
    return 0;
  }

  // --program-dir is a portable program folder; without it, the folders the GUI uses.
  const AppPaths program =
      program_dir.empty() ? AppPaths::for_executable(executable_folder()) : AppPaths(utf8_path(program_dir));
  if (*iodd_cmd)
    return cmd_iodd(iodd_file, standard_dir.empty() ? program.iolink_stadef() : utf8_path(standard_dir), out, err);
  if (*lang_list) {
    for (const std::string& file : language_files(program.language())) out << file.substr(0, file.size() - 4) << '\n';
    return 0;
  }
  Context ctx(program, language, out, err);
  if (*new_cmd) return cmd_new(ctx, name);
  if (*list_cmd) return cmd_list(ctx);
  if (*show_cmd) return cmd_show(ctx, name);
  if (*bind_cmd) return cmd_bind(ctx, name, port, catalog_file);
  if (*unbind_cmd) return cmd_unbind(ctx, name, port);
  if (*mode_cmd) return cmd_mode(ctx, name, port, mode);
  if (*check_cmd) return cmd_check(ctx, name);
  if (*build_cmd) return cmd_build(ctx, name);
  if (*map_cmd) return cmd_map(ctx, name);
  if (*set_cmd) return cmd_set(ctx, name, assignments);
  if (*ping_cmd) return cmd_ping(ctx, address);
  if (*catalog_list) return cmd_catalog(ctx);
  if (*catalog_add) return cmd_catalog_add(ctx, add_file, overwrite);
  if (*export_cmd) return cmd_export(ctx, name, export_format, byte_order, separator, output_file);
  if (*inspect_cmd) return cmd_inspect(ctx, image_a, json);
  if (*diff_cmd) return cmd_diff(ctx, image_a, image_b);
  if (*update_cmd) return cmd_update(ctx, name, address, update_option, !no_read_back);
  return kUsage;
}

}  // namespace cf
