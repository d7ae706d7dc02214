#pragma once
// What the channel editor shows of a channel and what its cell edits change: the port
// list, the I/O options grid, the identity and transport tabs. The dialog only lays
// these out; every decision is here.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/base/message.h"
#include "core/channels/channel_set.h"

namespace cf {

// One row of the port list.
struct PortRow {
  std::string channel;  // "Channel #01"
  std::string mode;     // mode
  bool read_pin2 = false;
  bool read_pin2_editable = false;  // class A ports only
  std::string vendor, device, file;
  std::string timeout;
  std::optional<Message> problem;  // the device cannot be read: the row is marked
};
// Without `names`, vendor and device stay empty: a grid looks them up once per binding,
// not on every repaint.
// `primary`: the vendor and device names in the description's primary language, as
// stored, instead of the user's.
PortRow port_row(const ChannelSet& set, int c, bool names = true, bool primary = false);

// The modes of the drop-down, in list order.
const std::vector<std::string>& port_modes();
// The UI text that shows a stored mode name in the user's language; 0 for a name that is
// no mode (shown as stored).
int port_mode_text(const std::string& stored);
// Port list edits; false when the edit is not allowed (read pin 2 on a class B port).
bool set_read_pin2(ChannelSet& set, int c, bool on);
void set_timeout(ChannelSet& set, int c, const std::string& text);

// The I/O options grid: row 0 pin 2, row 1 pin 4.
enum class IoColumn { Name, Access, Position, StartBit, Invert, InputType, Mnemonic };
inline constexpr int kIoColumns = 7;
struct IoCell {
  std::string text;
  bool editable = false;
};
struct IoRow {
  bool visible = false;
  std::array<IoCell, kIoColumns> cells;
};
std::array<IoRow, 2> io_options(const ChannelSet& set, int c);
// The drop-down lists of the start bit and input type columns.
const std::vector<std::string>& start_bits();
const std::vector<std::string>& input_types();
// An edit of an editable cell goes to the pin its row shows; false when the cell is not
// editable now (nothing changes then).
bool edit_io_option(ChannelSet& set, int c, int row, IoColumn column, const std::string& value);

// The identity tab: vendor id, vendor name, device id, vendor text, vendor URL, device
// name, device family; and one row (product id, name, description) per device variant.
struct IdentityView {
  std::array<std::string, 7> values;
  std::vector<std::array<std::string, 3>> variants;
  // Picture files beside the description (plain names; empty when it names none).
  std::string device_symbol;  // of the first variant that names one
  std::string vendor_logo;
};
IdentityView identity_view(const Iodd& d);
// The transport tab: bit rate, minimum cycle time, "True"/"False" for SIO, M-sequence capability.
std::array<std::string, 4> transport_view(const Iodd& d);

}  // namespace cf
