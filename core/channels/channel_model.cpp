#include "core/channels/channel_model.h"

namespace cf {

const TVarObjValue* TChannel_IOLink::find_var(std::string_view index, std::string_view subindex) const {
  const int i = Get_Index(index, subindex);
  return i < 0 ? nullptr : &Var_List[static_cast<std::size_t>(i)];
}

int TChannel_IOLink::Get_Index(std::string_view index, std::string_view subindex) const {
  for (std::size_t i = 0; i < Var_List.size(); ++i)
    if (Var_List[i].Index == index && Var_List[i].SubIndex == subindex) return static_cast<int>(i);
  return -1;
}

namespace {

// A field of the first matching item, or `fallback` when none matches.
template <typename Item, typename Field, typename Default>
Field field_or(const Item* item, Field Item::*field, Default fallback) {
  return item ? item->*field : Field(fallback);
}

}  // namespace

bool TChannel_IOLink::Get_Enable(std::string_view i, std::string_view s) const {
  return field_or(find_var(i, s), &TVarObjValue::Enable, false);
}
std::string TChannel_IOLink::Get_Value(std::string_view i, std::string_view s) const {
  return field_or(find_var(i, s), &TVarObjValue::Value, "");
}
std::string TChannel_IOLink::Get_Position(std::string_view i, std::string_view s) const {
  return field_or(find_var(i, s), &TVarObjValue::Position, "");
}

int TChannel_IOLink::PD_Get_Index(bool PdIn, std::string_view id, std::string_view subindex) const {
  const auto& list = pd_list(PdIn);
  if (!list) return -1;
  for (std::size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].variableId == id && (*list)[i].SubIndex == subindex) return static_cast<int>(i);
  return -1;
}

const TProcDataObjValue* TChannel_IOLink::find_pd(bool PdIn, std::string_view id, std::string_view subindex) const {
  const int i = PD_Get_Index(PdIn, id, subindex);
  return i < 0 ? nullptr : &(*pd_list(PdIn))[static_cast<std::size_t>(i)];
}

std::string TChannel_IOLink::PD_Get_Gradient(bool PdIn, std::string_view id, std::string_view s) const {
  return field_or(find_pd(PdIn, id, s), &TProcDataObjValue::gradient, "1");
}
std::string TChannel_IOLink::PD_Get_Position(bool PdIn, std::string_view id, std::string_view s) const {
  return field_or(find_pd(PdIn, id, s), &TProcDataObjValue::position, "");
}
const TProcDataObjValue* TChannel_IOLink::pd_at(bool PdIn, int list_position) const {
  const auto& list = pd_list(PdIn);
  if (!list || list_position < 0 || static_cast<std::size_t>(list_position) >= list->size()) return nullptr;
  return &(*list)[static_cast<std::size_t>(list_position)];
}
std::string TChannel_IOLink::PD_Get_Position_Arr(bool PdIn, int list_position) const {
  return field_or(pd_at(PdIn, list_position), &TProcDataObjValue::position, "");
}
std::string TChannel_IOLink::PD_Get_Bit_Arr(bool PdIn, int list_position) const {
  return field_or(pd_at(PdIn, list_position), &TProcDataObjValue::bit, "");
}

int TChannel_IOLink::Event_Get_Index(std::int32_t code) const {
  for (std::size_t i = 0; i < Event_List.size(); ++i)
    if (Event_List[i].RealCode == code) return static_cast<int>(i);
  return -1;
}

void TChannel_IOLink::ProcessData_Erase() {
  ProcDataIn_List.reset();
  ProcDataOut_List.reset();
}

void TChannel_IOLink::Clear_Items() {
  Var_List.clear();
  ProcessData_Erase();
  Event_List.clear();
}

}  // namespace cf
