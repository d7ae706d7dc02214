#pragma once
// The check OK runs in the channel editor before anything is saved.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/message.h"
#include "channels/channel_set.h"

namespace cf {

// The decimal separator of the user's regional settings ('.' or ',').
using DecimalSeparator = std::function<char()>;
DecimalSeparator system_decimal_separator();

struct CheckResult {
  std::vector<Message> messages;  // warnings in order, then the error that stopped the check
  bool passed = true;
};

// Every rule over every channel in port order; warnings let the check go on, the
// first error stops it.
CheckResult Check_Configuration(const ChannelSet& set, const DecimalSeparator& separator = system_decimal_separator());

// True when the value fits the data type of variable item `Ind_Var` of channel
// `Ind_Chan`; otherwise the error to show.
bool VarInRange(const ChannelSet& set, const std::string& Value, int Ind_Chan, int Ind_Var, Message* error,
                const DecimalSeparator& separator = system_decimal_separator());

bool Check_SimpleDataType(const TSimpleDataType& aSimpleDT, const std::string& Value, char separator);

// A gradient: a decimal number written with a point or a comma.
bool valid_decimal(const std::string& text, char separator);
// Its value, read the same way; nothing when it is not one.
std::optional<double> parse_decimal(const std::string& text, char separator);

}  // namespace cf
