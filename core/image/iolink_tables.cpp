#include "core/image/iolink_tables.h"

#include <bit>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/channels/channel_file.h"
#include "core/channels/field_limits.h"
#include "core/channels/item_values.h"
#include "core/channels/port_mode.h"
#include "core/comm/comm_params.h"
#include "core/image/image_build.h"
#include "core/iodd/iodd_model.h"

namespace cf {

namespace fs = std::filesystem;
namespace xml = set_access_xml;

// The image format's slots hold every port of the largest variant.
static_assert(max_ports() <= IOLinkTables::kSlots);

namespace {

// The counts in a header are one byte wide.
constexpr std::size_t kMaxRecords = 255;

// A stored number as the gateway's reading takes it, into the field's width as the low
// bytes of its two's complement: a missing attribute is 0, a text that is no whole number
// its row's value for that (1000 for a time, 1 for a process data length, else 0).
template <class Info>
std::uint64_t stored_number(pugi::xml_node n, const Info& f) {
  const pugi::xml_attribute a = n.attribute(f.attribute);
  if (!a) return 0;
  const auto v = parse_int64(a.value());
  return static_cast<std::uint64_t>(v ? *v : f.image_unparsed);
}

// True when the attribute is there and reads exactly `text`.
bool attribute_is(pugi::xml_node n, const char* name, const char* text) {
  const pugi::xml_attribute a = n.attribute(name);
  return a && std::strcmp(a.value(), text) == 0;
}

template <class Info>
bool flag_set(pugi::xml_node n, const Info& f) {
  return attribute_is(n, f.attribute, f.words.on);
}

// The gateway writes the value of a variable it may write.
bool parameter_written(pugi::xml_node v) {
  const std::string access = upper(trim(v.attribute(field_row(VariableField::Access).attribute).value()));
  return access == "READ WRITE" || access == "WRITE ONLY";
}

// A member of an image record from the stored field its layout names.
template <typename Member, class Info>
void take(pugi::xml_node n, const Info& f, Member& m) {
  if constexpr (std::is_floating_point_v<Member>) {
    // Read as the channel editor checks it: a point or a comma; a text that is no number
    // is 1, a missing attribute leaves 0 as every other field.
    const pugi::xml_attribute a = n.attribute(f.attribute);
    const auto v = a ? parse_decimal(a.value()) : std::nullopt;
    m = v ? static_cast<Member>(*v) : a ? Member{1} : Member{0};
  } else if (f.flag) {
    m = attribute_is(n, f.attribute, f.words.on) ? 1 : 0;
  } else if (f.input_type) {
    // The pin 2 input types by their place in the list; another text, or none, is the first.
    m = static_cast<Member>(pin2_input_named(n.attribute(f.attribute).value()).value_or(Pin2Input::None));
  } else {
    m = static_cast<Member>(stored_number(n, f));
  }
}

// An image record with every field its layout builds from a stored field taken from `n`.
template <typename Record>
Record from_stored(pugi::xml_node n) {
  Record r;
  Record::fields(r, [n](std::size_t, int, auto& m, const char*, FieldShow, const auto& source) {
    if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(source)>, Derived>) take(n, *source, m);
  });
  return r;
}

ParameterRecord parameter(pugi::xml_node v) {
  ParameterRecord p = from_stored<ParameterRecord>(v);
  p.options = static_cast<std::uint8_t>((flag_set(v, field_row(VariableField::OnChange)) ? 1 : 0) |
                                        (flag_set(v, field_row(VariableField::OnCommand)) ? 2 : 0) |
                                        (flag_set(v, field_row(VariableField::OnTimer)) ? 4 : 0) |
                                        (parameter_written(v) ? 8 : 0));
  return p;
}

// What the gateway cannot hold is refused here too, whatever the file says: the check
// stops it before a build, a file edited by hand stops here. Each field is held to its
// row of the field tables; a text that is no number is read as the gateway reads it,
// except where it would reach the device as another item or value (a key, a written value).
class Guard {
 public:
  explicit Guard(int channel) : channel_(channel) {}
  template <class Info>
  void field(pugi::xml_node n, const Info& f, const std::string& what) {
    const pugi::xml_attribute a = n.attribute(f.attribute);
    if (!a || refusal) return;
    const std::string_view text = a.value();
    const auto v = parse_int64(text);
    const ValueRange& l = f.range;
    switch (f.rule) {
      case FieldRule::Range:
        if (v ? !l.holds(*v) : f.key && !(f.blank_ok && text.empty())) refuse(what, f, text, l);
        break;
      case FieldRule::VariableValue:
        if (!text.empty() && (!v || !l.holds(*v))) refuse(what, f, text, l);
        break;
      case FieldRule::VariablePlace: {
        // Its first and last byte in the data area.
        const std::int64_t bits =
            parse_int64(n.attribute(field_row(VariableField::Length).attribute).value()).value_or(8);
        if (v && !variable_fits(*v, bits))
          refuse(what, f, text, ValueRange{0, kLastDataByte - (bits > 8 ? (bits + 7) / 8 - 1 : 0)});
        break;
      }
      case FieldRule::Gradient: {
        const auto g = parse_decimal(text);
        if (g && !gradient_fits(*g)) refuse(what, f, text, "0, ±1.17549435e-38..±3.40282347e38");
        break;
      }
      case FieldRule::None:
        break;
    }
  }
  // Every field of a record that has a rule; a variable's value only where it is written.
  template <class Info, std::size_t N>
  void record(pugi::xml_node n, const Info (&table)[N], const std::string& what, bool written = true) {
    for (const Info& f : table)
      if (f.rule != FieldRule::VariableValue || written) field(n, f, what);
  }
  std::optional<Message> refusal;

 private:
  template <class Info, class Takes>
  void refuse(const std::string& what, const Info& f, std::string_view value, const Takes& takes) {
    if (!refusal) refusal = value_outside(channel_, what, f.attribute, value, takes);
  }
  int channel_;
};

Message too_many(int index, int channel, std::size_t count) {
  return error_message(index, {std::int64_t{channel}, static_cast<std::int64_t>(count)});
}

}  // namespace

namespace {

// A member as the image stores it: floats by their bits, signed numbers as two's complement.
template <typename Member>
std::uint64_t stored(const Member& m) {
  // A float goes out as its bit pattern, 1.0f as 0x3F800000. A signed number first becomes the
  // unsigned type of its own width, so a 32-bit -1 is 0xFFFFFFFF and not 64 set bits.
  if constexpr (std::is_floating_point_v<Member>)
    return std::bit_cast<std::uint32_t>(m);
  else
    return static_cast<std::make_unsigned_t<Member>>(m);
}

// The inverse of stored(): the same bits back into the member's type, so 0xFFFFFFFF becomes -1 in
// a signed 32-bit member.
template <typename Member>
Member loaded(std::uint64_t v) {
  if constexpr (std::is_floating_point_v<Member>)
    return std::bit_cast<Member>(static_cast<std::uint32_t>(v));
  else
    return static_cast<Member>(v);
}

template <typename Record>
void write_record(const Record& r, std::uint8_t* at) {
  std::memset(at, 0, Record::kSize);
  Record::fields(r, [at](std::size_t offset, int width, const auto& m, const char*, FieldShow, const auto&) {
    put_le(at + offset, stored(m), width);
  });
}

template <typename Record>
Record read_record(const std::uint8_t* at) {
  Record r;
  Record::fields(r, [at](std::size_t offset, int width, auto& m, const char*, FieldShow, const auto&) {
    m = loaded<std::remove_cvref_t<decltype(m)>>(get_le(at + offset, width));
  });
  return r;
}

}  // namespace

void ChannelHeader::write(std::uint8_t* at) const { write_record(*this, at); }
ChannelHeader ChannelHeader::read(const std::uint8_t* at) { return read_record<ChannelHeader>(at); }
void ParameterRecord::write(std::uint8_t* at) const { write_record(*this, at); }
ParameterRecord ParameterRecord::read(const std::uint8_t* at) { return read_record<ParameterRecord>(at); }
void ProcessDataRecord::write(std::uint8_t* at) const { write_record(*this, at); }
ProcessDataRecord ProcessDataRecord::read(const std::uint8_t* at) { return read_record<ProcessDataRecord>(at); }
void EventRecord::write(std::uint8_t* at) const { write_record(*this, at); }
EventRecord EventRecord::read(const std::uint8_t* at) { return read_record<EventRecord>(at); }

void IOLinkTables::reset() {
  for (int i = 0; i < kSlots; ++i) {
    headers[i] = ChannelHeader{};
    headers[i].channel = 0;
    tables[i] = ChannelTables{};
  }
}

std::optional<Message> IOLinkTables::read(const AppPaths& paths, const fs::path& configuration) {
  // Nothing of an earlier read may stay behind in a slot that is inactive now.
  reset();
  ChannelFile stored;
  read_channel_file(AppPaths::set_access_file(configuration), kSlots, stored, ChannelReading::ForImages);
  if (stored.status.is_missing()) return std::nullopt;
  if (!stored.status) return malformed_file_message(stored.status);

  for (int slot = 0; slot < static_cast<int>(stored.channels.size()); ++slot) {
    const StoredChannel& element = stored.channels[static_cast<std::size_t>(slot)];
    ChannelHeader& h = headers[slot];
    ChannelTables& t = tables[slot];
    const pugi::xml_node f = element.file;
    if (!f) continue;
    const std::string name = f.attribute(field_row(PinField::File).attribute).value();
    const auto mode = port_mode_named(f.attribute(field_row(PinField::Mode).attribute).value());
    if (!mode || port_mode_info(*mode).image_code < 0) continue;
    h = from_stored<ChannelHeader>(f);
    h.mode = static_cast<decltype(h.mode)>(port_mode_info(*mode).image_code);
    h.channel = slot + 1;
    // The pins the check looks at: pin 4 of a digital port, pin 2 while it is read.
    Guard pins(slot + 1);
    const std::string pin_record = stored_record_name(xml::kIODDFile);
    if (h.mode != 0) {
      pins.field(f, field_row(PinField::Pin4Position), pin_record);
      pins.field(f, field_row(PinField::Pin4Bit), pin_record);
    }
    if (h.read_pin2) {
      pins.field(f, field_row(PinField::Pin2Position), pin_record);
      pins.field(f, field_row(PinField::Pin2Bit), pin_record);
    }
    if (pins.refusal) return pins.refusal;
    if (h.mode != 0) {
      h.timeout = 0;  // a digital port has no device to wait for
      continue;
    }

    std::error_code ec;
    // A stored name must never lead outside the configuration's IODD folder.
    const fs::path iodd_file = configuration / "IODD" / utf8_path(name);
    if (!is_plain_name(name) || !fs::is_regular_file(iodd_file, ec)) continue;
    Iodd iodd;
    iodd.standard_definitions = paths.iolink_stadef();
    const LoadStatus decoded = iodd.decode_physical_layer(iodd_file);
    if (!decoded) return error_message(ui::kIoddUnreadable, {std::int64_t{slot + 1}, name, decoded.what()});
    h.bit_rate = static_cast<std::uint8_t>(iodd.PhysicalLayer.bit_rate_code());
    h.min_cycle_time = static_cast<std::uint32_t>(iodd.PhysicalLayer.min_cycle_time_us());

    Guard guard(slot + 1);
    guard.field(f, field_row(PinField::TimeOut), pin_record);
    for_each_element(element.variables, [&](pugi::xml_node v) {
      if (!flag_set(v, field_row(VariableField::Enable))) return;
      const std::string what =
          stored_record_name(xml::kVariable, v.attribute(field_row(VariableField::Index).attribute).value(),
                             v.attribute(field_row(VariableField::SubIndex).attribute).value());
      guard.record(v, kVariableFieldTable, what, parameter_written(v));
      t.parameters.push_back(parameter(v));
    });
    if (const pugi::xml_node pd = element.process_data) {
      const auto add = [&](pugi::xml_node r, std::vector<ProcessDataRecord>& list) {
        const std::string what =
            stored_record_name(xml::kPDRecord, r.attribute(field_row(ProcessDataField::VariableId).attribute).value(),
                               r.attribute(field_row(ProcessDataField::SubIndex).attribute).value());
        guard.record(r, kProcessDataFieldTable, what);
        list.push_back(from_stored<ProcessDataRecord>(r));
      };
      for_each_element(pd.child(xml::kProcessDataIn), [&](pugi::xml_node r) { add(r, t.process_data_in); });
      for_each_element(pd.child(xml::kProcessDataOut), [&](pugi::xml_node r) { add(r, t.process_data_out); });
    }
    for_each_element(element.events, [&](pugi::xml_node e) {
      if (!flag_set(e, field_row(EventField::Enable))) return;
      const std::string what =
          stored_record_name(xml::kEvent, e.attribute(field_row(EventField::Code).attribute).value());
      guard.record(e, kEventFieldTable, what);
      t.events.push_back(from_stored<EventRecord>(e));
    });
    if (guard.refusal) return guard.refusal;
    // The one-byte counts cannot describe longer tables: refuse rather than corrupt.
    if (t.parameters.size() > kMaxRecords) return too_many(ui::kTooManyParameters, slot + 1, t.parameters.size());
    if (t.process_data_in.size() > kMaxRecords)
      return too_many(ui::kTooManyProcessDataIn, slot + 1, t.process_data_in.size());
    if (t.process_data_out.size() > kMaxRecords)
      return too_many(ui::kTooManyProcessDataOut, slot + 1, t.process_data_out.size());
    h.param_count = static_cast<std::uint8_t>(t.parameters.size());
    h.pd_in_count = static_cast<std::uint8_t>(t.process_data_in.size());
    h.pd_out_count = static_cast<std::uint8_t>(t.process_data_out.size());
    h.event_count = static_cast<std::uint32_t>(t.events.size());
  }
  return std::nullopt;
}

std::size_t IOLinkTables::image_size() const {
  std::size_t size = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (headers[i].channel <= 0) continue;
    const auto& t = tables[i];
    size += ChannelHeader::kSize + ParameterRecord::kSize * t.parameters.size() +
            ProcessDataRecord::kSize * (t.process_data_in.size() + t.process_data_out.size()) +
            EventRecord::kSize * t.events.size();
  }
  return size;
}

std::size_t IOLinkTables::layout(std::uint32_t base, std::size_t start, std::vector<std::uint8_t>& image,
                                 std::uint32_t& channels) const {
  ChannelHeader h[kSlots];
  std::uint32_t n = 0;
  for (int i = 0; i < kSlots; ++i) {
    h[i] = headers[i];
    if (h[i].channel > 0) ++n;
  }
  // Address pass: the real record counts, not the one-byte counts of the header.
  std::uint32_t a = base + static_cast<std::uint32_t>(ChannelHeader::kSize * n);
  for (int i = 0; i < kSlots; ++i) {
    if (h[i].channel <= 0) continue;
    const auto& t = tables[i];
    h[i].param_address = a;
    a += static_cast<std::uint32_t>(ParameterRecord::kSize * t.parameters.size());
    h[i].pd_in_address = a;
    a += static_cast<std::uint32_t>(ProcessDataRecord::kSize * t.process_data_in.size());
    h[i].pd_out_address = a;
    a += static_cast<std::uint32_t>(ProcessDataRecord::kSize * t.process_data_out.size());
    h[i].event_address = a;
    a += static_cast<std::uint32_t>(EventRecord::kSize * t.events.size());
  }
  const std::size_t end = start + image_size();
  if (image.size() < end) image.resize(end);
  std::size_t p = start;
  for (int i = 0; i < kSlots; ++i) {
    if (h[i].channel <= 0) continue;
    h[i].write(&image[p]);
    p += ChannelHeader::kSize;
  }
  for (int i = 0; i < kSlots; ++i) {
    if (h[i].channel <= 0) continue;  // image_size() counts active slots only
    const auto& t = tables[i];
    for (const auto& r : t.parameters) {
      r.write(&image[p]);
      p += ParameterRecord::kSize;
    }
    for (const auto& r : t.process_data_in) {
      r.write(&image[p]);
      p += ProcessDataRecord::kSize;
    }
    for (const auto& r : t.process_data_out) {
      r.write(&image[p]);
      p += ProcessDataRecord::kSize;
    }
    for (const auto& r : t.events) {
      r.write(&image[p]);
      p += EventRecord::kSize;
    }
  }
  channels = n;
  return p;
}

}  // namespace cf
