#include "core/channels/item_values.h"

#include <algorithm>

#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/channels/channel_message.h"
#include "core/channels/field_limits.h"

namespace cf {

namespace {

// The image stores a variable's value as the decimal text read into 32 bits: a whole
// number, signed or not. Anything else would reach the device as 0 or cut short.
constexpr std::int64_t kImageValueLow = limit(StoredField::VariableValue).low;
constexpr std::int64_t kImageValueHigh = limit(StoredField::VariableValue).high;
constexpr std::int64_t kSignedHigh = 2147483647LL;

// A text that is not an integer: outside every row.
constexpr std::int64_t kNotANumber = 5000000000LL;
std::int64_t int_or_outside(std::string_view text) { return parse_int64(text).value_or(kNotANumber); }

// Whitespace alone stands for an empty cell; any other text is read as the image reads it.
bool blank(const std::string& text) { return trim(text).empty(); }

std::string range(std::int64_t low, std::int64_t high) { return std::to_string(low) + ".." + std::to_string(high); }

// 2^n - 1 and -2^(n-1), kept within what the image carries.
std::int64_t unsigned_high(int bits) {
  return bits >= 32 ? kImageValueHigh : bits <= 0 ? 0 : (std::int64_t{1} << bits) - 1;
}
std::int64_t signed_low(int bits) {
  return bits >= 32 ? kImageValueLow : bits <= 0 ? 0 : -(std::int64_t{1} << (bits - 1));
}
std::int64_t signed_high(int bits) {
  return bits >= 32 ? kSignedHigh : bits <= 0 ? 0 : (std::int64_t{1} << (bits - 1)) - 1;
}

}  // namespace

std::optional<TypeRange> simple_value_problem(const IoddSimpleType& t, const std::string& value) {
  const SimpleTypeInfo& info = simple_type(t.ActualSimpleDataType);
  std::int64_t low = kImageValueLow;
  std::int64_t high = kImageValueHigh;
  std::string type = info.name;
  switch (info.rule) {
    case ValueRule::Boolean:
      low = 0;
      high = 1;
      break;
    case ValueRule::Unsigned:
      low = 0;
      high = unsigned_high(t.BitLength);
      type += " " + std::to_string(t.BitLength) + " bits";
      break;
    case ValueRule::Signed:
      low = signed_low(t.BitLength);
      high = signed_high(t.BitLength);
      type += " " + std::to_string(t.BitLength) + " bits";
      break;
    case ValueRule::Float:
      // Typed with the user's decimal mark, but the image carries whole numbers only.
      low = kImageValueLow;
      high = kSignedHigh;
      break;
    case ValueRule::Any:
      break;
  }
  const auto v = parse_int64(value);
  if (v && *v >= low && *v <= high) return std::nullopt;
  return TypeRange{std::move(type), range(low, high)};
}

std::optional<Message> variable_value_problem(const ChannelSet& set, int ci, const VariableItem& item,
                                              const std::string& value) {
  const int c = ci + 1;
  const Iodd* d = set.iodd(ci);
  if (!d) return channel_message(ui::kChannelNotFound, c);
  const IoddVariable* v = d->ProfileBody.DeviceFunction.VariableCollection.variable_at(item.Index, item.SubIndex, *d);
  if (!v) return channel_message(ui::kVariableNotFound, c, item.Index, item.SubIndex);
  const bool standard = v->VarType == vtStdVarRef;
  if (standard) {
    // The value must fit the last definition of this Id, while referenced_standard_variable takes
    // the first; the standard definitions list each Id once, so the two agree on them.
    const IoddVariable* last = nullptr;
    for (const auto& s : d->standard_variables().Var_List)
      if (s->Id == v->Id) last = s.get();
    if (!last) return channel_message(ui::kVariableNotFound, c, item.Index, item.SubIndex);
    v = last;
  }
  // A type the description does not resolve still has to be a number the image carries.
  static const IoddSimpleType kUntyped;
  const IoddSimpleType* simple = &kUntyped;
  const IoddDataType* type = v->resolved_type(*d, standard);
  const IoddComplexType* cx = type && !type->IsSimpleDataType ? type->ComplexDataType.get() : nullptr;
  if (type && type->IsSimpleDataType && type->SimpleDataType) simple = &*type->SimpleDataType;
  const auto sub = parse_int64(item.SubIndex);
  if (cx && cx->ActualComplexDataType == acdtArrayT) {
    if (cx->ArrayElement.empty()) return channel_message(ui::kVariableTypeEmpty, c, item.Index, item.SubIndex);
    // Elements are numbered 1 ... count.
    const std::int64_t s = sub ? *sub : -1;
    if (s < 1 || s > cx->Count) return channel_message(ui::kVariableSubIndexNotFound, c, item.Index, item.SubIndex);
    simple = &*cx->ArrayElement.front();
  } else if (cx && cx->ActualComplexDataType == acdtRecordT) {
    if (cx->RecordItems.empty()) return channel_message(ui::kVariableTypeEmpty, c, item.Index, item.SubIndex);
    const auto found = std::find_if(cx->RecordItems.begin(), cx->RecordItems.end(),
                                    [&](const IoddRecordItem& ri) { return sub && ri.SubIndex == *sub; });
    if (found == cx->RecordItems.end())
      return channel_message(ui::kVariableSubIndexNotFound, c, item.Index, item.SubIndex);
    if (const IoddSimpleType* t = found->SimpleTD ? found->SimpleTD->resolved(*d, standard) : nullptr) simple = t;
  }
  const auto problem = simple_value_problem(*simple, value);
  if (!problem) return std::nullopt;
  return channel_message(ui::kVariableValueNotOfType, c, item.Index, item.SubIndex, value, problem->type,
                         problem->takes);
}

std::optional<Message> variable_field_problem(const ChannelSet& set, int ci, const VariableItem& v, VarText which) {
  const int c = ci + 1;
  // Its bits as the image stores them (the item's Length); a text that is no number, one byte.
  const std::int64_t bits = parse_int64(v.Dimension).value_or(8);
  auto position = [&](const std::string& text, int invalid, int outside) -> std::optional<Message> {
    const auto p = parse_int64(text);
    if (!p || *p < 0) return channel_message(invalid, c, v.Index, v.SubIndex);
    if (!variable_fits(*p, bits))
      return channel_message(outside, c, v.Index, v.SubIndex, text, limit(StoredField::VariablePosition).high);
    return std::nullopt;
  };
  auto number = [&](const std::string& text, StoredField field, int invalid) -> std::optional<Message> {
    if (limit(field).holds(int_or_outside(text))) return std::nullopt;
    return channel_message(invalid, c, v.Index, v.SubIndex);
  };
  switch (which) {
    case VarText::Value:
      if (blank(v.Value)) return std::nullopt;
      return variable_value_problem(set, ci, v, v.Value);
    case VarText::Position:
      if (blank(v.Position)) return std::nullopt;
      return position(v.Position, ui::kVariablePositionInvalid, ui::kVariablePositionOutside);
    case VarText::ReadPos:
      if (blank(v.ReadPos)) return std::nullopt;
      return position(v.ReadPos, ui::kVariableReadPosInvalid, ui::kVariableReadPositionOutside);
    case VarText::StartBit:
      return blank(v.Bit) ? std::nullopt : number(v.Bit, StoredField::StartBit, ui::kVariableBitInvalid);
    case VarText::ReadBit:
      return blank(v.ReadBit) ? std::nullopt : number(v.ReadBit, StoredField::StartBit, ui::kVariableReadBitInvalid);
    case VarText::Time:
      return blank(v.Time) ? std::nullopt : number(v.Time, StoredField::VariableTime, ui::kVariableTimeInvalid);
    case VarText::ReadTime:
      return blank(v.ReadTime) ? std::nullopt
                               : number(v.ReadTime, StoredField::VariableReadTime, ui::kVariableReadTimeInvalid);
  }
  return std::nullopt;
}

std::optional<Message> event_field_problem(int ci, const EventItem& e, EventText which) {
  const int c = ci + 1;
  switch (which) {
    case EventText::TimeOut:
      if (limit(StoredField::EventTimeOut).holds(int_or_outside(e.TimeOut))) return std::nullopt;
      return channel_message(ui::kEventTimeOutInvalid, c, e.Code_);
    case EventText::Position:
      if (limit(StoredField::DataPosition).holds(int_or_outside(e.Position))) return std::nullopt;
      return channel_message(ui::kEventPositionInvalid, c, e.Code_, std::int64_t{kMaxDataPosition});
    case EventText::StartBit:
      if (limit(StoredField::StartBit).holds(int_or_outside(e.Bit))) return std::nullopt;
      return channel_message(ui::kEventBitInvalid, c, e.Code_);
    case EventText::Mnemonic:
      break;
  }
  return std::nullopt;
}

std::optional<Message> process_data_field_problem(int ci, bool in, const ProcessDataItem& p, PdColumn which) {
  const int c = ci + 1;
  const ui::ProcessDataChecks& texts = in ? ui::kProcessDataInChecks : ui::kProcessDataOutChecks;
  switch (which) {
    case PdColumn::Gradient: {
      // The gateway takes either decimal mark, whatever the locale; stored as a 32-bit
      // float, a value beyond one would reach it as infinity or 0.
      const auto gradient = parse_decimal(p.gradient);
      if (gradient && gradient_fits(*gradient)) return std::nullopt;
      return channel_message(texts.gradient, c, p.variableId, p.SubIndex);
    }
    case PdColumn::Offset:
      if (limit(StoredField::ProcessDataOffset).holds(int_or_outside(p.offset))) return std::nullopt;
      return channel_message(texts.offset, c, p.variableId, p.SubIndex);
    case PdColumn::Position:
      if (limit(StoredField::DataPosition).holds(int_or_outside(p.position))) return std::nullopt;
      return channel_message(texts.position, c, p.variableId, p.SubIndex, std::int64_t{kMaxDataPosition});
    case PdColumn::StartBit:
      if (limit(StoredField::StartBit).holds(int_or_outside(p.bit))) return std::nullopt;
      return channel_message(texts.start_bit, c, p.variableId, p.SubIndex);
    case PdColumn::Unit:
      break;
  }
  return std::nullopt;
}

Message disabled_item_warning(Message problem) {
  return warning_message(ui::kDisabledItemValue, {MessageList{{std::move(problem)}, ""}});
}

}  // namespace cf
