#pragma once
// One IO-Link port of the gateway as the channel editor holds it: mode, pins, the
// bound device's file and the items mapped into the data areas. Values are texts,
// exactly as shown in the editor and written to IOLink_SetAccess.xml.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channels/port_mode.h"

namespace cf {

// One device variable, array element or record item.
struct VariableItem {
  bool Enable = false;
  std::string Index;
  std::string SubIndex;  // empty for the whole variable
  std::string Value;
  std::string bit_length = "0";  // bits of this item (file attribute Length)
  std::string Access;
  std::string total_bit_length;
  std::string subindexAccessSupported;
  std::string bit_offset;
  bool subindex_access_known = false;
  std::string Position;
  std::string Bit;
  bool on_command = false;
  bool on_change = false;
  bool on_timer = false;
  std::string Time;
  std::string read_time;
  std::string read_position;
  std::string read_bit;
  bool has_item_rows = false;  // head row of an array or record with item rows: never enabled
  std::string Name;
  std::string VarType;
  std::string translated_name;  // the name in the user's language (not stored; empty: Name)
};

// One process data value, array element or record item.
struct ProcessDataItem {
  std::string variableId;
  std::string SubIndex;
  std::string BitLength = "0";
  std::string BitOffset = "0";
  std::string gradient = "1";
  std::string offset = "0";
  std::string unitCode = "-1";
  std::string position = "0";
  std::string bit = "0";
  std::string Name;
  std::string VarType;
  std::string translated_name;  // the name in the user's language (not stored; empty: Name)
  // The description's offset when it is no whole 16-bit number; `offset` then started
  // as it rounded. Not stored: rebuilt from the description at every open.
  std::string description_offset;
};

struct EventItem {
  std::int32_t code = -1;  // the device's event code
  bool Enable = false;
  std::string Name;
  std::string Description;
  std::string EventType;
  std::string translated_name;  // the name in the user's language (not stored; empty: Name)
  std::string timeout = "0";
  std::string Position = "0";
  std::string Bit = "0";
  std::string mnemonic;
};

using ProcDataList = std::vector<ProcessDataItem>;

// An item's name as the user reads it: in the user's language where the description has it.
template <class Item>
const std::string& shown_name(const Item& item) {
  return item.translated_name.empty() ? item.Name : item.translated_name;
}

class Channel {
 public:
  std::string device_file;  // file name inside the configuration's IODD folder; empty: no device
  PortMode mode = PortMode::Disable;
  bool read_pin2 = false;
  bool class_a = true;
  std::string pin2_position;
  std::string pin2_bit;
  bool pin2_inverted = false;
  Pin2Input pin2_input = Pin2Input::None;
  std::string pin2_mnemonic;
  std::string pin4_position;
  std::string pin4_bit;
  bool pin4_inverted = false;
  std::string pin4_mnemonic;
  std::string timeout;
  int condition = 0;
  std::vector<VariableItem> variables;
  std::optional<ProcDataList> process_data_in;  // absent until the first item is added
  std::optional<ProcDataList> process_data_out;
  std::vector<EventItem> events;

  // Variable items by (Index, SubIndex), compared as exact texts; the first match.
  int item_index(std::string_view index, std::string_view subindex) const;
  bool variable_enabled(std::string_view index, std::string_view subindex) const;
  std::string variable_value(std::string_view index, std::string_view subindex) const;
  std::string variable_position_of(std::string_view index, std::string_view subindex) const;

  // Process data items by (variable id, SubIndex) in the in (PdIn) or out list.
  int pd_item_index(bool PdIn, std::string_view variable_id, std::string_view subindex) const;
  std::string pd_gradient(bool PdIn, std::string_view variable_id, std::string_view subindex) const;
  std::string pd_position(bool PdIn, std::string_view variable_id, std::string_view subindex) const;
  std::string pd_position_at(bool PdIn, int list_position) const;
  std::string pd_bit_at(bool PdIn, int list_position) const;

  int event_index(std::int32_t code) const;

  // Frees every process data item and leaves both lists absent.
  void erase_process_data();
  // Frees every variable, process data and event item.
  void clear_items();

  const std::optional<ProcDataList>& pd_list(bool PdIn) const { return PdIn ? process_data_in : process_data_out; }
  std::optional<ProcDataList>& pd_list(bool PdIn) { return PdIn ? process_data_in : process_data_out; }

 private:
  const VariableItem* find_var(std::string_view index, std::string_view subindex) const;
  const ProcessDataItem* find_pd(bool PdIn, std::string_view variable_id, std::string_view subindex) const;
  const ProcessDataItem* pd_at(bool PdIn, int list_position) const;
};

}  // namespace cf
