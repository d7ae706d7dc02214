#include "core/channels/process_data_view.h"

#include "core/channels/device_items.h"

namespace cf {

namespace {

// The name the description gives the condition's value among the variable's single
// values (of the record item or array element the subindex names); empty without one.
std::string value_name(const Iodd& d, const IoddVariable& v, bool standard, const IoddCondition& cond) {
  const IoddSimpleType* simple = simple_type_at(d, v.resolved_type(d, standard), cond.SubIndex, standard);
  if (!simple) return {};
  for (const ValueItem& item : simple->SingleValueRange) {
    if (const auto* i = std::get_if<IntegerValueRange>(&item); i && i->ValueType && i->Value == cond.Value)
      return d.description_text(standard, i->Name);
    if (const auto* b = std::get_if<BooleanValue>(&item); b && b->Value == (cond.Value != 0))
      return d.description_text(standard, b->Name);
  }
  return {};
}

}  // namespace

std::vector<std::string> condition_entries(const Iodd& d) {
  std::vector<std::string> entries;
  const auto& list = d.ProfileBody.DeviceFunction.ProcessDataCollection.process_data;
  if (list.size() < 2) return entries;
  const IoddVariables& vars = d.ProfileBody.DeviceFunction.VariableCollection;
  for (const auto& pd : list) {
    const IoddCondition* cond = pd->Condition.get();
    if (!cond) {
      entries.push_back(std::string(pd->Id));
      continue;
    }
    const std::string sub = std::to_string(cond->SubIndex);
    const std::string value = std::to_string(cond->Value);
    // Standard variable references first, then the device's own variables, by Id.
    const IoddVariable* v = vars.variable_with_id(cond->VariableId);
    if (!v) {
      entries.push_back(std::string(cond->VariableId) + " " + sub + " " + value);
      continue;
    }
    const bool standard = v->VarType == VariableKind::StandardRef;
    const IoddVariable* named = standard ? v->referenced_standard_variable(d) : v;
    const std::string name = named ? d.description_text(standard, named->Name) : std::string(cond->VariableId);
    // The value's own name beside the number, where the description gives one.
    const std::string said = named ? value_name(d, *named, standard, *cond) : std::string();
    entries.push_back("Var Name : " + name + ", SubIndex : " + sub + ", Value : " + value +
                      (said.empty() ? "" : " (" + said + ")"));
  }
  return entries;
}

namespace {

const ProcessDataSide* side(const ChannelSet& set, int c, bool in) {
  const IoddProcessData* pd = set.selected_process_data(c);
  if (!pd) return nullptr;
  return in ? pd->ProcessDataIn.get() : pd->ProcessDataOut.get();
}

}  // namespace

bool has_process_data_side(const ChannelSet& set, int c, bool in) { return side(set, c, in) != nullptr; }

std::vector<ProcessDataRow> process_data_rows(const ChannelSet& set, int c, bool in) {
  std::vector<ProcessDataRow> rows;
  const Iodd* d = set.iodd(c);
  const ProcessDataSide* s = side(set, c, in);
  if (!d || !s) return rows;
  const Channel& ch = set.channel(c);
  const ProcDataList described = describe_process_data(*d, *s, in);
  const IoddDataType* type = s->resolved_type(*d);
  // Array elements are looked up by their place in the list, as the editor always has.
  const bool array = type && !type->is_simple && type->ComplexDataType &&
                     type->ComplexDataType->ActualComplexDataType == ComplexTypeKind::Array;
  for (std::size_t k = 0; k < described.size(); ++k) {
    const ProcessDataItem& p = described[k];
    ProcessDataRow r;
    r.id = p.variableId;
    r.subindex = p.SubIndex;
    r.name = shown_name(p);
    r.type = p.VarType;
    r.length = p.BitLength;
    // The list is built in the same order, so the k-th item is the one almost always;
    // otherwise it is looked up by (Id, SubIndex), and a missing one shows the defaults.
    const auto& list = ch.pd_list(in);
    const ProcessDataItem* item = nullptr;
    if (list && k < list->size() && (*list)[k].variableId == r.id && (*list)[k].SubIndex == r.subindex)
      item = &(*list)[k];
    else if (const int found = ch.pd_item_index(in, r.id, r.subindex); found >= 0)
      item = &(*list)[static_cast<std::size_t>(found)];
    ProcessDataItem& v = r.values;
    if (item) {
      v.gradient = item->gradient;
      v.offset = item->offset;
      v.unitCode = item->unitCode;
    }
    if (array) {
      v.position = ch.pd_position_at(in, static_cast<int>(k));
      v.bit = ch.pd_bit_at(in, static_cast<int>(k));
    } else {
      v.position = item ? item->position : std::string();
      v.bit = item ? item->bit : std::string();
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

ProcessDataItem* process_data_item(ChannelSet& set, int c, bool in, const std::string& id,
                                   const std::string& subindex) {
  Channel& ch = set.channel(c);
  auto& list = ch.pd_list(in);
  const int k = ch.pd_item_index(in, id, subindex);
  return list && k >= 0 ? &(*list)[static_cast<std::size_t>(k)] : nullptr;
}

}  // namespace cf
