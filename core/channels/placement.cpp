#include "core/channels/channel_set.h"

#include <algorithm>

#include "core/base/text_util.h"

// Automatic placement: where a newly bound device's items go in the data areas, after
// the ports before it.
namespace cf {

namespace {

// The pin byte follows a port's process data in: pin 2 on bit 0, pin 4 on bit 1.
void place_pins(Channel& ch, int byte) {
  ch.pin2_position = std::to_string(byte);
  ch.pin2_bit = "0";
  ch.pin4_position = std::to_string(byte);
  ch.pin4_bit = "1";
}

}  // namespace

void ChannelSet::first_free_addresses(int port, int& next_in, int& next_out) const {
  std::int64_t in = 0;
  std::int64_t out = 0;
  auto span = [](const std::optional<ProcDataList>& list, std::int64_t& end) {
    if (!list) return;
    for (const ProcessDataItem& p : *list) {
      const auto pos = parse_int64(p.position);
      end = std::max(end, (pos ? *pos : 0) + bytes_of_text(p.BitLength, 0));
    }
  };
  for (int i = 0; i < port && i < port_count; ++i) {
    const Channel& ch = channel(i);
    span(ch.process_data_in, in);
    span(ch.process_data_out, out);
    in += 1;  // the pin byte
    if (ch.mode == PortMode::DigitalOut) out += 1;
    in += bytes_of(static_cast<std::int64_t>(ch.events.size()));
  }
  next_in = clamp_int(in);
  next_out = clamp_int(out);
}

void ChannelSet::make_variable_items(int c) {
  Channel& ch = channel(c);
  const Iodd* d = iodd(c);
  if (!d) return;
  std::vector<VariableItem> items = all_variable_items(*d);
  if (ch.variables.empty())
    ch.variables = std::move(items);
  else
    ch.variables.insert(ch.variables.end(), std::make_move_iterator(items.begin()),
                        std::make_move_iterator(items.end()));
}

int ChannelSet::insert_process_data(int c, const ProcessDataSide& process_data, bool ProcessDataIN, const Iodd& d,
                                    int add_Data) {
  std::int64_t end = add_Data;
  ProcDataList items = process_data_items(process_data, ProcessDataIN, d, add_Data, end);
  auto& list = channel(c).pd_list(ProcessDataIN);
  if (!items.empty()) {
    if (!list) list.emplace();
    list->insert(list->end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }
  return clamp_int(end);
}

int ChannelSet::make_process_data_in_items(int c, int add_Data) {
  const IoddProcessData* pd = selected_process_data(c);
  if (!pd || !pd->ProcessDataIn) return add_Data;
  return insert_process_data(c, *pd->ProcessDataIn, true, *iodd(c), add_Data);
}

int ChannelSet::make_process_data_out_items(int c, int add_Data) {
  const IoddProcessData* pd = selected_process_data(c);
  if (!pd || !pd->ProcessDataOut) return add_Data;
  return insert_process_data(c, *pd->ProcessDataOut, false, *iodd(c), add_Data);
}

int ChannelSet::make_event_items(int c, int add_Data) {
  Channel& ch = channel(c);
  const Iodd* d = iodd(c);
  if (!d) return add_Data;
  std::int64_t P = add_Data;
  int b = 0;
  auto insert = [&](const IoddEvent& e, bool standard) {
    EventItem v;
    v.code = e.Code;
    v.Name = d->description_text(standard, e.Name);
    v.translated_name = d->shown_description_text(standard, e.Name);
    v.Description = d->description_text(standard, e.Description);
    v.EventType = std::string(e.EventType);
    v.Position = std::to_string(P);
    v.Bit = std::to_string(b);
    ch.events.push_back(std::move(v));
    if (++b > 7) {
      b = 0;
      ++P;
    }
  };
  const IoddEvents& events = d->ProfileBody.DeviceFunction.EventCollection;
  for (const IoddEvent* e : events.standard_event_refs)
    if (e) insert(*e, true);
  for (const auto& e : events.events)
    if (e) insert(*e, false);
  if (b != 0) ++P;
  return clamp_int(P);
}

void ChannelSet::place_new_device(int c) {
  Channel& ch = channel(c);
  int in = 0;
  int out = 0;
  first_free_addresses(c, in, out);
  make_variable_items(c);
  const auto& variants = iodd(c)->ProfileBody.DeviceFunction.ProcessDataCollection.process_data;
  if (ch.condition < 0 || static_cast<std::size_t>(ch.condition) >= variants.size()) ch.condition = 0;
  in = make_process_data_in_items(c, in);
  make_process_data_out_items(c, out);
  place_pins(ch, in);
  make_event_items(c, in + 1);
}

ChannelSet::Placed ChannelSet::place_automatically(int c) {
  Placed placed;
  if (c < 0 || c >= port_count || !iodd(c)) return placed;
  Channel& ch = channel(c);
  // The user's scaling and event settings stay; only the places are worked out again.
  const std::optional<ProcDataList> old_in = ch.process_data_in, old_out = ch.process_data_out;
  first_free_addresses(c, placed.input, placed.output);
  ch.erase_process_data();
  const int in = make_process_data_in_items(c, placed.input);
  placed.output_end = make_process_data_out_items(c, placed.output);
  for (bool side : {true, false}) {
    const std::optional<ProcDataList>& old = side ? old_in : old_out;
    auto& list = ch.pd_list(side);
    if (!old || !list) continue;
    for (ProcessDataItem& item : *list)
      for (const ProcessDataItem& before : *old)
        if (before.variableId == item.variableId && before.SubIndex == item.SubIndex) {
          item.gradient = before.gradient;
          item.offset = before.offset;
          item.unitCode = before.unitCode;
          break;
        }
  }
  place_pins(ch, in);
  std::int64_t P = in + 1;
  int b = 0;
  for (EventItem& e : ch.events) {
    e.Position = std::to_string(P);
    e.Bit = std::to_string(b);
    if (++b > 7) {
      b = 0;
      ++P;
    }
  }
  placed.input_end = clamp_int(b != 0 ? P + 1 : P);
  return placed;
}

}  // namespace cf
