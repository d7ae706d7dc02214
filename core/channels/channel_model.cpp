/*
 * Finds a channel's items by linear search and reads single fields from them. The index searches
 * give the first match or -1, the private finders turn that into a pointer or null, and field_or
 * turns null into the getter's fallback. Those pointers aim into the channel's vectors, so adding
 * or clearing items invalidates them; the getters therefore return copies.
 */
#include "core/channels/channel_model.h"

namespace cf {

const VariableItem* Channel::find_var(std::string_view index, std::string_view subindex) const {
  const int i = item_index(index, subindex);
  return i < 0 ? nullptr : &variables[static_cast<std::size_t>(i)];
}

// An empty subindex matches only an item whose SubIndex is empty: ("64", "") does not find ("64",
// "1").
int Channel::item_index(std::string_view index, std::string_view subindex) const {
  for (std::size_t i = 0; i < variables.size(); ++i)
    if (variables[i].Index == index && variables[i].SubIndex == subindex) return static_cast<int>(i);
  return -1;
}

namespace {

// A field of the first matching item, or `fallback` when none matches.
template <typename Item, typename Field, typename Default>
Field field_or(const Item* item, Field Item::*field, Default fallback) {
  return item ? item->*field : Field(fallback);
}

}  // namespace

bool Channel::variable_enabled(std::string_view i, std::string_view s) const {
  return field_or(find_var(i, s), &VariableItem::Enable, false);
}
std::string Channel::variable_value(std::string_view i, std::string_view s) const {
  return field_or(find_var(i, s), &VariableItem::Value, "");
}
std::string Channel::variable_position_of(std::string_view i, std::string_view s) const {
  return field_or(find_var(i, s), &VariableItem::Position, "");
}

// -1 stands for an absent list as well as for no match.
int Channel::pd_item_index(bool PdIn, std::string_view id, std::string_view subindex) const {
  const auto& list = pd_list(PdIn);
  if (!list) return -1;
  for (std::size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].variableId == id && (*list)[i].SubIndex == subindex) return static_cast<int>(i);
  return -1;
}

const ProcessDataItem* Channel::find_pd(bool PdIn, std::string_view id, std::string_view subindex) const {
  const int i = pd_item_index(PdIn, id, subindex);
  // Dereferencing the optional is valid here: an index of 0 or more comes only from a list that
  // exists.
  return i < 0 ? nullptr : &(*pd_list(PdIn))[static_cast<std::size_t>(i)];
}

std::string Channel::pd_gradient(bool PdIn, std::string_view id, std::string_view s) const {
  // "1" equals the default gradient of an item, whereas a missing position reads "", not the
  // item's default "0".
  return field_or(find_pd(PdIn, id, s), &ProcessDataItem::gradient, "1");
}
std::string Channel::pd_position(bool PdIn, std::string_view id, std::string_view s) const {
  return field_or(find_pd(PdIn, id, s), &ProcessDataItem::position, "");
}
const ProcessDataItem* Channel::pd_at(bool PdIn, int list_position) const {
  const auto& list = pd_list(PdIn);
  // With three items, positions 0 to 2 pass and 3 gives null.
  if (!list || list_position < 0 || static_cast<std::size_t>(list_position) >= list->size()) return nullptr;
  return &(*list)[static_cast<std::size_t>(list_position)];
}
std::string Channel::pd_position_at(bool PdIn, int list_position) const {
  return field_or(pd_at(PdIn, list_position), &ProcessDataItem::position, "");
}
std::string Channel::pd_bit_at(bool PdIn, int list_position) const {
  return field_or(pd_at(PdIn, list_position), &ProcessDataItem::bit, "");
}

int Channel::event_index(std::int32_t code) const {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].code == code) return static_cast<int>(i);
  return -1;
}

void Channel::erase_process_data() {
  // Reset leaves the list absent, not merely empty.
  process_data_in.reset();
  process_data_out.reset();
}

// Mode, pins, device_file and condition stay as they are.
void Channel::clear_items() {
  variables.clear();
  erase_process_data();
  events.clear();
}

}  // namespace cf
