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
#include "core/channels/port_mode.h"
#include "core/image/image_build.h"
#include "core/iodd/iodd_model.h"

namespace cf {

namespace fs = std::filesystem;
namespace xml = set_access_xml;

namespace {

// The counts in a header are one byte wide.
constexpr std::size_t kMaxRecords = 255;

// A decimal integer attribute stored in the field's width as the low bytes of its
// two's complement; empty or non-integer text gives `fallback`, a missing attribute 0.
std::uint64_t stored_number(pugi::xml_node n, const char* name, std::int64_t fallback = 0) {
  const pugi::xml_attribute a = n.attribute(name);
  if (!a) return 0;
  const auto v = parse_int64(a.value());
  return static_cast<std::uint64_t>(v ? *v : fallback);
}

// True when the attribute is there and reads exactly `text`.
bool attribute_is(pugi::xml_node n, const char* name, const char* text) {
  const pugi::xml_attribute a = n.attribute(name);
  return a && std::strcmp(a.value(), text) == 0;
}

// The gateway writes the value of a variable it may write.
bool parameter_written(pugi::xml_node v) {
  const std::string access = upper(trim(v.attribute(xml::kAccess).value()));
  return access == "READ WRITE" || access == "WRITE ONLY";
}

ParameterRecord parameter(pugi::xml_node v) {
  ParameterRecord p;
  p.index = static_cast<std::uint16_t>(stored_number(v, xml::kIndex));
  p.subindex = static_cast<std::uint8_t>(stored_number(v, xml::kSubIndex));
  p.options = static_cast<std::uint8_t>(
      (attribute_is(v, xml::kOnChange, "True") ? 1 : 0) | (attribute_is(v, xml::kOnCMD, "True") ? 2 : 0) |
      (attribute_is(v, xml::kOnTimer, "True") ? 4 : 0) | (parameter_written(v) ? 8 : 0));
  p.value = static_cast<std::uint32_t>(stored_number(v, xml::kValue));
  p.position_read = static_cast<std::uint16_t>(stored_number(v, xml::kReadPos));
  p.bit_address_read = static_cast<std::uint8_t>(stored_number(v, xml::kReadBit));
  p.bit_address_write = static_cast<std::uint8_t>(stored_number(v, xml::kBit));
  p.position_write = static_cast<std::uint16_t>(stored_number(v, xml::kPosition));
  p.bit_length = static_cast<std::uint16_t>(stored_number(v, xml::kLength));
  p.time = static_cast<std::uint32_t>(stored_number(v, xml::kTime, 1000));
  p.total_bit_length = static_cast<std::uint32_t>(stored_number(v, xml::kTotalbitlength));
  p.subindexAccessSupported = static_cast<std::uint8_t>(stored_number(v, xml::kSubindexAccessSupported));
  p.readtime = static_cast<std::uint16_t>(stored_number(v, xml::kReadTime));
  p.bit_offset = static_cast<std::uint32_t>(stored_number(v, xml::kBitoffset));
  return p;
}

ProcessDataRecord process_data(pugi::xml_node r) {
  ProcessDataRecord p;
  if (const pugi::xml_attribute g = r.attribute(xml::kGradient)) {
    // Read as the channel editor checks it: a point or a comma.
    const auto v = parse_decimal(g.value());
    p.gradient = v ? static_cast<float>(*v) : 1.0f;
  }
  p.unit_code = static_cast<std::uint16_t>(stored_number(r, xml::kUnitCode));
  p.BitOffset = static_cast<std::uint32_t>(stored_number(r, xml::kBitOffset));
  p.offset = static_cast<std::uint32_t>(stored_number(r, xml::kOffset));
  p.bit_length = static_cast<std::uint32_t>(stored_number(r, xml::kBitLength, 1));
  p.Position = static_cast<std::uint16_t>(stored_number(r, xml::kPosition));
  p.Bit = static_cast<std::uint16_t>(stored_number(r, xml::kBit));
  return p;
}

EventRecord event(pugi::xml_node e) {
  EventRecord ev;
  ev.time = static_cast<std::uint32_t>(stored_number(e, xml::kTimeOut));
  ev.code = static_cast<std::uint16_t>(stored_number(e, xml::kCode));
  ev.position = static_cast<std::uint16_t>(stored_number(e, xml::kPosition));
  ev.bit_address = static_cast<std::uint8_t>(stored_number(e, xml::kBit));
  return ev;
}

// What the gateway cannot hold is refused here too, whatever the file says: the check
// stops it before a build, a file edited by hand stops here. `what` names the item.
class Guard {
 public:
  explicit Guard(int channel) : channel_(channel) {}
  void number(pugi::xml_node n, const char* name, StoredField field, const std::string& what) {
    const auto v = stored_value(n, name);
    if (v && !limit(field).holds(*v)) refuse(n, name, what, range(limit(field).low, limit(field).high));
  }
  // A variable's position: its first and last byte in the data area.
  void variable_position(pugi::xml_node n, const char* name, const std::string& what) {
    const auto v = stored_value(n, name);
    const std::int64_t bits = parse_int64(n.attribute(xml::kLength).value()).value_or(8);
    if (v && !variable_fits(*v, bits))
      refuse(n, name, what, range(0, kLastDataByte - (bits > 8 ? (bits + 7) / 8 - 1 : 0)));
  }
  // A number the device gets: a text that is no whole number would reach it as 0.
  void whole_number(pugi::xml_node n, const char* name, StoredField field, const std::string& what) {
    const pugi::xml_attribute a = n.attribute(name);
    const auto v = a ? parse_int64(a.value()) : std::nullopt;
    if (a && *a.value() && (!v || !limit(field).holds(*v)))
      refuse(n, name, what, range(limit(field).low, limit(field).high));
  }
  void gradient(pugi::xml_node n, const std::string& what) {
    const pugi::xml_attribute a = n.attribute(xml::kGradient);
    const auto g = a ? parse_decimal(a.value()) : std::nullopt;
    if (g && !gradient_fits(*g)) refuse(n, xml::kGradient, what, "0, ±1.17549435e-38..±3.40282347e38");
  }
  std::optional<Message> refusal;

 private:
  static std::optional<std::int64_t> stored_value(pugi::xml_node n, const char* name) {
    const pugi::xml_attribute a = n.attribute(name);
    return a ? parse_int64(a.value()) : std::nullopt;
  }
  static std::string range(std::int64_t low, std::int64_t high) {
    return std::to_string(low) + ".." + std::to_string(high);
  }
  void refuse(pugi::xml_node n, const char* name, const std::string& what, const std::string& takes) {
    if (!refusal)
      refusal = error_message(ui::kImageValueOutside, {std::int64_t{channel_}, what + " " + name,
                                                       std::string(n.attribute(name).value()), takes});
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
  if constexpr (std::is_floating_point_v<Member>)
    return std::bit_cast<std::uint32_t>(m);
  else
    return static_cast<std::make_unsigned_t<Member>>(m);
}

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
  Record::fields(r, [at](std::size_t offset, int width, const auto& m, const char*, FieldShow) {
    put_le(at + offset, stored(m), width);
  });
}

template <typename Record>
Record read_record(const std::uint8_t* at) {
  Record r;
  Record::fields(r, [at](std::size_t offset, int width, auto& m, const char*, FieldShow) {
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
    const std::string name = f.attribute(xml::kFileName).value();
    const auto mode = port_mode_named(f.attribute(xml::kPin4Mode).value());
    if (!mode || port_mode_info(*mode).image_code < 0) continue;
    h.mode = static_cast<decltype(h.mode)>(port_mode_info(*mode).image_code);
    h.channel = slot + 1;
    h.pin4_position = static_cast<std::uint16_t>(stored_number(f, xml::kPin4Pos));
    h.pin4_bit = static_cast<std::uint16_t>(stored_number(f, xml::kPin4Bit));
    h.pin2_position = static_cast<std::uint16_t>(stored_number(f, xml::kPin2Pos));
    h.pin2_bit = static_cast<std::uint16_t>(stored_number(f, xml::kPin2Bit));
    h.pin4_inverted = attribute_is(f, xml::kPin4Inv, "Y") ? 1 : 0;
    h.read_pin2 = attribute_is(f, xml::kReadPin2, "Y") ? 1 : 0;
    h.pin2_inverted = attribute_is(f, xml::kPin2Inv, "Y") ? 1 : 0;
    h.pin2_in_type = attribute_is(f, xml::kPin2InType, "PNP (Pull Down)") ? 1
                     : attribute_is(f, xml::kPin2InType, "NPN (Pull UP)") ? 2
                                                                          : 0;
    // The pins the check looks at: pin 4 of a digital port, pin 2 while it is read.
    Guard pins(slot + 1);
    if (h.mode != 0) {
      pins.number(f, xml::kPin4Pos, StoredField::DataPosition, "IODD_File");
      pins.number(f, xml::kPin4Bit, StoredField::StartBit, "IODD_File");
    }
    if (h.read_pin2) {
      pins.number(f, xml::kPin2Pos, StoredField::DataPosition, "IODD_File");
      pins.number(f, xml::kPin2Bit, StoredField::StartBit, "IODD_File");
    }
    if (pins.refusal) return pins.refusal;
    if (h.mode != 0) continue;

    h.timeout = static_cast<std::uint16_t>(stored_number(f, xml::kTimeOut));
    std::error_code ec;
    // A stored name must never lead outside the configuration's IODD folder.
    const fs::path iodd_file = configuration / "IODD" / utf8_path(name);
    if (!is_plain_name(name) || !fs::is_regular_file(iodd_file, ec)) continue;
    Iodd iodd;
    iodd.StandardDef_Path = paths.iolink_stadef();
    const LoadStatus decoded = iodd.decode_physical_layer(iodd_file);
    if (!decoded) return error_message(ui::kIoddUnreadable, {std::int64_t{slot + 1}, name, decoded.what()});
    h.bit_rate = static_cast<std::uint8_t>(iodd.PhysicalLayer.bit_rate_code());
    h.min_cycle_time = static_cast<std::uint32_t>(iodd.PhysicalLayer.min_cycle_time_us());

    Guard guard(slot + 1);
    guard.number(f, xml::kTimeOut, StoredField::ChannelTimeOut, "IODD_File");
    for_each_element(element.variables, [&](pugi::xml_node v) {
      if (!attribute_is(v, xml::kEnable, "True")) return;
      const std::string what =
          std::string("Variable ") + v.attribute(xml::kIndex).value() + "/" + v.attribute(xml::kSubIndex).value();
      guard.variable_position(v, xml::kPosition, what);
      guard.variable_position(v, xml::kReadPos, what);
      guard.number(v, xml::kBit, StoredField::StartBit, what);
      guard.number(v, xml::kReadBit, StoredField::StartBit, what);
      guard.number(v, xml::kTime, StoredField::VariableTime, what);
      guard.number(v, xml::kReadTime, StoredField::VariableReadTime, what);
      if (parameter_written(v)) guard.whole_number(v, xml::kValue, StoredField::VariableValue, what);
      t.List_Param.push_back(parameter(v));
    });
    if (const pugi::xml_node pd = element.process_data) {
      const auto add = [&](pugi::xml_node r, std::vector<ProcessDataRecord>& list) {
        const std::string what = std::string("PD_Record ") + r.attribute(xml::kVariableId).value() + "/" +
                                 r.attribute(xml::kSubIndex).value();
        guard.number(r, xml::kPosition, StoredField::DataPosition, what);
        guard.number(r, xml::kBit, StoredField::StartBit, what);
        guard.number(r, xml::kOffset, StoredField::ProcessDataOffset, what);
        guard.gradient(r, what);
        list.push_back(process_data(r));
      };
      for_each_element(pd.child(xml::kProcessDataIn), [&](pugi::xml_node r) { add(r, t.List_ProDataIn); });
      for_each_element(pd.child(xml::kProcessDataOut), [&](pugi::xml_node r) { add(r, t.List_ProDataOut); });
    }
    for_each_element(element.events, [&](pugi::xml_node e) {
      if (!attribute_is(e, xml::kEnable, "True")) return;
      const std::string what = std::string("Event ") + e.attribute(xml::kCode).value();
      guard.number(e, xml::kPosition, StoredField::DataPosition, what);
      guard.number(e, xml::kBit, StoredField::StartBit, what);
      guard.number(e, xml::kTimeOut, StoredField::EventTimeOut, what);
      t.List_Events.push_back(event(e));
    });
    if (guard.refusal) return guard.refusal;
    // The one-byte counts cannot describe longer tables: refuse rather than corrupt.
    if (t.List_Param.size() > kMaxRecords) return too_many(ui::kTooManyParameters, slot + 1, t.List_Param.size());
    if (t.List_ProDataIn.size() > kMaxRecords)
      return too_many(ui::kTooManyProcessDataIn, slot + 1, t.List_ProDataIn.size());
    if (t.List_ProDataOut.size() > kMaxRecords)
      return too_many(ui::kTooManyProcessDataOut, slot + 1, t.List_ProDataOut.size());
    h.param_count = static_cast<std::uint8_t>(t.List_Param.size());
    h.pd_in_count = static_cast<std::uint8_t>(t.List_ProDataIn.size());
    h.pd_out_count = static_cast<std::uint8_t>(t.List_ProDataOut.size());
    h.event_count = static_cast<std::uint32_t>(t.List_Events.size());
  }
  return std::nullopt;
}

std::size_t IOLinkTables::image_size() const {
  std::size_t size = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (headers[i].channel <= 0) continue;
    const auto& t = tables[i];
    size += ChannelHeader::kSize + ParameterRecord::kSize * t.List_Param.size() +
            ProcessDataRecord::kSize * (t.List_ProDataIn.size() + t.List_ProDataOut.size()) +
            EventRecord::kSize * t.List_Events.size();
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
    a += static_cast<std::uint32_t>(ParameterRecord::kSize * t.List_Param.size());
    h[i].pd_in_address = a;
    a += static_cast<std::uint32_t>(ProcessDataRecord::kSize * t.List_ProDataIn.size());
    h[i].pd_out_address = a;
    a += static_cast<std::uint32_t>(ProcessDataRecord::kSize * t.List_ProDataOut.size());
    h[i].event_address = a;
    a += static_cast<std::uint32_t>(EventRecord::kSize * t.List_Events.size());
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
    for (const auto& r : t.List_Param) {
      r.write(&image[p]);
      p += ParameterRecord::kSize;
    }
    for (const auto& r : t.List_ProDataIn) {
      r.write(&image[p]);
      p += ProcessDataRecord::kSize;
    }
    for (const auto& r : t.List_ProDataOut) {
      r.write(&image[p]);
      p += ProcessDataRecord::kSize;
    }
    for (const auto& r : t.List_Events) {
      r.write(&image[p]);
      p += EventRecord::kSize;
    }
  }
  channels = n;
  return p;
}

}  // namespace cf
