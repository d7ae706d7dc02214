#include "core/channels/channel_check.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "core/app/text_util.h"
#include "core/channels/field_limits.h"
#include "core/lang/text_ids.h"
#include "core/platform/platform.h"

namespace cf {

namespace {

// A text that is not an integer reads as this, outside every range the check uses.
constexpr std::int64_t kNotANumber = 5000000000LL;

std::int64_t int_or_outside(std::string_view text) { return parse_int64(text).value_or(kNotANumber); }

// Event fields read a text that is not an integer as -1, also outside their ranges.
std::int64_t int_or_minus_one(std::string_view text) { return parse_int64(text).value_or(-1); }

// Integers of any width the types allow, up to 64 bits unsigned.
std::optional<__int128> parse_wide(std::string_view s) {
  const auto number = signed_digits(s);
  if (!number || number->digits.size() > 30) return std::nullopt;
  __int128 v = 0;
  for (const char c : number->digits) v = v * 10 + (c - '0');
  return number->negative ? -v : v;
}

void append_arg(std::vector<MessageArg>& args, const std::string& text) {
  args.emplace_back(std::in_place_type<std::string>, text);
}
void append_arg(std::vector<MessageArg>& args, std::int64_t number) {
  args.emplace_back(std::in_place_type<std::int64_t>, number);
}

// A channel message: the channel number first, then the texts and numbers of the format.
template <typename... Args>
Message channel_message(int index, int c, const Args&... more) {
  Message m;
  m.index = index;
  m.args.reserve(1 + sizeof...(more));
  m.args.emplace_back(std::in_place_type<std::int64_t>, c);
  (append_arg(m.args, more), ...);
  return m;
}

// An offset of the description that the image cannot hold, and what is stored instead.
Message rounded_offset(const TProcDataObjValue& p, bool in, int c) {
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
  for (const TProcDataObjValue& p : items) {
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

  bool input_fits(const TChannel_IOLink& ch) const {
    return !ch.ProcDataIn_List || extent(*ch.ProcDataIn_List).first >= next_in;
  }
  bool output_fits(const TChannel_IOLink& ch) const {
    return !ch.ProcDataOut_List || extent(*ch.ProcDataOut_List).first >= next_out;
  }
  // After an IO-Link port: its process data and events. An event on bit 0 does not
  // take its byte for the ports after it.
  void pass(const TChannel_IOLink& ch) {
    if (ch.ProcDataIn_List) span_in = extent(*ch.ProcDataIn_List).end;
    if (ch.ProcDataOut_List) next_out = extent(*ch.ProcDataOut_List).end;
    for (const TEventObjValue& e : ch.Event_List) {
      const auto bit = parse_int64(e.Bit);
      span_in = std::max(span_in, int_or_minus_one(e.Position) + ((bit ? *bit : 0) + 7) / 8);
    }
    next_in = span_in;
  }
};

struct Checker {
  const ChannelSet& set;
  const DecimalSeparator& separator;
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

  bool pin2(const TChannel_IOLink& ch, int c) {
    if (!ch.TypeA || ch.ReadPin2 != "Y") return true;
    if (!limit(StoredField::DataPosition).holds(int_or_outside(ch.Pin2_Pos)))
      return fail(channel_message(ui::kPin2PositionInvalid, c, std::int64_t{kMaxDataPosition}));
    if (!limit(StoredField::StartBit).holds(int_or_outside(ch.Pin2_Bit)))
      return fail(channel_message(ui::kPin2BitInvalid, c));
    return true;
  }

  bool variables(const TChannel_IOLink& ch, int ci, int c) {
    for (std::size_t k = 0; k < ch.Var_List.size(); ++k) {
      const TVarObjValue& v = ch.Var_List[k];
      if (!v.Enable) continue;
      if (v.Access != "Read Only") {
        const std::string value = trim(v.Value);
        if (value.empty()) return fail(channel_message(ui::kVariableValueEmpty, c, v.Index, v.SubIndex));
        if (auto error = VarInRange(set, value, ci, static_cast<int>(k), separator)) return fail(std::move(*error));
      }
      // Its bits as the image stores them (the item's Length); a text that is no number, one byte.
      const std::int64_t bits = parse_int64(v.Dimension).value_or(8);
      const std::string position = trim(v.Position);
      if (!position.empty()) {
        const auto p = parse_int64(position);
        if (!p || *p < 0) return fail(channel_message(ui::kVariablePositionInvalid, c, v.Index, v.SubIndex));
        if (!variable_fits(*p, bits))
          return fail(channel_message(ui::kVariablePositionOutside, c, v.Index, v.SubIndex, position,
                                      limit(StoredField::VariablePosition).high));
        // The process data are placed from byte 0 on: a variable below 512 is allowed but
        // likely to share bytes with them, so it is only a warning.
        if (*p <= 511) warn(channel_message(ui::kVariablePositionLow, c, v.Index, v.SubIndex));
      }
      // Stored as typed in the grid: a text that is not a number would reach the image as 0.
      const std::string time = trim(v.Time);
      if (!time.empty() && !limit(StoredField::VariableTime).holds(int_or_outside(time)))
        return fail(channel_message(ui::kVariableTimeInvalid, c, v.Index, v.SubIndex));
      const std::string bit = trim(v.Bit);
      if (!bit.empty() && !limit(StoredField::StartBit).holds(int_or_outside(bit)))
        return fail(channel_message(ui::kVariableBitInvalid, c, v.Index, v.SubIndex));
      const std::string read_bit = trim(v.ReadBit);
      if (!read_bit.empty() && !limit(StoredField::StartBit).holds(int_or_outside(read_bit)))
        return fail(channel_message(ui::kVariableReadBitInvalid, c, v.Index, v.SubIndex));
      const std::string read_time = trim(v.ReadTime);
      if (!read_time.empty() && !limit(StoredField::VariableReadTime).holds(int_or_outside(read_time)))
        return fail(channel_message(ui::kVariableReadTimeInvalid, c, v.Index, v.SubIndex));
      const std::string read_pos = trim(v.ReadPos);
      if (!read_pos.empty()) {
        const auto p = parse_int64(read_pos);
        if (!p || *p < 0) return fail(channel_message(ui::kVariableReadPosInvalid, c, v.Index, v.SubIndex));
        if (!variable_fits(*p, bits))
          return fail(channel_message(ui::kVariableReadPositionOutside, c, v.Index, v.SubIndex, read_pos,
                                      limit(StoredField::VariablePosition).high));
        if (*p <= 511) warn(channel_message(ui::kVariableReadPosLow, c, v.Index, v.SubIndex));
      }
    }
    // Items of one variable that the device cannot address one by one go together.
    for (std::size_t start = 0; start < ch.Var_List.size();) {
      std::size_t end = start;
      while (end < ch.Var_List.size() && ch.Var_List[end].Index == ch.Var_List[start].Index) ++end;
      bool any_on = false;
      bool any_off = false;
      for (std::size_t k = start; k < end; ++k) {
        const TVarObjValue& v = ch.Var_List[k];
        const auto sub = parse_int64(v.SubIndex);
        if (!v.SubindexAccSupPresent || v.subindexAccessSupported != "0" || (sub ? *sub : 0) == 0) continue;
        (v.Enable ? any_on : any_off) = true;
      }
      if (any_on && any_off) return fail(channel_message(ui::kVariableAllOrNone, c, ch.Var_List[start].Index));
      start = end;
    }
    return true;
  }

  // The items of one side, then the rule of order.
  bool process_data(const TChannel_IOLink& ch, bool in, int c) {
    const ui::ProcessDataChecks& texts = in ? ui::kProcessDataInChecks : ui::kProcessDataOutChecks;
    for (const TProcDataObjValue& p : *ch.pd_list(in)) {
      if (!p.description_offset.empty()) warn(rounded_offset(p, in, c));
      // The gateway takes a gradient with either decimal mark, whatever the locale.
      // It is stored as a 32-bit float: a value beyond one would reach the gateway as infinity or 0.
      const auto gradient = parse_decimal(p.gradient);
      if (!gradient || !gradient_fits(*gradient))
        return fail(channel_message(texts.gradient, c, p.variableId, p.SubIndex));
      if (!limit(StoredField::ProcessDataOffset).holds(int_or_outside(p.offset)))
        return fail(channel_message(texts.offset, c, p.variableId, p.SubIndex));
      const std::int64_t position = int_or_outside(p.position);
      if (!limit(StoredField::DataPosition).holds(position))
        return fail(channel_message(texts.position, c, p.variableId, p.SubIndex, std::int64_t{kMaxDataPosition}));
      if (!limit(StoredField::StartBit).holds(int_or_outside(p.bit)))
        return fail(channel_message(texts.start_bit, c, p.variableId, p.SubIndex));
    }
    if (in && !use.input_fits(ch)) return fail(channel_message(ui::kProcessDataInOverlap, c, use.next_in));
    if (!in && !use.output_fits(ch)) return fail(channel_message(ui::kProcessDataOutOverlap, c, use.next_out));
    return true;
  }

  bool io_link(const TChannel_IOLink& ch, int ci, int c) {
    // A device that cannot be read now would be mapped from items nobody can check.
    if (const auto& problem = set.device_problem(ci)) return fail(*problem);
    if (ch.IODD_File.empty()) return fail(channel_message(ui::kNoIoddFile, c));
    if (!ch.TimeOut.empty() && !limit(StoredField::ChannelTimeOut).holds(int_or_outside(ch.TimeOut)))
      return fail(channel_message(ui::kChannelTimeOutInvalid, c));
    if (!variables(ch, ci, c)) return false;
    if (ch.ProcDataIn_List && !process_data(ch, true, c)) return false;
    if (ch.ProcDataOut_List && !process_data(ch, false, c)) return false;
    for (const TEventObjValue& e : ch.Event_List) {
      if (!limit(StoredField::EventTimeOut).holds(int_or_minus_one(e.TimeOut)))
        return fail(channel_message(ui::kEventTimeOutInvalid, c, e.Code_));
      const std::int64_t position = int_or_minus_one(e.Position);
      if (!limit(StoredField::DataPosition).holds(position))
        return fail(channel_message(ui::kEventPositionInvalid, c, e.Code_, std::int64_t{kMaxDataPosition}));
      // An enabled event's bit goes into the image as one byte: nothing but 0 to 7.
      if (e.Enable && !limit(StoredField::StartBit).holds(int_or_minus_one(trim(e.Bit))))
        return fail(channel_message(ui::kEventBitInvalid, c, e.Code_));
    }
    if (!pin2(ch, c)) return false;
    use.pass(ch);
    return true;
  }

  bool digital(const TChannel_IOLink& ch, int c) {
    if (!pin2(ch, c)) return false;
    if (!limit(StoredField::DataPosition).holds(int_or_outside(ch.Pin4_Pos)))
      return fail(channel_message(ui::kPin4PositionInvalid, c, std::int64_t{kMaxDataPosition}));
    if (!limit(StoredField::StartBit).holds(int_or_outside(ch.Pin4_Bit)))
      return fail(channel_message(ui::kPin4BitInvalid, c));
    return true;
  }

  void run() {
    for (int i = 0; i < set.Num_Channels; ++i) {
      const TChannel_IOLink& ch = set.channel(i);
      const int c = i + 1;
      if (ch.Pin4Mode == "Disable" || ch.Pin4Mode.empty()) continue;
      const bool ok = ch.Pin4Mode == "IO-Link" ? io_link(ch, i, c) : digital(ch, c);
      if (!ok) return;
    }
    if (use.next_in > kMaxDataPosition)
      fail(error_message(ui::kProcessDataInTooLong, {use.next_in}));
    else if (use.next_out > kMaxDataPosition)
      fail(error_message(ui::kProcessDataOutTooLong, {use.next_out}));
  }
};

}  // namespace

DecimalSeparator system_decimal_separator() {
  return [] { return platform::decimal_separator(); };
}

bool Check_SimpleDataType(const TSimpleDataType& t, const std::string& Value, char separator) {
  const ValueRule rule = simple_type(t.ActualSimpleDataType).rule;
  switch (rule) {
    case ValueRule::Boolean:
    case ValueRule::Unsigned:
    case ValueRule::Signed: {
      // A text that is not an integer fails every integer type, whatever its width.
      const auto v = parse_wide(Value);
      if (!v) return false;
      const long double value = static_cast<long double>(*v);
      if (rule == ValueRule::Boolean) return *v == 0 || *v == 1;
      const int n = t.BitLength;
      if (rule == ValueRule::Unsigned) return value >= 0 && value <= std::ldexp(1.0L, n) - 1;
      return value >= -std::ldexp(1.0L, n - 1) && value <= std::ldexp(1.0L, n - 1) - 1;
    }
    case ValueRule::Float:
      return parse_float(Value, separator).has_value();
    case ValueRule::Any:
      break;
  }
  return true;
}

std::optional<Message> VarInRange(const ChannelSet& set, const std::string& Value, int Ind_Chan, int Ind_Var,
                                  const DecimalSeparator& separator) {
  const int c = Ind_Chan + 1;
  const TVarObjValue& item = set.channel(Ind_Chan).Var_List[static_cast<std::size_t>(Ind_Var)];
  auto refuse = [](Message m) { return std::optional<Message>(std::move(m)); };
  const TIODD* d = set.iodd(Ind_Chan);
  if (!d) return refuse(channel_message(ui::kChannelNotFound, c));
  // The value is stored in IOLink_SetAccess.xml, which cannot carry control characters.
  if (has_control_character(Value))
    return refuse(channel_message(ui::kVariableValueError, c, item.Index, item.SubIndex));

  const TVariable* v = d->ProfileBody.DeviceFunction.VariableCollection.Get_Variables(item.Index, item.SubIndex, *d);
  if (!v) return refuse(channel_message(ui::kVariableNotFound, c, item.Index, item.SubIndex));
  const bool standard = v->VarType == vtStdVarRef;
  if (standard) {
    // The value must fit the last definition of this Id, while Get_Index_Var_Ref takes
    // the first; the standard definitions list each Id once, so the two agree on them.
    const TVariable* last = nullptr;
    for (const auto& s : d->SD_VariableCollection().Var_List)
      if (s->Id == v->Id) last = s.get();
    if (!last) return refuse(channel_message(ui::kVariableNotFound, c, item.Index, item.SubIndex));
    v = last;
  }
  const TDataType* type = v->resolved_type(*d, standard);
  if (!type) return std::nullopt;
  const char sep = separator();
  if (type->IsSimpleDataType) {
    if (type->SimpleDataType && !Check_SimpleDataType(*type->SimpleDataType, Value, sep))
      return refuse(channel_message(ui::kVariableValueError, c, item.Index, item.SubIndex));
    return std::nullopt;
  }
  const TComplexDataType* cx = type->ComplexDataType.get();
  if (!cx) return std::nullopt;
  const auto sub = parse_int64(item.SubIndex);
  if (cx->ActualComplexDataType == acdtArrayT) {
    if (cx->ArrayElement.empty()) return refuse(channel_message(ui::kVariableTypeEmpty, c, item.Index, item.SubIndex));
    // Elements are numbered 1 ... count.
    const std::int64_t s = sub ? *sub : -1;
    if (s < 1 || s > cx->Count)
      return refuse(channel_message(ui::kVariableSubIndexNotFound, c, item.Index, item.SubIndex));
    if (!Check_SimpleDataType(*cx->ArrayElement.front(), Value, sep))
      return refuse(channel_message(ui::kVariableValueError, c, item.Index, item.SubIndex));
    return std::nullopt;
  }
  if (cx->ActualComplexDataType == acdtRecordT) {
    if (cx->RecordItems.empty()) return refuse(channel_message(ui::kVariableTypeEmpty, c, item.Index, item.SubIndex));
    const TRecordItem* found = nullptr;
    for (const auto& ri : cx->RecordItems)
      if (sub && ri.SubIndex == *sub) {
        found = &ri;
        break;
      }
    if (!found) return refuse(channel_message(ui::kVariableSubIndexNotFound, c, item.Index, item.SubIndex));
    const TSimpleDataType* t = found->SimpleTD->resolved(*d, standard);
    if (t && !Check_SimpleDataType(*t, Value, sep))
      return refuse(channel_message(ui::kVariableValueError, c, item.Index, item.SubIndex));
    return std::nullopt;
  }
  return std::nullopt;
}

bool follows_earlier_ports(const ChannelSet& set, int c) {
  if (c < 0 || c >= set.Num_Channels || set.channel(c).Pin4Mode != "IO-Link") return true;
  AreaUse use;
  for (int i = 0; i < c; ++i)
    if (set.channel(i).Pin4Mode == "IO-Link") use.pass(set.channel(i));
  return use.input_fits(set.channel(c)) && use.output_fits(set.channel(c));
}

std::vector<Message> rounded_offsets(const ChannelSet& set, int channel) {
  std::vector<Message> out;
  const TChannel_IOLink& ch = set.channel(channel);
  for (const bool in : {true, false})
    if (const auto& items = ch.pd_list(in))
      for (const TProcDataObjValue& p : *items)
        if (!p.description_offset.empty()) out.push_back(rounded_offset(p, in, channel + 1));
  return out;
}

std::vector<Message> Check_Configuration(const ChannelSet& set, const DecimalSeparator& separator) {
  Checker checker{set, separator, {}, {}};
  checker.run();
  return std::move(checker.result);
}

}  // namespace cf
