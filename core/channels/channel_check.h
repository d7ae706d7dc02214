#pragma once
// The check OK runs in the channel editor before anything is saved.
#include <optional>
#include <string>
#include <vector>

#include "core/base/message.h"
#include "core/channels/channel_set.h"

namespace cf {

// Every rule over every channel in port order; warnings let the check go on, the
// first error stops it. The messages in order: warnings, then the error if any.
std::vector<Message> check_configuration(const ChannelSet& set);

// The check's rule of order: an IO-Link port's process data start at or after the bytes
// the IO-Link ports before it use (their process data and events). False when port `c`
// (from 0) breaks it; true for a port the rule does not look at.
bool follows_earlier_ports(const ChannelSet& set, int c);

// The offsets of channel `channel` (from 0) that a description gave as no whole 16-bit
// number and that were stored rounded: warnings, told after a bind and at every check.
std::vector<Message> rounded_offsets(const ChannelSet& set, int channel);

}  // namespace cf
