// The table of every command: what --help, the manual page, the completion and the
// dispatch all read.
#include "cli/command_table.h"

#include "cli/commands/common.h"
#include "cli/commands/groups.h"
#include "core/actions/register_map_export.h"
#include "core/channels/channel_view.h"
#include "core/update/job_file.h"

namespace cf {

namespace {

// "a, b, c or d".
std::string listed(const std::vector<std::string>& names) {
  // An empty list gives an empty string. Four names come out as "Disable, IO-Link, DIn or DOut".
  std::string out;
  // The test for the first name comes before the test for the last, so a list of one name gets no
  // " or " in front of it.
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return out;
}

}  // namespace

// Every command, in the order --help lists them. A group ("lang", "catalog") has no run.
const std::vector<Command>& commands() {
  // Built on the first call and kept until the program ends: make_cli_app stores the address of
  // each row beside its subcommand, and unknown_command holds pointers to rows, so the rows must
  // not move or be rebuilt. A group's row has to stand before its commands, because make_cli_app
  // looks the parent up by the text before the last blank ("catalog" for "catalog list") and CLI11
  // throws when it is not there yet. A row holds path, summary, example, options and run; a null
  // example or options is skipped, and a null run makes the row a group that requires a
  // subcommand.
  static const std::vector<Command> table = {
      {"new", "Create a new configuration", "cf52816-cli new \"Line 1\"", name_option, cmd_new},
      {"list", "List the configurations", "cf52816-cli list", json_option, cmd_list},
      {"show",
       "Print the communication parameters as ELEMENT=VALUE lines; with PORT, what pd, var, event and pin change",
       "cf52816-cli show \"Line 1\" 1",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         // Not required, since show without a port prints the communication parameters instead.
         // The parser checks no range here.
         app.add_option("PORT", a.port, "Port, from 1");
         app.add_flag("--show-secrets", a.show_secrets, "Print the web server password itself");
         json_option(app, a);
       },
       cmd_show},
      {"set", "Set communication parameters, validated like OK in the editor",
       "cf52816-cli set \"Line 1\" Modbus_TCP_Slave_IP=192.168.2.20 Modbus_TCP_Slave_Port=502",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         // At least one assignment is needed; with none, parsing fails and the run ends with
         // kUsage before cmd_set is reached. The parser does not look inside the words, so a
         // misspelt element gets past it.
         app.add_option("ELEMENT=VALUE", a.assignments, "Values to set")->required();
         // The footer set here is kept: make_cli_app calls the options first, then reads the
         // footer back and puts the example below it after a blank line.
         app.footer(settable_elements());
       },
       cmd_set},
      {"bind",
       "Bind a catalog IODD to a port and make it IO-Link, whatever its mode; place its items after the ports "
       "before it (a later port that would start inside them is placed again, its moves said), check and save",
       "cf52816-cli bind \"Line 1\" 1 Demo-Devices-PS200-20261212-IODD1.1.xml",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // The parser stores the text as typed and does not test for a file of that name, as it
         // may be just the start of one or words of the vendor and device.
         app.add_option("CATALOG_FILE", a.catalog_file,
                        "File name in IODD_Catalog, a unique start of one, or words of its vendor and device")
             ->required();
       },
       cmd_bind},
      {"unbind", "Remove the device of a port (an IO-Link port becomes Disable), check and save",
       "cf52816-cli unbind \"Line 1\" 1", port_options, cmd_unbind},
      {"mode",
       "Set the mode of a port (and its pins in the same step); ports that would start inside the bytes of the "
       "ports before them are placed again; check and save",
       "cf52816-cli mode \"Line 1\" 4 DIn pin4-position=40 pin4-bit=3",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // One list feeds both the help text and the check, so they cannot drift apart. The match
         // is exact, case included: DIN fails with "MODE: DIN not in {Disable,IO-Link,DIn,DOut}",
         // and suggest_for cuts the three letters between ": " and " not in {" out of that message
         // to offer the nearest mode.
         app.add_option("MODE", a.mode, listed(port_modes()))->required()->check(CLI::IsMember(port_modes()));
         app.add_option("FIELD=VALUE", a.assignments, "Pin values, as pin takes them");
       },
       cmd_mode},
      {"pd", "Change a process data item of a port: position, bit, gradient, offset, unit",
       "cf52816-cli pd \"Line 1\" 1 in V_Pressure position=4 bit=0",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // Exact match again, so "In" is a usage error and cmd_pd does not run.
         app.add_option("SIDE", a.side, "in or out")->required()->check(CLI::IsMember({"in", "out"}));
         // Kept as text, because the three forms cannot share a number. In a POSIX shell #ROW
         // needs quotes: an unquoted word that starts with # opens a comment, and the assignments
         // after it would be lost too.
         app.add_option("ITEM", a.item, "ID, ID:SUBINDEX or #ROW as show NAME PORT lists them")->required();
         // Added last, as it takes however many words are left. The field names serve as help text
         // only; the parser does not compare the words with them.
         app.add_option("FIELD=VALUE", a.assignments, field_names(kProcessDataFields))->required();
       },
       cmd_pd},
      {"var", "Change a variable of a port: enable, value, write mode and time, positions",
       "cf52816-cli var \"Line 1\" 1 66:1 enable=yes position=10 bit=0 on-timer=yes time=500",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // The example's 66:1 is index 66, subindex 1; the colon is why this is read as text.
         app.add_option("ITEM", a.item, "INDEX or INDEX:SUBINDEX as show NAME PORT lists them")->required();
         app.add_option("FIELD=VALUE", a.assignments, field_names(kVariableFields))->required();
       },
       cmd_var},
      {"event", "Change an event of a port: enable, timeout, position, bit, mnemonic",
       "cf52816-cli event \"Line 1\" 1 16912 enable=yes position=20 bit=3",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // Goes into the same field as the ITEM of pd and var and the N of variant. They do not
         // collide, because require_subcommand(1) lets one command through per run. Being text, a
         // code that is no number still passes the parser.
         app.add_option("CODE", a.item, "Event code as show NAME PORT lists it")->required();
         app.add_option("FIELD=VALUE", a.assignments, field_names(kEventFields))->required();
       },
       cmd_event},
      {"pin", "Change the pins and the time-out of a port: pin 2 read, pin 2 / pin 4 position and bit",
       "cf52816-cli pin \"Line 1\" 3 pin2-read=yes pin2-position=30 pin2-bit=1",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         // The pin is part of the field name (pin2-bit=1), so no word for it stands between the
         // port and the assignments.
         app.add_option("FIELD=VALUE", a.assignments, field_names(kPinFields))->required();
       },
       cmd_pin},
      {"variant",
       "Choose the process data condition of a port and place its items again (later ports follow where they must)",
       "cf52816-cli variant \"Line 1\" 1 2",
       [](CLI::App& app, CommandArgs& a) {
         port_options(app, a);
         app.add_option("N", a.item, "Condition number as show NAME PORT lists it, from 1")->required();
       },
       cmd_variant},
      {"place",
       "Place the items of a port's device and of every later port again, each after the ports before it (scaling, "
       "events and variables kept); every item that moves is said with its old and new place",
       "cf52816-cli place \"Line 1\" 2",
       [](CLI::App& app, CommandArgs& a) {
         // name_option with a PORT of its own, rather than port_options, because the port may be
         // left out here.
         name_option(app, a);
         app.add_option("PORT", a.port, "Port, from 1 (default 1: every port)");
       },
       cmd_place},
      {"check", "Run the configuration check: warnings and the first error", "cf52816-cli check \"Line 1\"",
       name_and_json, cmd_check},
      {"map", "Print which bits of both data areas the items take, and the overlaps", "cf52816-cli map \"Line 1\"",
       name_and_json, cmd_map},
      {"build", "Compile bin/bank1.bin and bin/bank2.bin", "cf52816-cli build \"Line 1\"", name_option, cmd_build},
      {"ping", "Ask whether the gateway answers an ICMP echo, as before an update", "cf52816-cli ping 192.168.2.205",
       [](CLI::App& app, CommandArgs& a) { app.add_option("ADDRESS", a.address, "IPv4 address A.B.C.D")->required(); },
       cmd_ping},
      {"update", "Build the images, ping the gateway, write Ethernet_Update.xml and start the updater",
       "cf52816-cli update \"Line 1\" --ip 192.168.2.205 --option configuration",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         // Written as an option but required: without it parsing fails, so no image is built and
         // no gateway is pinged. cmd_update splits the text with address_parts.
         app.add_option("--ip", a.address, "IPv4 address of the gateway, A.B.C.D")->required();
         // The check and cmd_update's named_value read the same table, so a name added there is
         // accepted here as well. Left out, the value falls back to FirmwareAndConfiguration.
         app.add_option("--option", a.update_option, "What to update (default all)")
             ->check(CLI::IsMember(names_of(kUpdateOptionNames)));
         // Stored in the negative: cmd_update hands on !a.no_read_back, so reading back is on
         // unless this flag is given.
         app.add_flag("--no-read-back", a.no_read_back, "Do not read back what was written");
       },
       cmd_update},
      {"serve", "Serve the built images' data areas over Modbus TCP: a virtual gateway for testing a PLC program",
       "cf52816-cli serve \"Line 1\" --port 1502 --value 1:in:PI_Pressure=2.5", serve_options, cmd_serve},
      {"monitor", "Show every item's live value read from a gateway (real or virtual) over Modbus TCP",
       "cf52816-cli monitor \"Line 1\" --ip 127.0.0.1 --port 1502 --once", monitor_options, cmd_monitor},
      {"write", "Write an output item of a gateway over Modbus TCP, in engineering units",
       "cf52816-cli write \"Line 1\" 2 PO_Setpoint 12.5 --ip 127.0.0.1 --port 1502 --yes", write_options, cmd_write},
      {"export", "Write the Modbus register map of a configuration (stdout without -o)",
       "cf52816-cli export \"Line 1\" --separator ';' -o registers.csv",
       [](CLI::App& app, CommandArgs& a) {
         name_option(app, a);
         // The word json here is not the --json flag that run_cli searches the arguments for, so a
         // failed export with --format json reports plain text on standard error, not a JSON error
         // object.
         app.add_option("--format", a.format, "csv (default), html, or json (its schema: docs/json/)")
             ->check(CLI::IsMember(names_of(kRegisterMapFormatNames)));
         app.add_option("--byte-order", a.byte_order, "Byte order assumed in a register (default high-first)")
             ->check(CLI::IsMember(names_of(kByteOrderNames)));
         // A shell takes a bare ; as the end of the command, hence the quotes in the example.
         app.add_option("--separator", a.separator, "CSV separator, ',' (default) or ';'")
             ->check(CLI::IsMember({",", ";"}));
         // Without it the bytes are meant for standard output, where Context::bytes_out picks the
         // raw stream for a file or pipe and the defused one for a terminal.
         app.add_option("-o,--output", a.output, "File to write");
         app.add_option("--device-language", a.device_language,
                        "Device names in the program's language where the description has it (program, the "
                        "default) or in the description's primary language, as stored (primary)")
             ->check(CLI::IsMember({"program", "primary"}));
       },
       cmd_export},
      {"inspect", "Decode a bank1.bin or bank2.bin, or both images of a configuration; exit 1 when inconsistent",
       "cf52816-cli inspect \"Line 1\"",
       [](CLI::App& app, CommandArgs& a) {
         // No check that the file exists, since that would reject the name of a configuration.
         app.add_option("FILE", a.file, "Image file, or the name of a configuration")->required();
         json_option(app, a);
       },
       cmd_inspect},
      {"diff", "Compare two images field by field; exit 1 when they differ",
       "cf52816-cli diff old/bank2.bin \"PROJECTS/Line 1/bin/bank2.bin\"",
       [](CLI::App& app, CommandArgs& a) {
         app.add_option("A", a.file, "First image")->required();
         app.add_option("B", a.second_file, "Second image")->required();
         // An exit status of 1 does not replace the comparison: run_cli prints the JSON error
         // object only when the command wrote no answer, so differences already written are passed
         // on as they are.
         json_option(app, a);
       },
       cmd_diff},
      {"iodd", "Print a decoded IODD device description",
       "cf52816-cli iodd IODD_Catalog/Demo-Devices-PS200-20261212-IODD1.1.xml",
       [](CLI::App& app, CommandArgs& a) {
         // A path to the file, with its folder, where bind takes a name inside IODD_Catalog.
         app.add_option("FILE", a.file, "IODD file")->required();
         app.add_option("--standard-definitions", a.standard_dir,
                        "Folder of the IO-Link standard definitions (default: IOLink_StaDef of the program folder)");
       },
       cmd_iodd},
      {"lang", "UI texts", nullptr, nullptr, nullptr},
      {"lang export", "Print the built-in texts as a .lng file", "cf52816-cli lang export --output English.lng",
       [](CLI::App& app, CommandArgs& a) { app.add_option("--output", a.output, "Write them to this file instead"); },
       cmd_lang_export},
      {"lang list", "List the languages of the LANGUAGE folder", "cf52816-cli lang list", nullptr, cmd_lang_list},
      {"catalog", "The IODD catalog", nullptr, nullptr, nullptr},
      {"catalog list", "File, vendor, device, revision and pictures found", "cf52816-cli catalog list --search 0x1A2B",
       [](CLI::App& app, CommandArgs& a) {
         json_option(app, a);
         app.add_option("--search", a.search,
                        "Only the files whose vendor, device or file name, product id, or vendor or device id "
                        "(decimal or 0x hex) holds every word");
       },
       cmd_catalog_list},
      {"catalog add", "Add a description (.xml) or a vendor's package (.zip) with its pictures",
       "cf52816-cli catalog add Vendor-Device-IODD1.1.zip",
       [](CLI::App& app, CommandArgs& a) {
         app.add_option("FILE", a.file, "IODD file or package")->required();
         app.add_flag("--overwrite", a.overwrite, "Replace files already in the catalog");
       },
       cmd_catalog_add},
  };
  // Handed out by reference, so callers share the one table and may keep pointers into it.
  return table;
}

}  // namespace cf
