/*
 * Decodes the two binary images sent to the gateway into a flat list of named values plus a list
 * of problems, then prints that list as text or JSON or compares two of them. inspect_image_file
 * picks the decoder from the file name, or from size and content when the name says nothing. Bank
 * 1 is a fixed block driven by the kBank1 table, while bank 2 is a chain of channel headers whose
 * addresses and counts lead to the record tables. A defect in the image becomes an entry in
 * problems, and decoding goes on as far as the bytes allow. The field name is the key on which two
 * reports are matched, so renaming a field changes what the comparison pairs up.
 */
#include "image/inspect.h"

#include <cstdio>
#include <map>

#include "app/file_util.h"
#include "app/text_util.h"
#include "image/image_build.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Pads to two digits per byte, so the width of the stored field stays visible: hex(0x1F, 2) gives
// 0x001F. The longest result, for 8 bytes, takes 18 characters and the terminator, which fits the
// buffer.
std::string hex(std::uint64_t v, int bytes) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llX", bytes * 2, static_cast<unsigned long long>(v));
  return buf;
}

std::string dec(std::uint64_t v) { return std::to_string(v); }

std::string ip(const std::uint8_t* at) {
  return dec(at[0]) + "." + dec(at[1]) + "." + dec(at[2]) + "." + dec(at[3]);
}

// Characters stored one byte each, up to the first zero.
std::string text(const std::uint8_t* at, std::size_t width) {
  std::string s;
  for (std::size_t i = 0; i < width && at[i]; ++i) {
    const auto c = at[i];
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else {  // the low byte of a Latin-1 character
      // Splits the character into the two bytes UTF-8 needs: 0xE9 becomes 0xC3 0xA9. The reports
      // therefore hold UTF-8 throughout.
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// Puts quotes around a value without escaping its content, so that an empty name or a trailing
// blank shows in the report. JSON escaping is left to json_string, which then also escapes these
// quotes.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Escapes quotes, backslashes and control characters. Bytes from 0x80 up pass unchanged, which is
// right for UTF-8 text; the cast to unsigned char keeps them from counting as negative and landing
// in the control branch.
std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One row of the bank 1 table: where the field lies, how many bytes it takes and how its value is
// shown. A Secret is read like Text, but its content stays out of the displayed value.
struct Bank1Field {
  std::size_t offset;
  std::size_t width;
  const char* name;
  enum Kind { Number, Hex, Ip, Text, Secret } kind;
};

// The named fields of the general-parameters block; everything else is reserved.
constexpr Bank1Field kBank1[] = {
    {0x000, 4, "Fixed value 0x000", Bank1Field::Number},
    {0x004, 4, "Fixed value 0x004", Bank1Field::Number},
    {0x00C, 4, "Fixed value 0x00C", Bank1Field::Number},
    {0x028, 4, "IP address", Bank1Field::Ip},
    {0x02C, 4, "Subnet mask", Bank1Field::Ip},
    {0x030, 4, "Default gateway", Bank1Field::Ip},
    {0x034, 2, "Fixed value 0x034", Bank1Field::Number},
    {0x036, 2, "Modbus TCP port", Bank1Field::Number},
    {0x038, 2, "Modbus TCP port (copy)", Bank1Field::Number},
    {0x061, 1, "Option bits", Bank1Field::Hex},
    {0x0C4, 4, "Bank 2 address", Bank1Field::Hex},
    {0x1B4, 8, "Fixed values 0x1B4", Bank1Field::Hex},
    {0x4E8, 2, "DHCP flags", Bank1Field::Hex},
    {0x514, 32, "Device name", Bank1Field::Text},
    {0x53C, 4, "Secondary DNS", Bank1Field::Ip},
    {0x58C, 4, "Primary DNS", Bank1Field::Ip},
    {0x5F4, 4, "IO-Link channel tables", Bank1Field::Number},
    {0x5F8, 4, "IO-Link tables address", Bank1Field::Hex},
    {0x66C, 8, "Software version", Bank1Field::Text},
    {0x70C, 4, "Web pages address", Bank1Field::Hex},
    {0x724, 8, "Web server user name", Bank1Field::Text},
    {0x72C, 8, "Web server password", Bank1Field::Secret},
    {0x7FC, 4, "Checksum", Bank1Field::Hex},
};

// Collects bank 2 fields into a report it does not own, and turns device addresses into places in
// the image. Image and report must both outlive the reader.
class Bank2Reader {
 public:
  Bank2Reader(std::span<const std::uint8_t> image, ImageReport& r) : image_(image), r_(r) {}

  // Joins prefix and name to one key such as "channel 3, parameter 2, Index". The prefix has to
  // tell apart the channel and the record, as diff_reports matches fields by this text alone.
  void add(const std::string& prefix, const char* name, std::string value) {
    r_.fields.push_back({prefix + ", " + name, std::move(value), false, {}});
  }

  // The offset of `count` records of `size` bytes at device address `address`, when
  // they lie inside the image after the headers.
  bool fits(std::uint64_t address, std::uint64_t count, std::size_t size, std::size_t headers_end,
            const std::string& what) {
    const std::uint64_t end = kBank2Address + image_.size();
    // An empty table passes whatever its address says, because nothing will be read through it.
    if (count == 0) return true;
    // The address is compared with the end first, so that end - address cannot wrap below zero.
    // With 44 bytes left and records of 20 bytes, two records (40) fit and three (60) do not.
    if (address < kBank2Address + headers_end || address > end || count * size > end - address) {
      r_.problems.push_back(what + ": " + dec(count) + " records at " + hex(address, 4) + " lie outside the tables (" +
                            hex(kBank2Address + headers_end, 4) + " to " + hex(end, 4) + ")");
      return false;
    }
    return true;
  }
  // Does no bounds check of its own: call it for addresses that fits() has accepted.
  const std::uint8_t* at(std::uint64_t address) const { return image_.data() + (address - kBank2Address); }

 private:
  std::span<const std::uint8_t> image_;
  ImageReport& r_;
};

// Lists the header without its channel number, which the prefix already carries. A mode other than
// 0, 1 or 2 appears as its number, and inspect_bank2 adds the problem for it.
void header_fields(Bank2Reader& rd, const std::string& p, const TIO_Link_Channel_Header& h) {
  rd.add(p, "Mode", h.mode == 0 ? "IO-Link" : h.mode == 1 ? "DIn" : h.mode == 2 ? "DOut" : dec(h.mode));
  rd.add(p, "Bit rate", dec(h.bit_rate));
  rd.add(p, "Parameters", dec(h.param_count));
  rd.add(p, "Process data in", dec(h.pd_in_count));
  rd.add(p, "Process data out", dec(h.pd_out_count));
  rd.add(p, "Events", dec(h.event_count));
  rd.add(p, "Pin 2 input type", dec(h.pin2_in_type));
  rd.add(p, "Time-out", dec(h.timeout));
  rd.add(p, "Min cycle time", dec(h.min_cycle_time));
  rd.add(p, "Parameter table address", hex(h.param_address, 4));
  rd.add(p, "Process data in address", hex(h.pd_in_address, 4));
  rd.add(p, "Process data out address", hex(h.pd_out_address, 4));
  rd.add(p, "Event table address", hex(h.event_address, 4));
  rd.add(p, "Read pin 2", dec(h.read_pin2));
  rd.add(p, "Pin 2 position", dec(h.pin2_position));
  rd.add(p, "Pin 2 bit", dec(h.pin2_bit));
  rd.add(p, "Pin 2 inverted", dec(h.pin2_inverted));
  rd.add(p, "Pin 4 position", dec(h.pin4_position));
  rd.add(p, "Pin 4 bit", dec(h.pin4_bit));
  rd.add(p, "Pin 4 inverted", dec(h.pin4_inverted));
}

void parameter_fields(Bank2Reader& rd, const std::string& p, const TIO_Link_Parameter& v) {
  rd.add(p, "Index", dec(v.index));
  rd.add(p, "SubIndex", dec(v.subindex));
  // Shown in hexadecimal because it is a set of bits: 0x0D is 1 + 4 + 8.
  rd.add(p, "Options", hex(v.options, 1));
  rd.add(p, "Value", hex(v.value, 4));
  rd.add(p, "Read position", dec(v.position_read));
  rd.add(p, "Read bit", dec(v.bit_address_read));
  rd.add(p, "Write position", dec(v.position_write));
  rd.add(p, "Write bit", dec(v.bit_address_write));
  rd.add(p, "Bit length", dec(v.bit_length));
  rd.add(p, "Time", dec(v.time));
  rd.add(p, "Counter", dec(v.counter));
  rd.add(p, "Total bit length", dec(v.total_bit_length));
  rd.add(p, "SubIndex access supported", dec(v.subindexAccessSupported));
  rd.add(p, "Read time", dec(v.readtime));
  rd.add(p, "Bit offset", dec(v.bit_offset));
}

void process_data_fields(Bank2Reader& rd, const std::string& p, const TIO_Link_Process_Data& d) {
  char g[32];
  // Nine significant digits are enough to tell any two different floats apart, so a small change
  // of the gradient still shows in diff_reports, which compares the text. The float nearest 0.1
  // prints as 0.100000001.
  std::snprintf(g, sizeof g, "%.9g", static_cast<double>(d.gradient));
  rd.add(p, "Gradient", g);
  rd.add(p, "Unit code", hex(d.unit_code, 2));
  rd.add(p, "Bit offset", dec(d.BitOffset));
  rd.add(p, "Offset", hex(d.offset, 4));
  rd.add(p, "Bit length", dec(d.bit_length));
  rd.add(p, "Position", dec(d.Position));
  rd.add(p, "Bit", dec(d.Bit));
}

void event_fields(Bank2Reader& rd, const std::string& p, const TIO_Link_Event& e) {
  rd.add(p, "Time-out", dec(e.time));
  rd.add(p, "Code", hex(e.code, 2));
  rd.add(p, "Position", dec(e.position));
  rd.add(p, "Bit", dec(e.bit_address));
}

}  // namespace

// Decodes the general-parameters block field by field, then checks the byte sum and the bytes that
// no table row covers.
ImageReport inspect_bank1(std::span<const std::uint8_t> image) {
  ImageReport r;
  r.kind = "bank1";
  // A short image ends here without fields, since the table offsets would run past its end. A
  // longer one is reported too, but its first kSize bytes are still decoded.
  if (image.size() != TGeneral_Parameters::kSize) {
    r.problems.push_back("bank 1 has " + dec(image.size()) + " bytes; the block is always 2048");
    if (image.size() < TGeneral_Parameters::kSize) return r;
  }
  const std::uint8_t* b = image.data();
  // Marks the bytes covered by a row of kBank1; what stays unmarked is what the reserved-byte
  // check looks at. Offset plus width of a row must stay within kSize, because the marking does
  // not test it.
  std::vector<bool> named(TGeneral_Parameters::kSize);
  for (const Bank1Field& f : kBank1) {
    for (std::size_t i = 0; i < f.width; ++i) named[f.offset + i] = true;
    ImageField field{f.name, {}, false, {}};
    switch (f.kind) {
      case Bank1Field::Number:
        field.value = dec(get_le(b + f.offset, static_cast<int>(f.width)));
        break;
      case Bank1Field::Hex:
        field.value = f.width <= 4 ? hex(get_le(b + f.offset, static_cast<int>(f.width)), static_cast<int>(f.width))
                                   : hex(get_le(b + f.offset, 8), 8);
        break;
      case Bank1Field::Ip:
        field.value = ip(b + f.offset);
        break;
      case Bank1Field::Text:
        field.value = quoted(text(b + f.offset, f.width));
        break;
      case Bank1Field::Secret:
        // The clear text is kept in raw so that diff_reports can notice a change, while value
        // gives no more than the length. The length comes from utf16_length because text() turns a
        // character from 0x80 up into two bytes.
        field.raw = text(b + f.offset, f.width);
        field.secret = true;
        field.value = field.raw.empty() ? "(none)" : "(set, " + dec(utf16_length(field.raw)) + " characters)";
        break;
    }
    r.fields.push_back(std::move(field));
  }
  // The sum covers the bytes before the checksum and leaves the checksum itself out. Even 2048
  // bytes of 0xFF add up to just 522240, so 32 bits cannot overflow.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < TGeneral_Parameters::kChecksumOffset; ++i) sum += b[i];
  const auto stored = static_cast<std::uint32_t>(get_le(b + TGeneral_Parameters::kChecksumOffset, 4));
  if (sum != stored)
    r.problems.push_back("checksum " + hex(stored, 4) + " does not match the byte sum " + hex(sum, 4));
  for (std::size_t i = 0; i < TGeneral_Parameters::kSize; ++i)
    if (!named[i] && b[i] != 0) {
      // Stops after the first such byte: one line is enough to show that the image differs, where
      // a shifted block would give hundreds.
      r.problems.push_back("reserved byte at " + hex(i, 2) + " is " + hex(b[i], 1) + ", not zero");
      break;
    }
  return r;
}

// Walks the headers and then, for each header, its four tables. When decoded is given, it receives
// the same data as structures, with headers and tables at equal indexes.
ImageReport inspect_bank2(std::span<const std::uint8_t> image, DecodedBank2* decoded) {
  ImageReport r;
  r.kind = "bank2";
  DecodedBank2 d;
  Bank2Reader rd(image, r);
  if (image.empty()) {
    if (decoded) *decoded = d;
    return r;  // no configured port
  }
  constexpr std::size_t kHeader = TIO_Link_Channel_Header::kSize;
  // Nothing can be decoded from less than one header, and decoded keeps what the caller had in it.
  if (image.size() < kHeader) {
    r.problems.push_back("bank 2 has " + dec(image.size()) + " bytes, less than one channel header (56)");
    return r;
  }
  // The headers come first; the first one's parameter table follows the last header.
  const TIO_Link_Channel_Header first = TIO_Link_Channel_Header::read(image.data());
  // The image stores no header count, so it is derived from this address. With headers of 56
  // bytes, an address 168 bytes past kBank2Address means three headers. This holds even if the
  // first channel has no parameters, because IOLinkTables::layout gives an empty table an address
  // as well.
  const std::uint64_t tables = first.param_address;
  std::size_t n = 0;
  // The lower bound comes first, as the subtractions after it would wrap for a smaller address.
  // The last condition makes sure that all the headers counted this way lie inside the image.
  if (tables < kBank2Address + kHeader || (tables - kBank2Address) % kHeader != 0 ||
      (tables - kBank2Address) / kHeader > static_cast<std::uint64_t>(IOLinkTables::kSlots) ||
      tables - kBank2Address > image.size()) {
    r.problems.push_back("the first header's parameter table address " + hex(tables, 4) +
                         " does not mark the end of one to eight channel headers");
    // One header is known to be there from the size check above, so it is still decoded and its
    // values can help to explain the problem.
    n = 1;
  } else {
    n = static_cast<std::size_t>((tables - kBank2Address) / kHeader);
  }
  r.fields.push_back({"Channel headers", dec(n), false, {}});
  const std::size_t headers_end = n * kHeader;
  // One entry more than there are slots, so that channel numbers 1 to 8 serve as indexes directly.
  std::vector<bool> seen(IOLinkTables::kSlots + 1);
  for (std::size_t k = 0; k < n; ++k) {
    const TIO_Link_Channel_Header h = TIO_Link_Channel_Header::read(image.data() + k * kHeader);
    const bool valid_channel = h.channel >= 1 && h.channel <= IOLinkTables::kSlots;
    const std::string p = valid_channel ? "channel " + dec(static_cast<std::uint64_t>(h.channel)) : "header " + dec(k + 1);
    // The range test has to come first in this chain: the two branches after it use the channel
    // number as an index into seen.
    if (!valid_channel) r.problems.push_back(p + ": channel number " + std::to_string(h.channel) + " is not 1 to 8");
    else if (seen[static_cast<std::size_t>(h.channel)]) r.problems.push_back(p + " has a second header");
    else seen[static_cast<std::size_t>(h.channel)] = true;
    if (h.mode > 2) r.problems.push_back(p + ": mode " + dec(h.mode) + " is not 0, 1 or 2");
    header_fields(rd, p + ", header", h);
    TIO_Link_List_Param_ProcessData t;
    // Each of the four tables is checked before its first record is read. One that fails leaves
    // its list empty while the header keeps the stored count, so the two can differ in a report
    // with problems.
    if (rd.fits(h.param_address, h.param_count, TIO_Link_Parameter::kSize, headers_end, p + ", parameters"))
      for (std::size_t i = 0; i < h.param_count; ++i) {
        t.List_Param.push_back(TIO_Link_Parameter::read(rd.at(h.param_address + i * TIO_Link_Parameter::kSize)));
        parameter_fields(rd, p + ", parameter " + dec(i + 1), t.List_Param.back());
      }
    if (rd.fits(h.pd_in_address, h.pd_in_count, TIO_Link_Process_Data::kSize, headers_end, p + ", process data in"))
      for (std::size_t i = 0; i < h.pd_in_count; ++i) {
        t.List_ProDataIn.push_back(
            TIO_Link_Process_Data::read(rd.at(h.pd_in_address + i * TIO_Link_Process_Data::kSize)));
        process_data_fields(rd, p + ", process data in " + dec(i + 1), t.List_ProDataIn.back());
      }
    if (rd.fits(h.pd_out_address, h.pd_out_count, TIO_Link_Process_Data::kSize, headers_end, p + ", process data out"))
      for (std::size_t i = 0; i < h.pd_out_count; ++i) {
        t.List_ProDataOut.push_back(
            TIO_Link_Process_Data::read(rd.at(h.pd_out_address + i * TIO_Link_Process_Data::kSize)));
        process_data_fields(rd, p + ", process data out " + dec(i + 1), t.List_ProDataOut.back());
      }
    if (rd.fits(h.event_address, h.event_count, TIO_Link_Event::kSize, headers_end, p + ", events"))
      for (std::size_t i = 0; i < h.event_count; ++i) {
        t.List_Events.push_back(TIO_Link_Event::read(rd.at(h.event_address + i * TIO_Link_Event::kSize)));
        event_fields(rd, p + ", event " + dec(i + 1), t.List_Events.back());
      }
    d.headers.push_back(h);
    d.tables.push_back(std::move(t));
  }
  if (decoded) *decoded = std::move(d);
  return r;
}

// Looks at the last part of the path, so a folder called bank1 has no influence. A name containing
// both words counts as bank 1.
ImageReport inspect_image_file(const fs::path& file) {
  const std::optional<std::string> read = file_bytes(file);
  if (!read) {
    ImageReport r;
    r.problems.push_back(path_utf8(file) + " cannot be read");
    return r;
  }
  const std::string& bytes = *read;
  // A view into bytes, not a copy. The reports hold strings of their own, so they stay valid after
  // the buffer is gone.
  const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const std::string name = path_utf8(file.filename());
  if (name.find("bank1") != std::string::npos) return inspect_bank1(image);
  if (name.find("bank2") != std::string::npos) return inspect_bank2(image);
  // Without a hint in the name, a file of the right size counts as bank 1 if it decodes without a
  // problem, checksum included. Anything else is read as bank 2.
  if (image.size() == TGeneral_Parameters::kSize) {
    ImageReport r = inspect_bank1(image);
    if (r.problems.empty()) return r;
  }
  return inspect_bank2(image);
}

std::string report_text(const ImageReport& r) {
  std::string out;
  for (const ImageField& f : r.fields) out += f.name + ": " + f.value + "\n";
  for (const std::string& p : r.problems) out += "PROBLEM: " + p + "\n";
  return out;
}

// Writes name and value but neither raw nor the secret flag, so a password does not reach the
// output. The comma goes before every element except the first, which also keeps empty lists
// valid.
std::string report_json(const ImageReport& r) {
  std::string out = "{\n  \"kind\": " + json_string(r.kind) + ",\n  \"fields\": [";
  for (std::size_t i = 0; i < r.fields.size(); ++i)
    out += std::string(i ? "," : "") + "\n    {\"name\": " + json_string(r.fields[i].name) +
           ", \"value\": " + json_string(r.fields[i].value) + "}";
  out += "\n  ],\n  \"problems\": [";
  for (std::size_t i = 0; i < r.problems.size(); ++i)
    out += std::string(i ? "," : "") + "\n    " + json_string(r.problems[i]);
  return out + "\n  ]\n}\n";
}

// Gives one line per difference: first the fields of a in their order, then those found in b
// alone. Equal reports give an empty list.
std::vector<std::string> diff_reports(const ImageReport& a, const ImageReport& b) {
  std::vector<std::string> lines;
  if (a.kind != b.kind) lines.push_back("kind: " + a.kind + " → " + b.kind);
  std::map<std::string, const ImageField*> in_b;
  // Points into b.fields, which stays unchanged during the comparison. If b repeats a name, the
  // later field is the one compared.
  for (const ImageField& f : b.fields) in_b[f.name] = &f;
  std::map<std::string, bool> in_a;
  for (const ImageField& f : a.fields) {
    in_a[f.name] = true;
    const auto it = in_b.find(f.name);
    if (it == in_b.end()) {
      lines.push_back(f.name + ": " + f.value + " → (absent)");
      continue;
    }
    const ImageField& g = *it->second;
    // Secrets are compared by raw because their values can agree while the text differs: two
    // passwords of four characters both read "(set, 4 characters)". The line then says that it
    // changed without showing either one.
    if (f.secret ? f.raw != g.raw : f.value != g.value)
      lines.push_back(f.name + ": " + (f.secret ? std::string("(changed)") : f.value + " → " + g.value));
  }
  for (const ImageField& g : b.fields)
    if (!in_a.count(g.name)) lines.push_back(g.name + ": (absent) → " + g.value);
  return lines;
}

}  // namespace cf
