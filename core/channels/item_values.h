#pragma once
// Whether a value of a channel item is one the gateway takes, field by field, each read
// from its row of the field limits (field_limits.h). The editor and the command line
// refuse a typed value that is not; the check refuses it stored on an item that reaches
// the image and warns of it on a disabled one. An empty text passes here: whether an
// item needs one is the check's to say.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/message.h"
#include "core/channels/channel_set.h"
#include "core/channels/field_limits.h"
#include "core/channels/item_fields.h"

namespace cf {

// Channel `ci` counts from 0. Each field is held to its row of the field tables.
std::optional<Message> variable_field_problem(const ChannelSet& set, int ci, const VariableItem& v,
                                              VariableField which);
// The value alone, against the variable's data type: its kind, length and range, and
// what the image carries (a 32-bit whole number). The message names the type and range.
std::optional<Message> variable_value_problem(const ChannelSet& set, int ci, const VariableItem& v,
                                              const std::string& value);
// The single values of an item's type that have a name: the number, its name in the
// description's language and in the user's; empty when the type names none.
struct ValueName {
  std::string number, name, shown;
};
std::vector<ValueName> value_names(const ChannelSet& set, int ci, const VariableItem& item);
// The number a whole name stands for, letter case ignored, in either language; none when
// it names none.
std::optional<std::string> value_named(const std::vector<ValueName>& values, const std::string& name);
std::optional<Message> event_field_problem(int ci, const EventItem& e, EventField which);
std::optional<Message> process_data_field_problem(int ci, bool in, const ProcessDataItem& p, ProcessDataField which);
std::optional<Message> pin_field_problem(int ci, const Channel& ch, PinField which);

// How a refusal names a stored record: its element and its key, "Variable 12/1",
// "PD_Record PI_Standard/1", "Event 16912".
std::string stored_record_name(const char* element, std::string_view key = {},
                               std::optional<std::string_view> subkey = std::nullopt);
// A stored value the gateway cannot hold, for a field without a text of its own: what the
// gateway takes, as a range or said.
Message value_outside(int c, const std::string& record, const char* attribute, std::string_view value,
                      const ValueRange& range);
Message value_outside(int c, const std::string& record, const char* attribute, std::string_view value,
                      const std::string& takes);

// What a value of a simple type must be, as "UIntegerT 8 bits" and "0..255"; nothing
// when `value` is one.
struct TypeRange {
  std::string type;
  std::string takes;
};
std::optional<TypeRange> simple_value_problem(const IoddSimpleType& t, const std::string& value);

// A stored value outside its row on a disabled item: a warning that names the error.
Message disabled_item_warning(Message problem);

}  // namespace cf
