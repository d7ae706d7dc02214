#pragma once
// The channel editor's file (IOLink_SetAccess.xml): open, OK, and every edit of a port,
// the same for the editor and the command line. The editor applies an edit to the
// channels it holds and saves at OK; the command line applies one in one step (lock,
// read, edit, check, save).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/actions/outcome.h"
#include "core/app/app_paths.h"
#include "core/base/load_status.h"
#include "core/base/named.h"
#include "core/channels/channel_set.h"
#include "core/channels/data_map.h"
#include "core/channels/item_fields.h"
#include "core/channels/process_data_view.h"

namespace cf {

// Opening the editor: the channels read under the configuration lock, released again.
// The refusal when the lock is busy; otherwise `status` tells how the channel file read
// (a malformed file is shown, and replaced only with the user's consent at OK).
std::optional<Message> open_channels(const AppPaths& paths, const std::filesystem::path& configuration,
                                     std::chrono::milliseconds wait, std::unique_ptr<ChannelSet>& out,
                                     LoadStatus& status);

// An item of a port: by its row in the list shown (from 1), or by its id and subindex
// (a variable's index, an event's code).
struct ItemRef {
  std::string id, subindex;
  int row = 0;        // -1: a row that is no number
  std::string typed;  // the command line's text it was read from
  static ItemRef at_row(int row) { return {{}, {}, row, {}}; }
  // As the command line names it: "#ROW", "ID" or "ID:SUBINDEX".
  std::string text() const;
};
// The command line's text of an item: "ID", "ID:SUBINDEX" or "#ROW".
ItemRef item_ref(const std::string& text);

// The channels for a report (show, check, map, export), read under the configuration
// lock: refused when the lock is busy, or when ParGen.xml or the channel file cannot be
// read, since both would give a wrong picture.
std::optional<Message> read_channels(const AppPaths& paths, const std::filesystem::path& configuration,
                                     std::chrono::milliseconds wait, std::unique_ptr<ChannelSet>& out);

// The configuration check: warnings in order, then the error if any; when it passes,
// also the warnings of OK (a device on a disabled port, items sharing bits) and what the
// build would refuse in the stored records; then the communication values the image
// cannot hold as they are.
std::vector<Message> check_channels(const ChannelSet& set);

// OK of the editor: the check (warnings told one by one, the error refuses), a device on
// a disabled port told, items sharing bits asked about (No goes back), the question
// before replacing a file that was unreadable or changed meanwhile, then the lock and
// the save. Refused when ParGen.xml cannot be read (the ports would be a guess). No
// question is asked while the lock is held.
Outcome save_channels(ChannelSet& set, std::chrono::milliseconds wait, const Prompts& prompts);

// ---- The edits of a port. Ports count from 0.

// An item of the data areas that an edit placed elsewhere: the PLC program reads it at
// the new address.
struct ItemMove {
  MapItem item;  // as it was: area, port, kind, id, byte and bit
  std::int64_t byte = 0;
  int bit = 0;
};

// How an edit ended, and the ports it placed again to keep the check's order.
struct ChannelEdit {
  Outcome outcome;
  std::vector<int> placed;      // ports placed again, in port order
  std::vector<ItemMove> moves;  // their items whose place changed
  std::vector<Message> notes;   // for the user after a bind: offsets stored rounded
  explicit operator bool() const { return static_cast<bool>(outcome); }
};

// The moves as one warning for the user; none when nothing moved.
std::optional<Message> moves_message(const ChannelEdit& edit);
// "Placed again, each after the ports before it: port 2, 3"; none when no port was.
std::optional<Message> placed_message(const ChannelEdit& edit);

// Bind: the catalog file becomes the port's device and the port IO-Link, whatever its
// mode was; its items are placed after the ports before it, and a later port that would
// then start inside its bytes is placed again.
ChannelEdit bind_device(ChannelSet& set, int port, const std::string& catalog_file);
// Unbind: the device goes; a port left without one is set to Disable when it was IO-Link.
ChannelEdit unbind_device(ChannelSet& set, int port);

// A field as the command line names it (the names come from the field tables).
template <typename Field>
using FieldName = Named<Field>;

// The value of one field in an edit: a switch, or a text stored as typed.
struct FieldValue {
  FieldValue() = default;
  FieldValue(bool switched_on) : is_switch(true), on(switched_on) {}
  FieldValue(std::string typed) : text(std::move(typed)) {}
  FieldValue(const char* typed) : text(typed) {}
  bool is_switch = false;
  bool on = false;
  std::string text;
};
template <typename Field>
using FieldValues = std::vector<std::pair<Field, FieldValue>>;

// Mode: Disable, IO-Link, DIn or DOut, with the pins it needs in the same step. A port
// that becomes IO-Link, and every later port, is placed again when it would otherwise
// start inside the bytes of the ports before it.
ChannelEdit set_port_mode(ChannelSet& set, int port, PortMode mode, const FieldValues<PinField>& pins = {});
// Variant: the process data condition `index` (from 0) of the port's device; the port
// is placed again after the ports before it, its scaling kept, and later ports follow
// when they would otherwise fail the check.
ChannelEdit choose_variant(ChannelSet& set, int port, int index);
// Place: the port and every later port with a device, in port order, each after the
// ports before it; scaling, events and variables stay.
ChannelEdit place_ports(ChannelSet& set, int first_port);

// ---- The mapping edits: texts stored as typed (the check judges them at OK), switches as
// switches. The item as `show NAME PORT` lists it: its row, or ID, ID:SUBINDEX (INDEX,
// INDEX:SUBINDEX for variables, the code for events). Refused, with nothing changed, when
// the port has no such item or one value is not taken.

ChannelEdit edit_process_data_item(ChannelSet& set, int port, bool in, const ItemRef& item,
                                   const FieldValues<ProcessDataField>& values);

ChannelEdit edit_variable(ChannelSet& set, int port, const ItemRef& item, const FieldValues<VariableField>& values);

ChannelEdit edit_event(ChannelSet& set, int port, const ItemRef& item, const FieldValues<EventField>& values);

ChannelEdit edit_pins(ChannelSet& set, int port, const FieldValues<PinField>& values);

// A switch as typed: yes/no, true/false, on/off, 1/0 in any case; none otherwise.
std::optional<bool> parse_switch(const std::string& text);

// One edit of the command line in one step: lock, read (refused as read_channels is),
// `edit`, check (warnings, and those of OK, told), save. Declined when `edit` stops it.
ChannelEdit edit_channels(const AppPaths& paths, const std::filesystem::path& configuration,
                          std::chrono::milliseconds wait, const Prompts& prompts,
                          const std::function<ChannelEdit(ChannelSet&)>& edit);

}  // namespace cf
