#include "core/channels/variable_view.h"

#include <algorithm>

namespace cf {

void VariableRows::reset(const ChannelSet& set, int c) {
  rows_.clear();
  texts_.clear();
  iodd_ = set.iodd(c);
  if (!iodd_) return;
  const TIODD& d = *iodd_;
  const TVariableCollection& vars = d.ProfileBody.DeviceFunction.VariableCollection;
  int group = 0;
  // The same walk as the items are built with: standard references first, then own variables.
  auto add = [&](const TVariable& v, const TVariable* reference, bool standard) {
    Row head{&v, reference, standard, Part::Head, nullptr, nullptr, group};
    rows_.push_back(head);
    const TDataType* t = v.resolved_type(d, standard);
    const TComplexDataType* cx = t && !t->IsSimpleDataType ? t->ComplexDataType.get() : nullptr;
    if (cx && cx->ActualComplexDataType == acdtArrayT && cx->ArrayElement.size() == 1) {
      const std::int32_t count = std::min<std::int32_t>(cx->Count, 255);
      for (std::int32_t i = 0; i < count; ++i) {
        Row r = head;
        r.part = Part::Element;
        r.element = cx->ArrayElement.front().get();
        rows_.push_back(r);
      }
    } else if (cx && cx->ActualComplexDataType == acdtRecordT) {
      for (const auto& ri : cx->RecordItems) {
        Row r = head;
        r.part = Part::RecordItem;
        r.item = ri.get();
        rows_.push_back(r);
      }
    }
    ++group;
  };
  for (const auto& ref : vars.StdVar_List)
    if (const TVariable* s = ref->Get_Index_Var_Ref(d)) add(*s, ref.get(), true);
  for (const auto& v : vars.Var_List) add(*v, nullptr, false);
  // A channel whose items were built otherwise shows its items without texts.
  if (rows_.size() != set.channel(c).Var_List.size()) rows_.assign(set.channel(c).Var_List.size(), Row{});
  texts_.resize(rows_.size());
}

const VariableTexts& VariableRows::texts(std::size_t row) const {
  std::optional<VariableTexts>& t = texts_[row];
  if (t) return *t;
  t.emplace();
  const Row& r = rows_[row];
  if (!iodd_ || !r.variable) return *t;
  const TIODD& d = *iodd_;
  const TVariable& v = *r.variable;
  t->id = std::string(v.Id);
  switch (r.part) {
    case Part::Head:
      t->name = d.GetDesc_ExtTextCol(r.standard, v.Name);
      t->type = v.Get_DataType(d, r.standard);
      t->default_value = std::string(r.reference ? r.reference->DefaultValue : v.DefaultValue);
      t->description = d.GetDesc_ExtTextCol(r.standard, v.Description);
      break;
    case Part::Element:
      t->name = d.GetDesc_ExtTextCol(r.standard, v.Name);
      t->type = simple_type_name(r.element->ActualSimpleDataType);
      t->description = d.GetDesc_ExtTextCol(r.standard, v.Description);
      break;
    case Part::RecordItem:
      t->name = d.GetDesc_ExtTextCol(r.standard, r.item->Name);
      t->type = r.item->SimpleTD ? r.item->SimpleTD->Get_ActualSimpleDataType(d, r.standard) : std::string();
      for (const TRecordItemInfo& info : v.RecordItemInfoList)
        if (info.Subindex == r.item->SubIndex) t->default_value = std::string(info.DefaultValue);
      t->description = d.GetDesc_ExtTextCol(r.standard, r.item->Description);
      break;
  }
  return *t;
}

}  // namespace cf
