/*
 * Lists what a device description offers: its variables with their elements or record items, its
 * process data with a byte and bit for each item, and the value ranges of a process data item.
 * Both list builders resolve the type first and then branch on simple, array or record, appending
 * to a list the caller holds. Process data is laid out from a byte the caller gives, and the first
 * byte after it comes back through `end`, so the next side can follow on. Gradients, offsets and
 * units are taken from the menus that refer to the process data. Where a type is missing, the list
 * is shorter or empty and no error is raised.
 */
#include "core/channels/device_items.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "core/base/text_util.h"

namespace cf {

// Rounds up: 8 bits take 1 byte, 9 take 2. Zero and negative lengths take none.
std::int64_t bytes_of(std::int64_t bits) { return bits <= 0 ? 0 : (bits + 7) / 8; }

// Byte length of a bit length text; a text that is not a number counts as `fallback` bits.
std::int64_t bytes_of_text(std::string_view bits, std::int64_t fallback) {
  // The fallback replaces unreadable text only; a readable "0" still gives 0 bytes.
  const auto v = parse_int64(bits);
  return bytes_of(v ? *v : fallback);
}

// Held to half the 32-bit range, so the sum of two results still fits an int.
int clamp_int(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

namespace {

// Item counts are bounded: a subindex is one byte, and process data never exceed 32 octets.
constexpr std::int32_t kMaxVariableElements = 255;

// 32 octets of 8 bits hold at most 256 elements of one bit.
constexpr std::int32_t kMaxProcessDataElements = 256;

// The ids under which menus refer to process data. The scaling searches compare with these, not
// with the side's own Id.
constexpr const char* kPdInput = "V_ProcessDataInput";

constexpr const char* kPdOutput = "V_ProcessDataOutput";

// The defaults, gradient 1 and offset 0, leave a raw value unchanged; they stand wherever no menu
// says otherwise.
struct Scaling {
  std::string gradient = "1";
  std::string offset = "0";
  std::string unit;
  std::string description_offset;  // set when `offset` had to be rounded
};

// The gateway stores a whole 16-bit offset: a description's fraction (a temperature
// sensor's -289.6325099) is rounded to the nearest, a value beyond is clamped, and the
// description's own text is kept to tell the user. A text that is no number stays, for
// the check to name.
void whole_offset(Scaling& s) {
  // A whole number in the 16-bit range keeps its exact text, and description_offset stays empty,
  // which marks the offset as not rounded.
  if (const auto whole = parse_int64(s.offset); whole && *whole >= -32768 && *whole <= 32767) return;
  const auto value = parse_decimal(trim(s.offset));
  // Infinity and NaN must stop here, since llround has no usable result for them.
  if (!value || !std::isfinite(*value)) return;
  s.description_offset = s.offset;
  // Clamping comes before rounding, so a huge value cannot overflow llround: -289.6325099 becomes
  // "-290", 40000 becomes "32767".
  s.offset = std::to_string(std::llround(std::clamp(*value, -32768.0, 32767.0)));
}

// Whatever a menu reference leaves out is the description's own default.
template <typename Ref>
Scaling scaling_of(const Ref& r) {
  Scaling s;
  if (!r.Gradient.empty()) s.gradient = std::string(r.Gradient);
  if (!r.Offset.empty()) s.offset = std::string(r.Offset);
  whole_offset(s);
  s.unit = std::string(r.UnitCode);
  return s;
}

// Takes the first menu reference to the whole process data variable that states a gradient, an
// offset or a unit. Bare references are passed over, because a menu may list the variable without
// any scaling before another one gives it. With no match the defaults apply.
Scaling variable_scaling(const Iodd& d, bool in) {
  const char* target = in ? kPdInput : kPdOutput;
  for (const auto& menu : d.ProfileBody.DeviceFunction.UserInterface.MenuCollection.menus)
    for (const MenuRef& ref : menu->variable_refs)
      if (const auto* v = std::get_if<MenuVariableRef>(&ref))
        if (v->VariableId == target && (!v->Gradient.empty() || !v->Offset.empty() || !v->UnitCode.empty()))
          return scaling_of(*v);
  return {};
}

// The first record item reference with a gradient or an offset, for every subindex of
// the process data variable: one pass over the menus for a whole record.
std::unordered_map<std::int64_t, Scaling> record_item_scalings(const Iodd& d, bool in) {
  const char* target = in ? kPdInput : kPdOutput;
  // emplace keeps an entry that is already there, so the first reference to a subindex wins. A
  // reference with a unit alone is not taken here, unlike in variable_scaling.
  std::unordered_map<std::int64_t, Scaling> found;
  for (const auto& menu : d.ProfileBody.DeviceFunction.UserInterface.MenuCollection.menus)
    for (const MenuRef& ref : menu->variable_refs)
      if (const auto* r = std::get_if<MenuRecordItemRef>(&ref))
        if (r->VariableId == target && (!r->Gradient.empty() || !r->Offset.empty()))
          if (const auto sub = parse_int64(trim(r->SubIndex))) found.emplace(*sub, scaling_of(*r));
  return found;
}

// Null for a missing type, a simple type and a complex type without content; callers treat all
// three as a variable with no rows below it.
const IoddComplexType* complex_of(const IoddDataType* t) {
  return t && !t->is_simple ? t->ComplexDataType.get() : nullptr;
}

// How many items variable_items gives: the variable, then its array elements or record items.
std::size_t variable_item_count(const IoddVariable& V, bool VarRef, const Iodd& d) {
  // Has to branch as variable_items does: an array of 4 gives 5, the variable and its elements.
  // The result only sizes a reserve, so a mismatch would cost memory or a reallocation, not wrong
  // items.
  const IoddComplexType* cx = complex_of(V.resolved_type(d, VarRef));
  if (!cx) return 1;
  if (cx->ActualComplexDataType == ComplexTypeKind::Array && cx->ArrayElement.size() == 1)
    return 1 + static_cast<std::size_t>(std::clamp(cx->Count, 0, kMaxVariableElements));
  if (cx->ActualComplexDataType == ComplexTypeKind::Record) return 1 + cx->RecordItems.size();
  return 1;
}

// The items of one variable, with the name and type texts of own variables.
void variable_items(const IoddVariable& V, bool VarRef, const Iodd& d, std::vector<VariableItem>& out) {
  // Items of a referenced standard variable get no name, translated name or type text; the data
  // map then labels them by index and subindex.
  const bool own = !VarRef;
  const std::string name = own ? d.description_text(false, V.Name) : std::string();
  const std::string shown = own ? d.shown_description_text(false, V.Name) : std::string();
  VariableItem head;
  head.Index = std::to_string(V.Index);
  head.bit_length = V.bit_length_text(d, VarRef);
  head.Access = V.access_rights_name();
  head.total_bit_length = head.bit_length;
  const IoddComplexType* cx = complex_of(V.resolved_type(d, VarRef));
  const bool array = cx && cx->ActualComplexDataType == ComplexTypeKind::Array;
  const bool record = cx && cx->ActualComplexDataType == ComplexTypeKind::Record;
  head.subindexAccessSupported = "0";
  if (array || record) {
    // "0" stands both for a stated no and for a description that says nothing;
    // subindex_access_known tells the two apart.
    head.subindexAccessSupported = cx->SubIndexAccessSupPresent && cx->SubIndexAccessSup ? "1" : "0";
    head.subindex_access_known = cx->SubIndexAccessSupPresent;
  }
  head.has_item_rows = (array && cx->ArrayElement.size() == 1) || (record && !cx->RecordItems.empty());
  if (own) {
    head.Name = name;
    head.translated_name = shown;
    head.VarType = V.data_type_name(d, VarRef);
  }
  // Copied, not moved, because the lambda below goes on reading head for each element.
  out.push_back(head);

  // Starts a row below the variable. bit_length is the length of the element alone, while
  // total_bit_length stays that of the whole variable.
  auto item = [&](std::string subindex, std::string dimension, std::string bit_offset) {
    VariableItem v;
    v.Index = head.Index;
    v.SubIndex = std::move(subindex);
    v.bit_length = std::move(dimension);
    v.Access = head.Access;
    v.total_bit_length = head.total_bit_length;
    v.subindexAccessSupported = head.subindexAccessSupported;
    v.subindex_access_known = head.subindex_access_known;
    v.bit_offset = std::move(bit_offset);
    return v;
  };
  if (array && cx->ArrayElement.size() == 1) {
    // Array elements are addressed by subindex 1 ... count.
    const IoddSimpleType& element = *cx->ArrayElement.front();
    // Only the upper end needs a bound: with a zero or negative count the loop does not run.
    const std::int32_t count = std::min(cx->Count, kMaxVariableElements);
    for (std::int32_t i = 1; i <= count; ++i) {
      VariableItem v = item(std::to_string(i), simple_length(element), "0");
      if (own) {
        v.Name = name;
        v.translated_name = shown;
        v.VarType = simple_type_name(element.ActualSimpleDataType);
      }
      out.push_back(std::move(v));
    }
  } else if (record) {
    for (const auto& ri : cx->RecordItems) {
      VariableItem v =
          item(std::to_string(ri.SubIndex), ri.SimpleTD->bit_length_text(d, VarRef), std::to_string(ri.BitOffset));
      if (own) {
        v.Name = d.description_text(false, ri.Name);
        v.translated_name = d.shown_description_text(false, ri.Name);
        v.VarType = ri.SimpleTD->simple_type_text(d, VarRef);
      }
      out.push_back(std::move(v));
    }
  }
}

// The item of a process data side of a simple type, placed at P.
ProcessDataItem simple_process_data_item(const ProcessDataSide& pd, const IoddSimpleType& type, const Iodd& d,
                                         std::int64_t P) {
  ProcessDataItem v;
  v.variableId = std::string(pd.Id);
  const bool boolean = type.ActualSimpleDataType == SimpleTypeKind::Boolean;
  // A boolean without a stated length is one bit. Other types keep "0", which takes no byte when
  // the end is worked out.
  v.BitLength = boolean && pd.BitLength == 0 ? "1" : std::to_string(pd.BitLength);
  v.position = std::to_string(P);
  v.Name = d.description_text(false, pd.Name);
  v.translated_name = d.shown_description_text(false, pd.Name);
  v.VarType = pd.type_name_of(d);
  return v;
}

// Array elements numbered 1 ... count from P: booleans packed eight to a byte, others
// one after the other; `end` receives the first byte after them.
void array_process_data_items(const ProcessDataSide& pd, const IoddComplexType& cx, bool in, const Iodd& d,
                              std::int64_t P, std::int64_t& end, ProcDataList& items) {
  // Leaves the list empty and `end` at P, where process_data_items has already put it.
  if (cx.ArrayElement.size() != 1) return;
  const IoddSimpleType& element = *cx.ArrayElement.front();
  const Scaling s = variable_scaling(d, in);
  const bool packed = element.ActualSimpleDataType == SimpleTypeKind::Boolean;
  const std::string length = simple_length(element);
  const std::string name = d.description_text(false, pd.Name);
  const std::string shown = d.shown_description_text(false, pd.Name);
  const std::int32_t count = std::clamp(cx.Count, 0, kMaxProcessDataElements);
  std::int64_t cursor = P;
  for (std::int32_t k = 1; k <= count; ++k) {
    ProcessDataItem v;
    v.variableId = std::string(pd.Id);
    v.SubIndex = std::to_string(k);
    v.BitLength = length;
    v.gradient = s.gradient;
    v.offset = s.offset;
    v.description_offset = s.description_offset;
    v.unitCode = s.unit;
    if (packed) {
      // From P = 4, element 8 sits at 4.7 and element 9 at 5.0. The cursor plays no part for
      // packed booleans.
      v.position = std::to_string(P + (k - 1) / 8);
      v.bit = std::to_string((k - 1) % 8);
    } else {
      v.position = std::to_string(cursor);
      // 16-bit elements from P = 4 start at 4, 6 and 8. An unreadable length still moves on by one
      // byte, so elements do not pile up on one position.
      cursor += bytes_of_text(length, 1);
    }
    v.Name = name;
    v.translated_name = shown;
    v.VarType = simple_type_name(element.ActualSimpleDataType);
    items.push_back(std::move(v));
  }
  // Ten packed booleans end at P + 2, as a byte begun counts as taken. The cursor already stands
  // behind the last element.
  end = packed ? P + bytes_of(count) : cursor;
}

// Record items from P: consecutive booleans share a byte, everything else starts on a
// new byte; `end` receives the first byte after them.
void record_process_data_items(const ProcessDataSide& pd, const IoddComplexType& cx, bool in, const Iodd& d,
                               std::int64_t P, std::int64_t& end, ProcDataList& items) {
  // C is the byte of the current item, b its bit, L the bytes the previous item took and T its
  // type. L is added when the next item opens a new byte, not when the item is placed; that delay
  // lets a run of booleans stay in one byte.
  std::int64_t C = P;
  std::int64_t L = 0;
  int b = 0;
  std::string T;
  const auto scalings = record_item_scalings(d, in);
  for (const auto& ri : cx.RecordItems) {
    const std::string type = ri.SimpleTD->simple_type_text(d, false);
    std::string length = ri.SimpleTD->bit_length_text(d, false);
    // Gives the item a length to show when the description leaves a boolean's out.
    if (type == "BooleanT" && length.empty()) length = "1";
    if (type == T && type == "BooleanT") {
      // Ten booleans and a 16-bit number from P = 0: the first eight take 0.0 to 0.7, the ninth
      // makes b reach 8 and goes to 1.0, the tenth to 1.1. The number has another type, so C moves
      // on by L = 1 to byte 2, and `end` becomes 4.
      if (++b == 8) {
        b = 0;
        C += 1;
      }
    } else {
      C += L;
      b = 0;
    }
    const auto scaling = scalings.find(ri.SubIndex);
    const Scaling s = scaling == scalings.end() ? Scaling{} : scaling->second;
    ProcessDataItem v;
    v.variableId = std::string(pd.Id);
    v.SubIndex = std::to_string(ri.SubIndex);
    v.BitLength = length;
    // BitOffset is the place the description gives inside the record. It has no influence on
    // position and bit, which come from the order and length of the items.
    v.BitOffset = std::to_string(ri.BitOffset);
    v.gradient = s.gradient;
    v.offset = s.offset;
    v.description_offset = s.description_offset;
    v.unitCode = s.unit;
    v.position = std::to_string(C);
    v.bit = std::to_string(b);
    v.Name = d.description_text(false, ri.Name);
    v.translated_name = d.shown_description_text(false, ri.Name);
    v.VarType = type;
    items.push_back(std::move(v));
    L = bytes_of_text(length, 1);
    T = type;
  }
  // C still points at the start of the last item, so its length is added here. For an empty record
  // both steps leave P.
  end = C + L;
}

}  // namespace

// Standard variable references first, then the device's own variables.
std::vector<VariableItem> all_variable_items(const Iodd& d) {
  std::vector<VariableItem> items;
  const IoddVariables& vars = d.ProfileBody.DeviceFunction.VariableCollection;
  // Counted first: a device of a hundred thousand variables holds its items once, not
  // twice while a vector grows.
  std::size_t count = 0;
  // Both passes resolve references in the same way, so one that leads nowhere is neither counted
  // nor added.
  for (const auto& ref : vars.standard_variable_refs)
    if (const IoddVariable* std_var = ref->referenced_standard_variable(d))
      count += variable_item_count(*std_var, true, d);
  for (const auto& v : vars.variables) count += variable_item_count(*v, false, d);
  items.reserve(count);
  for (const auto& ref : vars.standard_variable_refs)
    if (const IoddVariable* std_var = ref->referenced_standard_variable(d)) variable_items(*std_var, true, d, items);
  for (const auto& v : vars.variables) variable_items(*v, false, d, items);
  return items;
}

ProcDataList process_data_items(const ProcessDataSide& pd, bool in, const Iodd& d, std::int64_t P, std::int64_t& end) {
  ProcDataList items;
  // Set before anything can fail, so every early return reports that no byte was taken.
  end = P;
  const IoddDataType* t = pd.resolved_type(d);
  if (!t) return items;
  if (t->is_simple) {
    if (!t->SimpleDataType) return items;
    items.push_back(simple_process_data_item(pd, *t->SimpleDataType, d, P));
    // Reads the length back from the item, where a boolean without one has already become "1";
    // pd.BitLength would still be 0.
    end = P + bytes_of_text(items.back().BitLength, 1);
    return items;
  }
  const IoddComplexType* cx = t->ComplexDataType.get();
  if (!cx) return items;
  if (cx->ActualComplexDataType == ComplexTypeKind::Array) array_process_data_items(pd, *cx, in, d, P, end, items);
  if (cx->ActualComplexDataType == ComplexTypeKind::Record) record_process_data_items(pd, *cx, in, d, P, end, items);
  return items;
}

ProcDataList describe_process_data(const Iodd& d, const ProcessDataSide& pd, bool in) {
  // Laid out from byte 0 for the description alone; the end is not needed.
  std::int64_t end = 0;
  return process_data_items(pd, in, d, 0, end);
}

const IoddSimpleType* simple_type_at(const Iodd& d, const IoddDataType* type, std::int32_t subindex, bool standard) {
  // A simple type has no parts, so the subindex is ignored. The pointer leads into the description
  // and must not be kept beyond it.
  if (type && type->is_simple && type->SimpleDataType) return &*type->SimpleDataType;
  const IoddComplexType* cx = type ? type->ComplexDataType.get() : nullptr;
  if (!cx) return nullptr;
  const IoddSimpleType* simple = nullptr;
  // All elements share one type, so any subindex gives it, even one above the count.
  if (cx->ActualComplexDataType == ComplexTypeKind::Array && !cx->ArrayElement.empty())
    simple = cx->ArrayElement.front().get();
  // The loop does not stop at a match: if a subindex occurs twice, the later item with a type
  // decides. A record without the subindex gives null.
  for (const IoddRecordItem& ri : cx->RecordItems)
    if (ri.SubIndex == subindex && ri.SimpleTD) simple = ri.SimpleTD->resolved(d, standard);
  return simple;
}

DescriptionRanges process_data_ranges(const Iodd& d, const ProcessDataSide& pd, std::string_view subindex) {
  DescriptionRanges out;
  // Subindex text that is no number is looked up as 0. That matters for records alone, since
  // simple types and arrays do not use it.
  const IoddSimpleType* simple = simple_type_at(d, pd.resolved_type(d), parse_int32(subindex).value_or(0), false);
  if (!simple) return out;
  // Widens a range until it encloses everything seen; the first call starts it. Gaps are lost: 0
  // to 10 and 20 to 30 become 0 to 30.
  const auto take = [](std::optional<RawRange>& range, double low, double high) {
    if (!range) range = RawRange{low, high};
    range->low = std::min(range->low, low);
    range->high = std::max(range->high, high);
  };
  for (const ValueItem& item : simple->SingleValueRange) {
    bool single = false;
    double low = 0, high = 0;
    if (const auto* i = std::get_if<IntegerValueRange>(&item)) {
      // With ValueType set the entry is one value, so it serves as both ends.
      single = i->ValueType;
      low = single ? i->Value : static_cast<double>(i->LowerValue);
      high = single ? i->Value : static_cast<double>(i->UpperValue);
    } else if (const auto* f = std::get_if<FloatValueRange>(&item)) {
      single = f->ValueType;
      low = single ? f->Value : f->LowerValue;
      high = single ? f->Value : f->UpperValue;
    } else {
      continue;
    }
    take(out.allowed, low, high);
    // Single values widen `allowed` but not `values`. A range of 0 to 1000 with a single 32767
    // gives allowed 0 to 32767 and values 0 to 1000; with single values only, `values` stays
    // unset.
    if (!single) take(out.values, low, high);
  }
  return out;
}

}  // namespace cf
