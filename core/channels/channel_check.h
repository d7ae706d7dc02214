#pragma once
// The check OK runs in the channel editor before anything is saved.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app/message.h"
#include "core/channels/channel_set.h"

namespace cf {

// The decimal separator of the user's regional settings ('.' or ',').
using DecimalSeparator = std::function<char()>;
DecimalSeparator system_decimal_separator();

// Every rule over every channel in port order; warnings let the check go on, the
// first error stops it. The messages in order: warnings, then the error if any.
std::vector<Message> Check_Configuration(const ChannelSet& set,
                                         const DecimalSeparator& separator = system_decimal_separator());

// The check's rule of order: an IO-Link port's process data start at or after the bytes
// the IO-Link ports before it use (their process data and events). False when port `c`
// (from 0) breaks it; true for a port the rule does not look at.
bool follows_earlier_ports(const ChannelSet& set, int c);

// The offsets of channel `channel` (from 0) that a description gave as no whole 16-bit
// number and that were stored rounded: warnings, told after a bind and at every check.
std::vector<Message> rounded_offsets(const ChannelSet& set, int channel);

// Nothing when the value fits the data type of variable item `Ind_Var` of channel
// `Ind_Chan`; otherwise the error to show.
std::optional<Message> VarInRange(const ChannelSet& set, const std::string& Value, int Ind_Chan, int Ind_Var,
                                  const DecimalSeparator& separator = system_decimal_separator());

// A Float32T value must use the user's decimal mark `separator`.
bool Check_SimpleDataType(const TSimpleDataType& aSimpleDT, const std::string& Value, char separator);

}  // namespace cf
