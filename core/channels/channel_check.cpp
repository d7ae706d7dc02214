#include "core/channels/channel_check.h"

#include <initializer_list>
#include <optional>

#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/channels/channel_message.h"
#include "core/channels/field_limits.h"
#include "core/channels/item_fields.h"
#include "core/channels/item_values.h"

namespace cf {

namespace {

// A text that is not an integer reads as this, outside every range the check uses.
constexpr std::int64_t kNotANumber = 5000000000LL;

std::int64_t int_or_outside(std::string_view text) { return parse_int64(text).value_or(kNotANumber); }

// Event positions read a text that is not an integer as -1, outside their range.
std::int64_t int_or_minus_one(std::string_view text) { return parse_int64(text).value_or(-1); }

// An offset of the description that the image cannot hold, and what is stored instead.
Message rounded_offset(const ProcessDataItem& p, bool in, int c) {
  Message m = channel_message(ui::kOffsetRounded, c, std::string(in ? "In" : "Out"), p.variableId, p.SubIndex,
                              p.description_offset, p.offset);
  m.severity = Severity::Warning;
  return m;
}

// Where one side's items start and where the bytes they take end.
struct Extent {
  std::int64_t first = 100000;
  std::int64_t end = 0;
};
Extent extent(const ProcDataList& items) {
  Extent e;
  for (const ProcessDataItem& p : items) {
    const std::int64_t position = int_or_outside(p.position);
    e.first = std::min(e.first, position);
    const auto bits = parse_int64(p.BitLength);
    e.end = std::max(e.end, position + ((bits ? *bits : 0) + 7) / 8);
  }
  return e;
}

// The running values of the rule of order, over the IO-Link ports in port order.
struct AreaUse {
  std::int64_t next_in = 0;   // the first input byte the next port's process data may use
  std::int64_t next_out = 0;  // the same in the output area
  std::int64_t span_in = 0;   // carried over by a port without process data in

  bool input_fits(const Channel& ch) const {
    return !ch.process_data_in || extent(*ch.process_data_in).first >= next_in;
  }
  bool output_fits(const Channel& ch) const {
    return !ch.process_data_out || extent(*ch.process_data_out).first >= next_out;
  }
  // After an IO-Link port: its process data and events. An event on bit 0 does not
  // take its byte for the ports after it.
  void pass(const Channel& ch) {
    if (ch.process_data_in) span_in = extent(*ch.process_data_in).end;
    if (ch.process_data_out) next_out = extent(*ch.process_data_out).end;
    for (const EventItem& e : ch.events) {
      const auto bit = parse_int64(e.Bit);
      span_in = std::max(span_in, int_or_minus_one(e.Position) + ((bit ? *bit : 0) + 7) / 8);
    }
    next_in = span_in;
  }
};

struct Checker {
  const ChannelSet& set;
  std::vector<Message> result;
  AreaUse use;

  bool fail(Message m) {
    m.severity = Severity::Error;
    result.push_back(std::move(m));
    return false;
  }
  void warn(Message m) {
    m.severity = Severity::Warning;
    result.push_back(std::move(m));
  }

  // The first of the pin fields that breaks its row.
  bool pins(const Channel& ch, int c, std::initializer_list<PinField> fields) {
    for (const PinField f : fields)
      if (auto problem = pin_field_problem(c - 1, ch, f)) return fail(std::move(*problem));
    return true;
  }

  bool pin2(const Channel& ch, int c) {
    if (!ch.class_a || !ch.read_pin2) return true;
    return pins(ch, c, {PinField::Pin2Position, PinField::Pin2Bit});
  }

  bool variables(const Channel& ch, int ci, int c) {
    for (const VariableItem& v : ch.variables) {
      if (!v.Enable) {
        // Never written into the image, so it builds; but it cannot be enabled as it stands.
        for (const VariableFieldInfo& f : kVariableFieldTable)
          if (auto problem = variable_field_problem(set, ci, v, f.id)) {
            warn(disabled_item_warning(std::move(*problem)));
            break;
          }
        continue;
      }
      const bool written = v.Access != "Read Only";
      if (written && trim(v.Value).empty())
        return fail(channel_message(ui::kVariableValueEmpty, c, v.Index, v.SubIndex));
      for (const VariableFieldInfo& f : kVariableFieldTable) {
        if (f.rule == FieldRule::VariableValue && !written) continue;  // a value nobody writes
        if (auto problem = variable_field_problem(set, ci, v, f.id)) return fail(std::move(*problem));
      }
      // The process data are placed from byte 0 on: a variable below 512 is allowed but
      // likely to share bytes with them, so it is only a warning.
      if (int_or_outside(v.Position) <= 511) warn(channel_message(ui::kVariablePositionLow, c, v.Index, v.SubIndex));
      if (int_or_outside(v.read_position) <= 511)
        warn(channel_message(ui::kVariableReadPosLow, c, v.Index, v.SubIndex));
    }
    // Items of one variable that the device cannot address one by one go together.
    for (std::size_t start = 0; start < ch.variables.size();) {
      std::size_t end = start;
      while (end < ch.variables.size() && ch.variables[end].Index == ch.variables[start].Index) ++end;
      bool any_on = false;
      bool any_off = false;
      for (std::size_t k = start; k < end; ++k) {
        const VariableItem& v = ch.variables[k];
        const auto sub = parse_int64(v.SubIndex);
        if (!v.subindex_access_known || v.subindexAccessSupported != "0" || (sub ? *sub : 0) == 0) continue;
        (v.Enable ? any_on : any_off) = true;
      }
      if (any_on && any_off) return fail(channel_message(ui::kVariableAllOrNone, c, ch.variables[start].Index));
      start = end;
    }
    return true;
  }

  // The items of one side, then the rule of order.
  bool process_data(const Channel& ch, bool in, int c) {
    for (const ProcessDataItem& p : *ch.pd_list(in)) {
      if (!p.description_offset.empty()) warn(rounded_offset(p, in, c));
      for (const ProcessDataFieldInfo& f : kProcessDataFieldTable)
        if (auto problem = process_data_field_problem(c - 1, in, p, f.id)) return fail(std::move(*problem));
    }
    if (in && !use.input_fits(ch)) return fail(channel_message(ui::kProcessDataInOverlap, c, use.next_in));
    if (!in && !use.output_fits(ch)) return fail(channel_message(ui::kProcessDataOutOverlap, c, use.next_out));
    return true;
  }

  bool io_link(const Channel& ch, int ci, int c) {
    // A device that cannot be read now would be mapped from items nobody can check.
    if (const auto& problem = set.device_problem(ci)) return fail(*problem);
    if (ch.device_file.empty()) return fail(channel_message(ui::kNoIoddFile, c));
    // A stored variant the device does not have maps none of its records; the images
    // would take them as they stand.
    if (const Iodd* d = set.iodd(ci)) {
      const auto& variants = d->ProfileBody.DeviceFunction.ProcessDataCollection.process_data;
      if (!variants.empty() && (ch.condition < 0 || static_cast<std::size_t>(ch.condition) >= variants.size()))
        return fail(channel_message(ui::kStoredVariantNotInDevice, c, std::int64_t{ch.condition},
                                    static_cast<std::int64_t>(variants.size())));
    }
    if (!pins(ch, c, {PinField::TimeOut})) return false;
    if (!variables(ch, ci, c)) return false;
    if (ch.process_data_in && !process_data(ch, true, c)) return false;
    if (ch.process_data_out && !process_data(ch, false, c)) return false;
    for (const EventItem& e : ch.events) {
      for (const EventFieldInfo& f : kEventFieldTable) {
        auto problem = event_field_problem(ci, e, f.id);
        if (!problem) continue;
        // Every event's time-out and position are judged; what only its record in the
        // image carries, only where it is written.
        if (e.Enable || f.id == EventField::TimeOut || f.id == EventField::Position) return fail(std::move(*problem));
        warn(disabled_item_warning(std::move(*problem)));
      }
    }
    if (!pin2(ch, c)) return false;
    use.pass(ch);
    return true;
  }

  bool digital(const Channel& ch, int c) {
    return pin2(ch, c) && pins(ch, c, {PinField::Pin4Position, PinField::Pin4Bit});
  }

  void run() {
    for (int i = 0; i < set.port_count; ++i) {
      const Channel& ch = set.channel(i);
      const int c = i + 1;
      if (ch.mode == PortMode::Disable) continue;
      const bool ok = ch.mode == PortMode::IoLink ? io_link(ch, i, c) : digital(ch, c);
      if (!ok) return;
    }
    if (use.next_in > kMaxDataPosition)
      fail(error_message(ui::kProcessDataInTooLong, {use.next_in}));
    else if (use.next_out > kMaxDataPosition)
      fail(error_message(ui::kProcessDataOutTooLong, {use.next_out}));
  }
};

}  // namespace

bool follows_earlier_ports(const ChannelSet& set, int c) {
  if (c < 0 || c >= set.port_count || set.channel(c).mode != PortMode::IoLink) return true;
  AreaUse use;
  for (int i = 0; i < c; ++i)
    if (set.channel(i).mode == PortMode::IoLink) use.pass(set.channel(i));
  return use.input_fits(set.channel(c)) && use.output_fits(set.channel(c));
}

std::vector<Message> rounded_offsets(const ChannelSet& set, int channel) {
  std::vector<Message> out;
  const Channel& ch = set.channel(channel);
  for (const bool in : {true, false})
    if (const auto& items = ch.pd_list(in))
      for (const ProcessDataItem& p : *items)
        if (!p.description_offset.empty()) out.push_back(rounded_offset(p, in, channel + 1));
  return out;
}

std::vector<Message> check_configuration(const ChannelSet& set) {
  Checker checker{set, {}, {}};
  checker.run();
  return std::move(checker.result);
}

}  // namespace cf
