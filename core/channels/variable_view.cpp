#include "core/channels/variable_view.h"

#include <algorithm>

namespace cf {

std::string variable_default(const ChannelSet& set, int c, const VariableItem& item) {
  const Iodd* d = set.iodd(c);
  if (!d) return {};
  const IoddVariable* v = d->ProfileBody.DeviceFunction.VariableCollection.variable_at(item.Index, item.SubIndex, *d);
  if (!v) return {};
  // A whole variable: its own default, or the one its standard reference gives.
  if (item.SubIndex.empty()) return std::string(v->DefaultValue);
  const bool standard = v->VarType == VariableKind::StandardRef;
  const IoddVariable* described = standard ? v->referenced_standard_variable(*d) : v;
  if (!described) return {};
  for (const RecordItemInfo& info : described->RecordItemInfoList)
    if (std::to_string(info.Subindex) == item.SubIndex) return std::string(info.DefaultValue);
  return {};
}

VariableItem* variable_item(ChannelSet& set, int c, const std::string& index, const std::string& subindex) {
  Channel& ch = set.channel(c);
  const int k = ch.item_index(index, subindex);
  return k < 0 ? nullptr : &ch.variables[static_cast<std::size_t>(k)];
}

EventItem* event_item(ChannelSet& set, int c, std::int32_t code) {
  Channel& ch = set.channel(c);
  const int k = ch.event_index(code);
  return k < 0 ? nullptr : &ch.events[static_cast<std::size_t>(k)];
}

void VariableRows::reset(const ChannelSet& set, int c) {
  rows_.clear();
  texts_.clear();
  iodd_ = set.iodd(c);
  if (!iodd_) return;
  const Iodd& d = *iodd_;
  const IoddVariables& vars = d.ProfileBody.DeviceFunction.VariableCollection;
  int group = 0;
  // The same walk as the items are built with: standard references first, then own variables.
  auto add = [&](const IoddVariable& v, const IoddVariable* reference, bool standard) {
    Row head{&v, reference, standard, Part::Head, nullptr, nullptr, group};
    rows_.push_back(head);
    const IoddDataType* t = v.resolved_type(d, standard);
    const IoddComplexType* cx = t && !t->is_simple ? t->ComplexDataType.get() : nullptr;
    if (cx && cx->ActualComplexDataType == ComplexTypeKind::Array && cx->ArrayElement.size() == 1) {
      const std::int32_t count = std::min<std::int32_t>(cx->Count, 255);
      for (std::int32_t i = 0; i < count; ++i) {
        Row r = head;
        r.part = Part::Element;
        r.element = cx->ArrayElement.front().get();
        rows_.push_back(r);
      }
    } else if (cx && cx->ActualComplexDataType == ComplexTypeKind::Record) {
      for (const auto& ri : cx->RecordItems) {
        Row r = head;
        r.part = Part::RecordItem;
        r.item = &ri;
        rows_.push_back(r);
      }
    }
    ++group;
  };
  for (const auto& ref : vars.standard_variable_refs)
    if (const IoddVariable* s = ref->referenced_standard_variable(d)) add(*s, ref.get(), true);
  for (const auto& v : vars.variables) add(*v, nullptr, false);
  // A channel whose items were built otherwise shows its items without texts.
  if (rows_.size() != set.channel(c).variables.size()) rows_.assign(set.channel(c).variables.size(), Row{});
  texts_.resize(rows_.size());
}

const VariableTexts& VariableRows::texts(std::size_t row) const {
  std::optional<VariableTexts>& t = texts_[row];
  if (t) return *t;
  t.emplace();
  const Row& r = rows_[row];
  if (!iodd_ || !r.variable) return *t;
  const Iodd& d = *iodd_;
  const IoddVariable& v = *r.variable;
  t->id = std::string(v.Id);
  switch (r.part) {
    case Part::Head:
      t->name = d.shown_description_text(r.standard, v.Name);
      t->type = v.data_type_name(d, r.standard);
      t->default_value = std::string(r.reference ? r.reference->DefaultValue : v.DefaultValue);
      t->description = d.shown_description_text(r.standard, v.Description);
      break;
    case Part::Element:
      t->name = d.shown_description_text(r.standard, v.Name);
      t->type = simple_type_name(r.element->ActualSimpleDataType);
      t->description = d.shown_description_text(r.standard, v.Description);
      break;
    case Part::RecordItem:
      t->name = d.shown_description_text(r.standard, r.item->Name);
      t->type = r.item->SimpleTD ? r.item->SimpleTD->simple_type_text(d, r.standard) : std::string();
      for (const RecordItemInfo& info : v.RecordItemInfoList)
        if (info.Subindex == r.item->SubIndex) t->default_value = std::string(info.DefaultValue);
      t->description = d.shown_description_text(r.standard, r.item->Description);
      break;
  }
  return *t;
}

}  // namespace cf
