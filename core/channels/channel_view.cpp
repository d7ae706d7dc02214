/*
 * Turns a channel into the texts and flags that the grids show, and writes cell edits back to the
 * same channel. An edit of the I/O grid first builds the rows again with io_options, so the state
 * that decides what is drawn also decides what may change. Channel numbers count from 0 and go
 * straight to ChannelSet::channel, with no range test here. Apart from the fixed drop-down lists
 * nothing is kept between calls, so a caller must ask for the rows again to see the effect of an
 * edit.
 */
#include "core/channels/channel_view.h"

#include <iterator>

#include "core/channels/item_fields.h"

#include "core/base/text_ids.h"
#include "core/base/text_util.h"

#include <cstdio>

namespace cf {

namespace {

Channel& channel(ChannelSet& set, int c) { return set.channel(c); }
const Channel& channel(const ChannelSet& set, int c) { return set.channel(c); }

std::string yes_no(bool on) { return on ? "Y" : "N"; }

}  // namespace

PortRow port_row(const ChannelSet& set, int c, bool names, bool primary) {
  const Channel& ch = channel(set, c);
  PortRow r;
  char label[32];
  // Shown from 1 and padded to two digits: c = 0 reads "Channel #01", c = 11 "Channel #12".
  std::snprintf(label, sizeof label, "Channel #%02d", c + 1);
  r.channel = label;
  r.mode = stored_name(ch.mode);
  r.read_pin2 = ch.read_pin2;
  r.read_pin2_editable = ch.class_a;
  r.file = ch.device_file;
  r.timeout = ch.timeout;
  r.problem = set.device_problem(c);
  // A channel without a description keeps vendor and device empty, just as when names are not
  // wanted; the rest of the row is filled either way.
  if (const Iodd* d = set.iodd(c); d && names) {
    const auto text = [&](XmlText t) {
      return primary ? d->description_text(false, t) : d->shown_description_text(false, t);
    };
    r.vendor = text(d->ProfileBody.DeviceIdentity.VendorName);
    r.device = text(d->ProfileBody.DeviceIdentity.DeviceName);
  }
  return r;
}

namespace {}  // namespace

const std::vector<std::string>& port_modes() {
  static const std::vector<std::string> modes = [] {
    std::vector<std::string> names;
    for (const PortModeInfo& m : kPortModes) names.emplace_back(m.stored);
    return names;
  }();
  return modes;
}

int port_mode_text(const std::string& stored) {
  const auto mode = port_mode_named(stored);
  return mode ? port_mode_info(*mode).text : 0;
}

bool set_read_pin2(ChannelSet& set, int c, bool on) {
  Channel& ch = channel(set, c);
  if (!ch.class_a) return false;  // class B ports have no pin 2 to read
  ch.read_pin2 = on;
  return true;
}

// The text is kept as typed; no number or range test happens here.
void set_timeout(ChannelSet& set, int c, const std::string& text) { channel(set, c).timeout = text; }

const std::vector<std::string>& start_bits() {
  static const std::vector<std::string> bits = {"0", "1", "2", "3", "4", "5", "6", "7"};
  return bits;
}

const std::vector<std::string>& input_types() {
  static const std::vector<std::string> types(std::begin(kPin2InputTypes), std::end(kPin2InputTypes));
  return types;
}

std::array<IoRow, 2> io_options(const ChannelSet& set, int c) {
  const Channel& ch = channel(set, c);
  std::array<IoRow, 2> rows;
  auto fill = [](IoRow& row, const char* name, const char* access, const std::string& pos, const std::string& bit,
                 const std::string& inv, const std::string& type, const std::string& mne) {
    row.visible = true;
    // These texts must stay in IoColumn order, because edit_io_option finds a cell by its enum
    // value. Columns from index 2 on (Position to Mnemonic) start out editable, Name and Access do
    // not.
    const std::string texts[kIoColumns] = {name, access, pos, bit, inv, type, mne};
    for (int k = 0; k < kIoColumns; ++k) row.cells[static_cast<std::size_t>(k)] = {texts[k], k >= 2};
  };
  const bool digital = is_digital(ch.mode);
  const bool pin2 = ch.read_pin2;
  // A device that cannot be read: nothing of the channel is shown or edited.
  if (!set.device_problem(c) && (digital || (ch.mode == PortMode::IoLink && pin2))) {
    fill(rows[0], "Pin 2", "Read Only", ch.pin2_position, ch.pin2_bit, yes_no(ch.pin2_inverted),
         stored_name(ch.pin2_input), ch.pin2_mnemonic);
    // A digital port shows pin 2 only where it can be read: a class A port reading it.
    if (digital) rows[0].visible = ch.class_a && pin2;
  }
  if (!set.device_problem(c) && digital) {
    const bool in = ch.mode == PortMode::DigitalIn;
    // The port mode alone settles what pin 4 shows as its type: the Pnp name for an input, nothing
    // for an output. That is why the cell is locked again right after the fill.
    fill(rows[1], "Pin 4", in ? "Read" : "Write", ch.pin4_position, ch.pin4_bit, yes_no(ch.pin4_inverted),
         in ? stored_name(Pin2Input::Pnp) : "", ch.pin4_mnemonic);
    rows[1].cells[static_cast<std::size_t>(IoColumn::InputType)].editable = false;
  }
  // Reached when the device has a problem, when the mode is neither digital nor IO-Link, and on an
  // IO-Link port that does not read pin 2. A readable digital port always has its pin 4 row.
  if (!rows[0].visible && !rows[1].visible) {
    // Nothing to set: one empty, read-only pin 2 row.
    rows[0] = IoRow{};
    rows[0].visible = true;
    rows[0].cells[static_cast<std::size_t>(IoColumn::Invert)].text = "N";
  }
  return rows;
}

bool edit_io_option(ChannelSet& set, int c, int row, IoColumn column, const std::string& value) {
  // The row is tested before it indexes the array. The column is not, so it must be one of the
  // IoColumn values.
  if (row < 0 || row > 1) return false;
  const auto rows = io_options(set, c);
  const IoRow& shown = rows[static_cast<std::size_t>(row)];
  // The empty placeholder row is visible but has no editable cell, so edits to it end here.
  if (!shown.visible || !shown.cells[static_cast<std::size_t>(column)].editable) return false;
  Channel& ch = channel(set, c);
  if (row == 0 && !ch.class_a) return false;  // pin 2 values are kept on class A ports only
  const bool p2 = row == 0;
  switch (column) {
    // Position and start bit are stored unchecked. When the data map is built, an unreadable
    // position leaves the item out and an unreadable bit counts as 0.
    case IoColumn::Position:
      (p2 ? ch.pin2_position : ch.pin4_position) = value;
      return true;
    case IoColumn::StartBit:
      (p2 ? ch.pin2_bit : ch.pin4_bit) = value;
      return true;
    // Just the exact text "Y" turns inversion on; anything else, "y" included, turns it off.
    case IoColumn::Invert:
      (p2 ? ch.pin2_inverted : ch.pin4_inverted) = value == "Y";
      return true;
    case IoColumn::InputType:
      if (!p2) return false;
      // A name that is no input type leaves the stored one as it was.
      if (const auto input = pin2_input_named(value)) {
        ch.pin2_input = *input;
        return true;
      }
      return false;
    case IoColumn::Mnemonic:
      (p2 ? ch.pin2_mnemonic : ch.pin4_mnemonic) = value;
      return true;
    default:
      return false;
  }
}

IdentityView identity_view(const Iodd& d) {
  const IoddDeviceIdentity& id = d.ProfileBody.DeviceIdentity;
  auto text = [&](XmlText t) { return d.shown_description_text(false, t); };
  IdentityView v;
  v.values = {std::string(id.VendorId), text(id.VendorName), std::string(id.DeviceId), text(id.VendorText),
              text(id.VendorUrl),       text(id.DeviceName), text(id.DeviceFamily)};
  for (const auto& variant : id.variants) {
    v.variants.push_back({std::string(variant->ProductId), text(variant->Name), text(variant->Description)});
    // A variant whose symbol is not a plain name is passed over and the next one is tried; once a
    // symbol is found, later variants cannot replace it.
    if (v.device_symbol.empty() && is_plain_name(std::string(variant->DeviceSymbol)))
      v.device_symbol = variant->DeviceSymbol;
  }
  if (is_plain_name(std::string(id.VendorLogo))) v.vendor_logo = id.VendorLogo;
  return v;
}

std::array<std::string, 4> transport_view(const Iodd& d) {
  const IoddPhysicalLayer& p = d.PhysicalLayer;
  return {std::string(p.BitRate), std::string(p.MinCycleTime), p.SIOSupported ? "True" : "False",
          std::string(p.MSequenceCapability)};
}

}  // namespace cf
