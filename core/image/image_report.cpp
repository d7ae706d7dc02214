/*
 * Decodes bank images into an ImageReport, a flat list of named fields with display text and typed
 * JSON, plus the problems found, and then prints or compares such reports. inspect_image_file()
 * tells the bank from the content and calls inspect_bank1(), which walks a fixed field table, or
 * inspect_bank2(), which follows the addresses in the channel headers. Bank 2 fields pass through
 * a Bank2Reader that stamps each with its header, table and record, and report_json() uses those
 * stamps to rebuild the nesting. The text, JSON and diff functions need only the reports, while
 * byte_differences() compares raw bytes without decoding.
 */
#include "core/image/image_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <type_traits>

#include "core/base/file_util.h"
#include "core/base/text_util.h"
#include "core/channels/port_mode.h"
#include "core/image/image_build.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// `bytes` sets the minimum number of digits, two per byte: hex(5, 4) gives 0x00000005. A larger
// value is not cut.
std::string hex(std::uint64_t v, int bytes) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llX", bytes * 2, static_cast<unsigned long long>(v));
  return buf;
}

std::string dec(std::uint64_t v) { return std::to_string(v); }

std::string ip(const std::uint8_t* at) { return dec(at[0]) + "." + dec(at[1]) + "." + dec(at[2]) + "." + dec(at[3]); }

// Characters stored one byte each, up to the first zero.
std::string text(const std::uint8_t* at, std::size_t width) {
  // Turns the single bytes back into UTF-8: 0xE9 becomes C3 A9. A field filled to its full width
  // needs no terminator, since the width also ends the loop.
  std::string s;
  for (std::size_t i = 0; i < width && at[i]; ++i) {
    const auto c = at[i];
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else {  // the low byte of a Latin-1 character
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A field's name as a JSON key: "IP address" -> "ip_address".
std::string json_key(std::string_view name) {
  // A run of other characters becomes one underscore, and none is left at either end: "Modbus TCP
  // port (copy)" gives modbus_tcp_port_copy.
  std::string key;
  for (const char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      key += c;
    else if (c >= 'A' && c <= 'Z')
      key += static_cast<char>(c - 'A' + 'a');
    else if (!key.empty() && key.back() != '_')
      key += '_';
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

// Gives away only whether a value is set and its length in characters, never the text itself.
Json secret_json(const std::string& raw) {
  return Json::object().add("set", !raw.empty()).add("characters", utf16_length(raw));
}

// One entry of the bank 1 table: where the field lies, its width in bytes, and the kind that
// decides how inspect_bank1() decodes and shows it.
struct Bank1Field {
  std::size_t offset;
  std::size_t width;
  const char* name;
  enum Kind { Number, Hex, Ip, Text, Secret } kind;
};

// The named fields of the general-parameters block; everything else is reserved.
constexpr Bank1Field kBank1[] = {
    {bank1::kFixed0, 4, "Fixed value 0x000", Bank1Field::Number},
    {bank1::kFixed4, 4, "Fixed value 0x004", Bank1Field::Number},
    {bank1::kFixedC, 4, "Fixed value 0x00C", Bank1Field::Number},
    {bank1::kIpAddress, 4, "IP address", Bank1Field::Ip},
    {bank1::kSubnetMask, 4, "Subnet mask", Bank1Field::Ip},
    {bank1::kGateway, 4, "Default gateway", Bank1Field::Ip},
    {bank1::kFixed34, 2, "Fixed value 0x034", Bank1Field::Number},
    {bank1::kModbusPort, 2, "Modbus TCP port", Bank1Field::Number},
    {bank1::kModbusPortCopy, 2, "Modbus TCP port (copy)", Bank1Field::Number},
    {bank1::kOptionBits, 1, "Option bits", Bank1Field::Hex},
    {bank1::kBank2Address, 4, "Bank 2 address", Bank1Field::Hex},
    {bank1::kFixedEights, 8, "Fixed values 0x1B4", Bank1Field::Hex},
    {bank1::kDhcpFlags, 2, "DHCP flags", Bank1Field::Hex},
    {bank1::kDeviceName, 32, "Device name", Bank1Field::Text},
    {bank1::kSecondaryDns, 4, "Secondary DNS", Bank1Field::Ip},
    {bank1::kPrimaryDns, 4, "Primary DNS", Bank1Field::Ip},
    {bank1::kChannelCount, 4, "IO-Link channel tables", Bank1Field::Number},
    {bank1::kTablesAddress, 4, "IO-Link tables address", Bank1Field::Hex},
    {bank1::kSoftwareVersion, 8, "Software version", Bank1Field::Text},
    {bank1::kWebPagesAddress, 4, "Web pages address", Bank1Field::Hex},
    {bank1::kUserName, 8, "Web server user name", Bank1Field::Text},
    {bank1::kPassword, 8, "Web server password", Bank1Field::Secret},
    {bank1::kChecksum, 4, "Checksum", Bank1Field::Hex},
};

// Walks a bank 2 image by device address and appends what it finds to a report. It keeps the
// current position, so at_record() must come before the add() calls of a record. It owns neither
// the image nor the report; both must outlive it.
class Bank2Reader {
 public:
  Bank2Reader(std::span<const std::uint8_t> image, ImageReport& r) : image_(image), r_(r) {}

  // The record the next fields belong to.
  void at_record(int header, std::string table, std::size_t record) {
    // `header` counts from 0 in image order and is not the channel number; report_json() groups by
    // it.
    header_ = header;
    table_ = std::move(table);
    record_ = record;
  }
  void add(const std::string& prefix, const char* name, std::string value, Json json) {
    // The name carries the full prefix so that diffs can match on it, while the key is the bare
    // field name and repeats from record to record. Bank 2 fields are never marked secret.
    r_.fields.push_back(
        {prefix + ", " + name, std::move(value), false, {}, std::move(json), json_key(name), header_, table_, record_});
  }

  // The offset of `count` records of `size` bytes at device address `address`, when
  // they lie inside the image after the headers.
  bool fits(std::uint64_t address, std::uint64_t count, std::size_t size, std::size_t headers_end,
            const std::string& what) {
    // One past the last byte of the image, as a device address.
    const std::uint64_t end = kBank2Address + image_.size();
    // An empty table has nothing to read, so its address is not checked.
    if (count == 0) return true;
    // The address is compared with `end` before the subtraction, which would wrap for an address
    // beyond it. With 100 bytes left, five records of 20 bytes fit and six do not.
    if (address < kBank2Address + headers_end || address > end || count * size > end - address) {
      r_.problems.push_back(what + ": " + dec(count) + " records at " + hex(address, 4) + " lie outside the tables (" +
                            hex(kBank2Address + headers_end, 4) + " to " + hex(end, 4) + ")");
      return false;
    }
    return true;
  }
  // Does no check of its own; call it only for addresses that fits() accepted or that lie within
  // the image by construction.
  const std::uint8_t* at(std::uint64_t address) const { return image_.data() + (address - kBank2Address); }

 private:
  std::span<const std::uint8_t> image_;
  ImageReport& r_;
  int header_ = -1;
  std::string table_;
  std::size_t record_ = 0;
};

// Every field of a record, named and shown as its list says.
template <typename Record>
void record_fields(Bank2Reader& rd, const std::string& prefix, const Record& record) {
  // The record type lists its own members, so a field added to that list appears in the report
  // without a change here.
  Record::fields(record, [&](std::size_t, int width, const auto& m, const char* name, FieldShow show, const auto&) {
    using Member = std::remove_cvref_t<decltype(m)>;
    if constexpr (std::is_floating_point_v<Member>) {
      char g[32];
      // Nine significant digits are enough to restore a 32-bit float exactly; 0.1 shows as
      // 0.100000001.
      std::snprintf(g, sizeof g, "%.9g", static_cast<double>(m));
      rd.add(prefix, name, g, std::isfinite(m) ? Json::raw(g) : Json());  // JSON has no NaN
    } else {
      // Made unsigned at the member's own width before widening: a 16-bit -1 shows as 65535, not
      // as a 64-bit number.
      const auto v = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<Member>>(m));
      if (show == FieldShow::PortMode) {
        // A known code is shown by its stored mode name in text and JSON; an unknown one stays a
        // number, so the JSON type differs between the two.
        const PortModeInfo* known = port_mode_of_image_code(v);
        const std::string shown = known ? known->stored : dec(v);
        rd.add(prefix, name, shown, known ? Json(shown) : Json(v));
      } else {
        rd.add(prefix, name, show == FieldShow::Hex ? hex(v, width) : dec(v), Json(v));
      }
    }
  });
}

// `count` records of a table at `address`, when they fit, each listed by name.
template <typename Record>
void read_table(Bank2Reader& rd, int header, const char* table, const std::string& what, std::uint64_t address,
                std::uint64_t count, std::size_t headers_end, std::vector<Record>& into) {
  // A table that does not fit is skipped whole after fits() has noted the problem, so `into` can
  // hold fewer records than the header's count.
  if (!rd.fits(address, count, Record::kSize, headers_end, what)) return;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Record positions count from 0 here, while the names shown to the user count from 1.
    rd.at_record(header, table, static_cast<std::size_t>(i));
    // The decoded tables and the report's fields come from this one read, so they cannot disagree.
    into.push_back(Record::read(rd.at(address + i * Record::kSize)));
    record_fields(rd, what + " " + dec(i + 1), into.back());
  }
}

}  // namespace

ImageReport inspect_bank1(std::span<const std::uint8_t> image) {
  ImageReport r;
  r.kind = "bank1";
  // A block that is too short returns with this problem and no fields, since the table's offsets
  // would run past its end. One that is too long is still decoded from its first 2048 bytes.
  if (image.size() != GeneralParameters::kSize) {
    r.problems.push_back("bank 1 has " + dec(image.size()) + " bytes; the block is always 2048");
    if (image.size() < GeneralParameters::kSize) return r;
  }
  const std::uint8_t* b = image.data();
  // Marks each byte that belongs to a named field, for the check on reserved bytes at the end.
  std::vector<bool> named(GeneralParameters::kSize);
  for (const Bank1Field& f : kBank1) {
    for (std::size_t i = 0; i < f.width; ++i) named[f.offset + i] = true;
    ImageField field{f.name, {}, false, {}, {}, json_key(f.name), -1, {}, 0};
    switch (f.kind) {
      case Bank1Field::Number:
        field.value = dec(get_le(b + f.offset, static_cast<int>(f.width)));
        // The decimal text is already a valid JSON number, so it is used as it stands.
        field.json = Json::raw(field.value);
        break;
      case Bank1Field::Hex: {
        // A Hex field wider than 4 bytes is read as 8, so such a field must be exactly 8 bytes
        // wide, as the one at 0x1B4 is.
        const std::uint64_t v = get_le(b + f.offset, f.width <= 4 ? static_cast<int>(f.width) : 8);
        field.value = hex(v, f.width <= 4 ? static_cast<int>(f.width) : 8);
        field.json = Json(v);
        break;
      }
      case Bank1Field::Ip:
        field.value = ip(b + f.offset);
        field.json = Json(field.value);
        break;
      case Bank1Field::Text:
        field.json = Json(text(b + f.offset, f.width));
        field.value = quoted(text(b + f.offset, f.width));
        break;
      case Bank1Field::Secret:
        // The plain text is kept in `raw` only so that two reports can be compared; the value and
        // the JSON show no more than its length, such as "(set, 5 characters)".
        field.raw = text(b + f.offset, f.width);
        field.secret = true;
        field.value = field.raw.empty() ? "(none)" : "(set, " + dec(utf16_length(field.raw)) + " characters)";
        field.json = secret_json(field.raw);
        break;
    }
    r.fields.push_back(std::move(field));
  }
  // Has to follow the same rule as GeneralParameters::compute_checksum(): a plain byte sum that
  // stops before the checksum field.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < GeneralParameters::kChecksumOffset; ++i) sum += b[i];
  const auto stored = static_cast<std::uint32_t>(get_le(b + GeneralParameters::kChecksumOffset, 4));
  if (sum != stored) r.problems.push_back("checksum " + hex(stored, 4) + " does not match the byte sum " + hex(sum, 4));
  // Only the first non-zero reserved byte is reported, so that a badly damaged block does not
  // flood the list. Bytes after the end of a text lie inside its field and are not checked here.
  for (std::size_t i = 0; i < GeneralParameters::kSize; ++i)
    if (!named[i] && b[i] != 0) {
      r.problems.push_back("reserved byte at " + hex(i, 2) + " is " + hex(b[i], 1) + ", not zero");
      break;
    }
  return r;
}

// `decoded` may be null. It is left untouched when the image is too short for one header;
// otherwise it is replaced, by an empty result for an empty image.
ImageReport inspect_bank2(std::span<const std::uint8_t> image, DecodedBank2* decoded) {
  ImageReport r;
  r.kind = "bank2";
  DecodedBank2 d;
  Bank2Reader rd(image, r);
  if (image.empty()) {
    if (decoded) *decoded = d;
    return r;  // no configured port
  }
  constexpr std::size_t kHeader = ChannelHeader::kSize;
  if (image.size() < kHeader) {
    r.problems.push_back("bank 2 has " + dec(image.size()) + " bytes, less than one channel header (56)");
    return r;
  }
  // The headers come first; the first one's parameter table follows the last header.
  const ChannelHeader first = ChannelHeader::read(image.data());
  // Bank 2 does not store its number of headers, so it is derived from where the first parameter
  // table starts: 0x80070 lies 112 bytes in, which makes two headers of 56 bytes.
  const std::uint64_t tables = first.param_address;
  std::size_t n = 0;
  // The lower bound is tested first, so the subtractions after it cannot wrap. The last test
  // ensures that all the headers counted lie inside the image.
  if (tables < kBank2Address + kHeader || (tables - kBank2Address) % kHeader != 0 ||
      (tables - kBank2Address) / kHeader > static_cast<std::uint64_t>(IOLinkTables::kSlots) ||
      tables - kBank2Address > image.size()) {
    r.problems.push_back("the first header's parameter table address " + hex(tables, 4) +
                         " does not mark the end of one to eight channel headers");
    // The size check above guarantees one whole header, so that one is still decoded although the
    // count is unknown.
    n = 1;
  } else {
    n = static_cast<std::size_t>((tables - kBank2Address) / kHeader);
  }
  r.fields.push_back({"Channel headers", dec(n), false, {}, Json(n), "channel_headers", -1, {}, 0});
  const std::size_t headers_end = n * kHeader;
  // One extra entry, because channels are numbered from 1 and index the vector directly.
  std::vector<bool> seen(IOLinkTables::kSlots + 1);
  for (std::size_t k = 0; k < n; ++k) {
    const ChannelHeader h = ChannelHeader::read(image.data() + k * kHeader);
    const bool valid_channel = h.channel >= 1 && h.channel <= IOLinkTables::kSlots;
    // Without a usable channel number the fields are named by the header's position, so they can
    // still be told apart.
    const std::string p =
        valid_channel ? "channel " + dec(static_cast<std::uint64_t>(h.channel)) : "header " + dec(k + 1);
    // The range test must come first, because the branches below index `seen` with the channel
    // number. None of these problems stops the decoding of the header.
    if (!valid_channel)
      r.problems.push_back(p + ": channel number " + std::to_string(h.channel) + " is not 1 to 8");
    else if (seen[static_cast<std::size_t>(h.channel)])
      r.problems.push_back(p + " has a second header");
    else
      seen[static_cast<std::size_t>(h.channel)] = true;
    if (h.mode > 2) r.problems.push_back(p + ": mode " + dec(h.mode) + " is not 0, 1 or 2");
    const int header = static_cast<int>(k);
    rd.at_record(header, "header", 0);
    record_fields(rd, p + ", header", h);
    ChannelTables t;
    // Each table must start after the last header, not just after its own, or it would overlap the
    // headers that follow.
    read_table(rd, header, "parameters", p + ", parameter", h.param_address, h.param_count, headers_end, t.parameters);
    read_table(rd, header, "process_data_in", p + ", process data in", h.pd_in_address, h.pd_in_count, headers_end,
               t.process_data_in);
    read_table(rd, header, "process_data_out", p + ", process data out", h.pd_out_address, h.pd_out_count, headers_end,
               t.process_data_out);
    read_table(rd, header, "events", p + ", event", h.event_address, h.event_count, headers_end, t.events);
    // Both vectors grow together: tables[k] belongs to headers[k], even when its tables could not
    // be read.
    d.headers.push_back(h);
    d.tables.push_back(std::move(t));
  }
  if (decoded) *decoded = std::move(d);
  return r;
}

namespace {

// Returns what the file seems to be, or null when it may be an image.
const char* not_an_image(std::string_view bytes) {
  if (bytes.empty()) return "empty";
  // Both signatures are tested before the search for a zero byte, because archives and pictures
  // contain zeros too and would pass as images.
  if (bytes.starts_with("PK\x03\x04")) return "a ZIP archive";
  if (bytes.starts_with("\x89PNG")) return "a PNG picture";
  if (bytes.find('\0') != std::string_view::npos) return nullptr;
  std::string_view text = bytes;
  // A byte-order mark and leading white space are skipped, so that an XML file with either is
  // still recognised by its first '<'.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' || text.front() == '\t'))
    text.remove_prefix(1);
  return text.starts_with('<') ? "an XML file" : "a text file";
}

}  // namespace

ImageReport inspect_image_file(const fs::path& file) {
  // No image is larger than the larger bank: anything bigger is not read at all.
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  // A file that cannot be read gives a report with one problem and no kind, not an exception or an
  // empty result.
  if (const LoadStatus read = read_whole_file(file, bytes, size, std::max(kBank2Capacity, GeneralParameters::kSize));
      !read) {
    ImageReport r;
    r.problems.push_back(path_utf8(file) + " cannot be read: " + read.description());
    return r;
  }
  // Only a view of `bytes`, which has to live until the inspection returns; the report holds its
  // own strings.
  const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.get()), size);
  // Every image holds zero bytes (fields wider than their values, padding): a file with
  // none, or an archive, is something else, named rather than read field by field.
  if (const char* what = not_an_image(std::string_view(bytes.get(), size))) {
    ImageReport r;
    r.problems.push_back(path_utf8(file) + " is " + what + ", not a bank1 or bank2 image");
    return r;
  }
  // The kind is the content's, whatever the file is called: a damaged bank 1 under
  // another name is still read as a bank 1, with its problems said.
  return looks_like_bank1(image) ? inspect_bank1(image) : inspect_bank2(image);
}

bool looks_like_bank1(std::span<const std::uint8_t> image) {
  // The bounds are tested first, so an image too short for a field simply loses that vote.
  const auto holds = [&](std::size_t at, std::uint64_t value, int width) {
    return at + static_cast<std::size_t>(width) <= image.size() && get_le(image.data() + at, width) == value;
  };
  // Bank 1's fixed fields: the three rates, the update port, the eight 8s and the two
  // addresses that never move. A majority decides, so one damaged byte changes nothing.
  int votes = holds(bank1::kFixed0, 250000, 4) + holds(bank1::kFixed4, 250000, 4) + holds(bank1::kFixedC, 9600, 4) +
              holds(bank1::kFixed34, 10000, 2) + holds(bank1::kFixedEights, 0x0808080808080808u, 8) +
              holds(bank1::kBank2Address, kBank2Address, 4) + holds(bank1::kWebPagesAddress, kWebPagesAddress, 4);
  // Four of the seven tests must hold, so up to three fixed fields may be damaged before a bank 1
  // is taken for a bank 2.
  return votes >= 4;
}

// Compares up to the longer length; past the end of the shorter image its side shows "(none)" in
// the text and null in the JSON. A port changed from 10001 to 502 begins with "byte 0x036: 11 →
// F6".
ByteDifferences byte_differences(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  ByteDifferences out;
  const auto shown = [](std::span<const std::uint8_t> image, std::size_t i) {
    // substr(2) drops the "0x" that hex() puts in front.
    return i < image.size() ? hex(image[i], 1).substr(2) : std::string("(none)");
  };
  const auto number = [](std::span<const std::uint8_t> image, std::size_t i) {
    return i < image.size() ? Json(image[i]) : Json();
  };
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    char offset[24];
    // Three digits cover the whole of bank 1; larger offsets in bank 2 simply get longer.
    std::snprintf(offset, sizeof offset, "0x%03zX", i);
    const std::string field = std::string("byte ") + offset;
    out.lines.push_back(field + ": " + shown(a, i) + " → " + shown(b, i));
    out.json.push_back(Json::object()
                           .add("field", field)
                           .add("key", std::string("byte_") + offset)
                           .add("a", number(a, i))
                           .add("b", number(b, i)));
  }
  return out;
}

// Prints `value` and never `raw`, so a secret appears only in its masked form.
std::string report_text(const ImageReport& r) {
  std::string out;
  for (const ImageField& f : r.fields) out += f.name + ": " + f.value + "\n";
  for (const std::string& p : r.problems) out += "PROBLEM: " + p + "\n";
  return out;
}

namespace {

// The fields picked, in image order, as an object of their typed values.
Json json_object(const std::vector<const ImageField*>& fields) {
  Json out = Json::object(Json::Layout::Lines);
  for (const ImageField* f : fields) out.add(f->key, f->json);
  return out;
}

// Both images' fields paired: matched by name and by how many of that name came before
// (an image may repeat a name, two headers for one channel), each with its own; `each`
// gets the pairs that differ, null for a side without the field.
void for_each_difference(const ImageReport& a, const ImageReport& b,
                         const std::function<void(const ImageField*, const ImageField*)>& each) {
  using Key = std::pair<std::string, int>;
  const auto keyed = [](const ImageReport& r) {
    std::map<std::string, int> seen;
    std::vector<std::pair<Key, const ImageField*>> out;
    // The counter starts at 0 for each name, so a second field of the same name gets key (name, 1)
    // and pairs with the second one on the other side. The pointers refer to the report's own
    // fields, which must not change meanwhile.
    for (const ImageField& f : r.fields) out.push_back({{f.name, seen[f.name]++}, &f});
    return out;
  };
  const auto fields_a = keyed(a);
  const auto fields_b = keyed(b);
  std::map<Key, const ImageField*> in_b(fields_b.begin(), fields_b.end());
  std::map<Key, bool> in_a;
  for (const auto& [key, f] : fields_a) {
    in_a[key] = true;
    const auto it = in_b.find(key);
    if (it == in_b.end()) {
      each(f, nullptr);
      continue;
    }
    const ImageField& g = *it->second;
    // Two different secrets of equal length have the same masked value, so they are compared by
    // their raw text.
    if (f->secret ? f->raw != g.raw : f->value != g.value) each(f, &g);
  }
  // Fields found only in the second report come after all the others, in that report's order.
  for (const auto& [key, g] : fields_b)
    if (!in_a.count(key)) each(nullptr, g);
}

}  // namespace

Json report_json(const ImageReport& r) {
  Json out = Json::object(Json::Layout::Lines);
  out.add("kind", r.kind);
  std::vector<const ImageField*> top;
  int headers = 0;
  for (const ImageField& f : r.fields) {
    // A header index of -1 marks a field that belongs to no channel. The highest index plus one
    // gives the number of channel objects to build.
    if (f.header < 0) top.push_back(&f);
    headers = std::max(headers, f.header + 1);
  }
  out.add("fields", json_object(top));
  if (r.kind == "bank2") {
    Json channels = Json::array(Json::Layout::Lines);
    for (int h = 0; h < headers; ++h) {
      // The header on the channel's first line, its tables below it.
      Json channel = Json::object(Json::Layout::Hanging);
      std::vector<const ImageField*> header;
      for (const ImageField& f : r.fields)
        if (f.header == h && f.table == "header") header.push_back(&f);
      channel.add("header", json_object(header));
      // These names must match the ones inspect_bank2() passes to read_table(). A table without
      // records still appears, as an empty array.
      for (const char* table : {"parameters", "process_data_in", "process_data_out", "events"}) {
        std::vector<std::vector<const ImageField*>> records;
        for (const ImageField& f : r.fields)
          if (f.header == h && f.table == table) {
            // Grows the list when the first field of a new record arrives; record indexes count
            // from 0, so index 2 needs three entries.
            if (records.size() <= f.record) records.resize(f.record + 1);
            records[f.record].push_back(&f);
          }
        channel.add(table, json_array_of(records, json_object));
      }
      channels.push(std::move(channel));
    }
    out.add("channels", std::move(channels));
  }
  out.add("problems", json_array_of(r.problems, [](const std::string& p) { return Json(p); }));
  return out;
}

// Fields of reports of different kinds are still compared; most names then have no partner and
// show as absent on one side.
std::vector<std::string> diff_reports(const ImageReport& a, const ImageReport& b) {
  std::vector<std::string> lines;
  if (a.kind != b.kind) lines.push_back("kind: " + a.kind + " → " + b.kind);
  // At most one of the two pointers is null, so the last branch may use both.
  for_each_difference(a, b, [&](const ImageField* f, const ImageField* g) {
    if (!g)
      lines.push_back(f->name + ": " + f->value + " → (absent)");
    else if (!f)
      lines.push_back(g->name + ": (absent) → " + g->value);
    else
      lines.push_back(f->name + ": " + (f->secret ? std::string("(changed)") : f->value + " → " + g->value));
  });
  return lines;
}

// Same pairs and order as diff_reports(), but a difference in kind gets no entry of its own.
std::vector<Json> diff_reports_json(const ImageReport& a, const ImageReport& b) {
  std::vector<Json> out;
  for_each_difference(a, b, [&](const ImageField* f, const ImageField* g) {
    // Names the entry after whichever side has the field; a matched pair shares its name.
    const ImageField& at = f ? *f : *g;
    Json where = Json::object().add("field", at.name).add("key", at.key);
    // Fields outside the channels are identified by name and key alone, so they carry no position.
    if (at.header >= 0) where.add("header", at.header).add("table", at.table).add("record", at.record);
    // A missing side becomes null. Two secrets of equal length look the same here; the entry
    // itself says that they differ.
    out.push_back(where.add("a", f ? f->json : Json()).add("b", g ? g->json : Json()));
  });
  return out;
}

}  // namespace cf
