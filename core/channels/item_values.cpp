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
constexpr std::int64_t kImageValueLow = kVariableValue.low;
constexpr std::int64_t kImageValueHigh = kVariableValue.high;
constexpr std::int64_t kSignedHigh = 2147483647LL;

// A text that is not an integer: outside every row.
constexpr std::int64_t kNotANumber = 5000000000LL;
// Lets a single holds() call refuse unreadable text and numbers out of range alike. This works as
// long as no row reaches 5000000000; the highest limit now is 4294967295.
std::int64_t int_or_outside(std::string_view text) { return parse_int64(text).value_or(kNotANumber); }

// Whitespace alone stands for an empty cell; any other text is read as the image reads it.
bool blank(const std::string& text) { return trim(text).empty(); }

std::string range(std::int64_t low, std::int64_t high) { return std::to_string(low) + ".." + std::to_string(high); }

// 2^n - 1 and -2^(n-1), kept within what the image carries.
std::int64_t unsigned_high(int bits) {
  // 8 bits give 255. From 32 bits up the image's limit applies, which also keeps the shift from
  // running past 64 bits; a length of 0 or less leaves 0 as the one value accepted.
  return bits >= 32 ? kImageValueHigh : bits <= 0 ? 0 : (std::int64_t{1} << bits) - 1;
}
std::int64_t signed_low(int bits) {
  // 8 bits give -128, the partner of 127 in signed_high.
  return bits >= 32 ? kImageValueLow : bits <= 0 ? 0 : -(std::int64_t{1} << (bits - 1));
}
std::int64_t signed_high(int bits) {
  // One bit less than the unsigned case, because the sign takes it.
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

namespace {

// The simple type an item's value is of, and whether it is a standard definition's; the
// message when the description cannot say. A type it does not resolve still has to be a
// number the image carries.
struct ItemType {
  const IoddSimpleType* simple = nullptr;
  bool standard = false;
  std::optional<Message> problem;
};

ItemType item_type(const Iodd* d, int c, const VariableItem& item) {
  static const IoddSimpleType kUntyped;
  ItemType r;
  const auto fail = [&](int text) {
    r.problem =
        text == ui::kChannelNotFound ? channel_message(text, c) : channel_message(text, c, item.Index, item.SubIndex);
    return r;
  };
  if (!d) return fail(ui::kChannelNotFound);
  const IoddVariable* v = d->ProfileBody.DeviceFunction.VariableCollection.variable_at(item.Index, item.SubIndex, *d);
  if (!v) return fail(ui::kVariableNotFound);
  r.standard = v->VarType == VariableKind::StandardRef;
  if (r.standard) {
    // The value must fit the last definition of this Id, while referenced_standard_variable takes
    // the first; the standard definitions list each Id once, so the two agree on them.
    const IoddVariable* last = nullptr;
    for (const auto& s : d->standard_variables().variables)
      if (s->Id == v->Id) last = s.get();
    if (!last) return fail(ui::kVariableNotFound);
    v = last;
  }
  r.simple = &kUntyped;
  const IoddDataType* type = v->resolved_type(*d, r.standard);
  const IoddComplexType* cx = type && !type->is_simple ? type->ComplexDataType.get() : nullptr;
  if (type && type->is_simple && type->SimpleDataType) r.simple = &*type->SimpleDataType;
  const auto sub = parse_int64(item.SubIndex);
  if (cx && cx->ActualComplexDataType == ComplexTypeKind::Array) {
    if (cx->ArrayElement.empty()) return fail(ui::kVariableTypeEmpty);
    // Elements are numbered 1 ... count.
    const std::int64_t s = sub ? *sub : -1;
    if (s < 1 || s > cx->Count) return fail(ui::kVariableSubIndexNotFound);
    r.simple = &*cx->ArrayElement.front();
  } else if (cx && cx->ActualComplexDataType == ComplexTypeKind::Record) {
    if (cx->RecordItems.empty()) return fail(ui::kVariableTypeEmpty);
    const auto found = std::find_if(cx->RecordItems.begin(), cx->RecordItems.end(),
                                    [&](const IoddRecordItem& ri) { return sub && ri.SubIndex == *sub; });
    if (found == cx->RecordItems.end()) return fail(ui::kVariableSubIndexNotFound);
    if (const IoddSimpleType* t = found->SimpleTD ? found->SimpleTD->resolved(*d, r.standard) : nullptr) r.simple = t;
  }
  return r;
}

}  // namespace

std::optional<Message> variable_value_problem(const ChannelSet& set, int ci, const VariableItem& item,
                                              const std::string& value) {
  const int c = ci + 1;
  const ItemType t = item_type(set.iodd(ci), c, item);
  if (t.problem) return t.problem;
  const auto problem = simple_value_problem(*t.simple, value);
  if (!problem) return std::nullopt;
  return channel_message(ui::kVariableValueNotOfType, c, item.Index, item.SubIndex, value, problem->type,
                         problem->takes);
}

std::vector<ValueName> value_names(const ChannelSet& set, int ci, const VariableItem& item) {
  std::vector<ValueName> out;
  const Iodd* d = set.iodd(ci);
  const ItemType t = item_type(d, ci + 1, item);
  if (t.problem) return out;
  for (const ValueItem& v : t.simple->SingleValueRange) {
    std::string number;
    XmlText name;
    if (const auto* i = std::get_if<IntegerValueRange>(&v); i && i->ValueType) {
      number = std::to_string(i->Value);
      name = i->Name;
    } else if (const auto* b = std::get_if<BooleanValue>(&v)) {
      number = b->Value ? "1" : "0";
      name = b->Name;
    } else {
      continue;
    }
    if (name.empty()) continue;
    out.push_back(
        {std::move(number), d->description_text(t.standard, name), d->shown_description_text(t.standard, name)});
  }
  return out;
}

std::optional<std::string> value_named(const std::vector<ValueName>& values, const std::string& name) {
  for (const ValueName& v : values)
    if (equals_ignore_case(v.name, name) || equals_ignore_case(v.shown, name)) return v.number;
  return std::nullopt;
}

std::string stored_record_name(const char* element, std::string_view key, std::optional<std::string_view> subkey) {
  std::string name(element);
  if (!key.empty() || subkey) (name += ' ') += key;
  if (subkey) (name += '/') += *subkey;
  return name;
}

Message value_outside(int c, const std::string& record, const char* attribute, std::string_view value,
                      const std::string& takes) {
  return error_message(ui::kImageValueOutside, {std::int64_t{c}, record + " " + attribute, std::string(value), takes});
}

Message value_outside(int c, const std::string& record, const char* attribute, std::string_view value,
                      const ValueRange& l) {
  return value_outside(c, record, attribute, value, range(l.low, l.high));
}

namespace {

// A text against its field's range as the check reads it: a text that is no whole number
// is outside.
template <class Info>
bool holds(const Info& f, const std::string& text) {
  return (f.blank_ok && blank(text)) || f.range.holds(int_or_outside(text));
}

// The field's own text when it has one, with the record's keys and, for a byte of the
// data area, the last byte; otherwise the image's message that names field and range.
template <class Info, class... Keys>
Message range_problem(const Info& f, int text, int c, const std::string& record, const std::string& value,
                      const Keys&... keys) {
  if (!text) return value_outside(c, record, f.attribute, value, f.range);
  if (f.range == kDataByte) return channel_message(text, c, keys..., std::int64_t{kMaxDataPosition});
  return channel_message(text, c, keys...);
}

}  // namespace

std::optional<Message> variable_field_problem(const ChannelSet& set, int ci, const VariableItem& v,
                                              VariableField which) {
  const int c = ci + 1;
  const VariableFieldInfo& f = field_row(which);
  if (f.rule == FieldRule::None || !f.text) return std::nullopt;
  const std::string& text = v.*f.text;
  if (blank(text)) return std::nullopt;  // whether an item needs one is the check's to say
  const std::string record = stored_record_name("Variable", v.Index, v.SubIndex);
  switch (f.rule) {
    case FieldRule::VariableValue:
      return variable_value_problem(set, ci, v, text);
    case FieldRule::VariablePlace: {
      // Its bits as the image stores them (the item's Length); a text that is no number, one byte.
      const std::int64_t bits = parse_int64(v.bit_length).value_or(8);
      const auto p = parse_int64(text);
      if (!p || *p < 0) return channel_message(f.invalid, c, v.Index, v.SubIndex);
      if (!variable_fits(*p, bits)) return channel_message(f.outside, c, v.Index, v.SubIndex, text, f.range.high);
      return std::nullopt;
    }
    case FieldRule::Range:
      if (holds(f, text)) return std::nullopt;
      return range_problem(f, f.invalid, c, record, text, v.Index, v.SubIndex);
    default:
      return std::nullopt;
  }
}

std::optional<Message> event_field_problem(int ci, const EventItem& e, EventField which) {
  const int c = ci + 1;
  const EventFieldInfo& f = field_row(which);
  if (f.rule != FieldRule::Range) return std::nullopt;
  if (f.number) {
    if (f.range.holds(e.*f.number)) return std::nullopt;
    return value_outside(c, stored_record_name("Event", std::to_string(e.code)), f.attribute,
                         std::to_string(e.*f.number), f.range);
  }
  if (holds(f, e.*f.text)) return std::nullopt;
  const std::string code = std::to_string(e.code);
  return range_problem(f, f.invalid, c, stored_record_name("Event", code), e.*f.text, code);
}

std::optional<Message> process_data_field_problem(int ci, bool in, const ProcessDataItem& p, ProcessDataField which) {
  const int c = ci + 1;
  const ProcessDataFieldInfo& f = field_row(which);
  const int text = in ? f.invalid : f.invalid_out;
  switch (f.rule) {
    case FieldRule::Gradient: {
      // The gateway takes either decimal mark, whatever the locale; stored as a 32-bit
      // float, a value beyond one would reach it as infinity or 0.
      const auto gradient = parse_decimal(p.*f.text);
      if (gradient && gradient_fits(*gradient)) return std::nullopt;
      return channel_message(text, c, p.variableId, p.SubIndex);
    }
    case FieldRule::Range:
      if (holds(f, p.*f.text)) return std::nullopt;
      return range_problem(f, text, c, stored_record_name("PD_Record", p.variableId, p.SubIndex), p.*f.text,
                           p.variableId, p.SubIndex);
    default:
      return std::nullopt;
  }
}

std::optional<Message> pin_field_problem(int ci, const Channel& ch, PinField which) {
  const PinFieldInfo& f = field_row(which);
  if (f.rule != FieldRule::Range || holds(f, ch.*f.text)) return std::nullopt;
  return range_problem(f, f.invalid, ci + 1, stored_record_name("IODD_File"), ch.*f.text);
}

// Wraps the finished problem as the argument of a warning, so its text is kept while its weight
// drops for an item that is switched off.
Message disabled_item_warning(Message problem) {
  return warning_message(ui::kDisabledItemValue, {MessageList{{std::move(problem)}, ""}});
}

}  // namespace cf
