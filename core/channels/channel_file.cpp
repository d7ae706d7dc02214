#include "core/channels/channel_file.h"

#include "core/base/file_util.h"
#include "core/base/text_util.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace cf {

namespace xml = set_access_xml;

namespace {

// Character classes of the scan, one table lookup a byte.
enum : unsigned char { kNameChar = 1, kSpace = 2, kTagSpecial = 4, kNotPlainInValue = 8, kNameStart = 16 };

constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':') t[c] |= kNameChar;
    if (letter || c == '_' || c == ':') t[c] |= kNameStart;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') t[c] |= kSpace;
    if (c == '"' || c == '\'' || c == '<' || c == '>') t[c] |= kTagSpecial;
    // The program writes '<', '&' and control characters as references.
    if (c < 0x20 || c == '<' || c == '&' || c == '"') t[c] |= kNotPlainInValue;
  }
  return t;
}();

bool is(char c, unsigned char what) { return kClass[static_cast<unsigned char>(c)] & what; }

std::size_t name_end(std::string_view s, std::size_t at) {
  if (at >= s.size() || !is(s[at], kNameStart)) return at;
  while (at < s.size() && is(s[at], kNameChar)) ++at;
  return at;
}

// The '>' that ends the tag whose attributes start at `at`, quoted values passed over;
// npos when a '<' comes first or nothing ends it.
std::size_t tag_end(std::string_view s, std::size_t at) {
  while (at < s.size()) {
    const char c = s[at];
    if (!is(c, kTagSpecial)) {
      ++at;
    } else if (c == '>') {
      return at;
    } else if (c == '<') {
      return std::string_view::npos;
    } else {
      at = s.find(c, at + 1);
      if (at == std::string_view::npos) return at;
      ++at;
    }
  }
  return std::string_view::npos;
}

// The '>' of a record whose attributes start at `at` when they are written plainly, as
// the program writes them, the tag closes itself, and its first Enable is "False"; npos
// otherwise. The zero after the text ends every run of the scan.
std::size_t plain_disabled_record_end(const char* text, std::size_t at) {
  constexpr auto npos = std::string_view::npos;
  constexpr std::string_view kEnable = field_row(VariableField::Enable).attribute;
  static_assert(kEnable == std::string_view(field_row(EventField::Enable).attribute));
  bool enable_seen = false;
  const char* p = text + at;
  for (;;) {
    const char* space = p;
    while (is(*p, kSpace)) ++p;
    if (p[0] == '/' && p[1] == '>') return enable_seen ? static_cast<std::size_t>(p + 1 - text) : npos;
    if (p == space || !is(*p, kNameStart)) return npos;
    const char* name = p;
    while (is(*p, kNameChar)) ++p;
    if (p[0] != '=' || p[1] != '"') return npos;
    const std::string_view attribute(name, static_cast<std::size_t>(p - name));
    const char* value = p + 2;
    for (p = value; !is(*p, kNotPlainInValue);) ++p;
    if (*p != '"') return npos;
    if (!enable_seen && attribute == kEnable) {
      if (std::string_view(value, static_cast<std::size_t>(p - value)) != "False") return npos;
      enable_seen = true;
    }
    ++p;
  }
}

}  // namespace

std::size_t drop_disabled_records(char* text, std::size_t size) {
  const std::string_view s(text, size);
  constexpr auto npos = std::string_view::npos;
  std::vector<std::string_view> open;  // the elements around the scan, outermost first
  std::size_t kept = 0;                // the text before it is final
  std::size_t from = 0;                // the first byte not moved yet
  const auto drop = [&](std::size_t begin, std::size_t end) {
    if (kept != from) std::memmove(text + kept, text + from, begin - from);
    kept += begin - from;
    from = end;
  };
  for (std::size_t at = s.find('<'); at != npos; at = s.find('<', at)) {
    const std::string_view rest = s.substr(at);
    const auto skip_to = [&](std::string_view start, std::string_view end) {
      const std::size_t found = s.find(end, at + start.size());
      return found == npos ? npos : found + end.size();
    };
    if (rest.starts_with("<!--")) {
      at = skip_to("<!--", "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = skip_to("<![CDATA[", "]]>");
    } else if (rest.starts_with("<?")) {
      at = skip_to("<?", "?>");
    } else if (rest.starts_with("<!")) {
      break;  // a document type may say what entities and defaults mean
    } else if (rest.starts_with("</")) {
      const std::size_t end = name_end(s, at + 2);
      if (open.empty() || open.back() != s.substr(at + 2, end - at - 2)) break;
      open.pop_back();
      at = s.find('>', end);
      if (at != npos) ++at;
    } else {
      const std::size_t end = name_end(s, at + 1);
      if (end == at + 1) break;
      const std::string_view name = s.substr(at + 1, end - at - 1);
      const bool record =
          open.size() == 4 && open[1] == xml::kChannelList &&
          ((name == xml::kVariable && open[3] == xml::kVariables) || (name == xml::kEvent && open[3] == xml::kEvents));
      if (const std::size_t close = record ? plain_disabled_record_end(text, end) : npos; close != npos) {
        drop(at, close + 1);
        at = close + 1;
        continue;
      }
      const std::size_t close = tag_end(s, end);
      if (close == npos) break;
      if (s[close - 1] != '/') open.push_back(name);
      at = close + 1;
    }
    if (at == npos) break;
  }
  drop(size, size);
  return kept;
}

void read_channel_file(const std::filesystem::path& file, std::size_t limit, ChannelFile& out, ChannelReading reading) {
  out.channels.clear();
  out.doc.reset();
  out.bytes.clear();
  // A configuration of large devices holds a big file: parsed where it was read, no copy
  // but the one asked for.
  std::size_t size = 0;
  out.status = read_whole_file(file, out.parsed, size);
  if (!out.status) return;
  if (reading == ChannelReading::Whole) out.bytes.assign(out.parsed.get(), size);
  // Most records of a large device are disabled, and nothing of them goes into the images.
  const std::size_t parsed_size =
      reading == ChannelReading::ForImages ? drop_disabled_records(out.parsed.get(), size) : size;
  pugi::xml_parse_result parsed = out.doc.load_buffer_inplace(out.parsed.get(), parsed_size, kStoredXmlParse);
  if (!parsed && reading == ChannelReading::ForImages) {
    // A broken file is said as the whole parse finds it.
    out.status = read_whole_file(file, out.parsed, size);
    if (!out.status) return;
    parsed = out.doc.load_buffer_inplace(out.parsed.get(), size, kStoredXmlParse);
  }
  if (!parsed) {
    out.status = LoadStatus::malformed_file(file, parsed.description(), parsed.offset);
    return;
  }
  const pugi::xml_node list = first_element(out.doc).child(xml::kChannelList);
  for (pugi::xml_node element = list.first_child(); element && out.channels.size() < limit;
       element = element.next_sibling()) {
    if (element.type() != pugi::node_element) continue;
    out.channels.push_back({element, element.child(xml::kIODDFile), element.child(xml::kVariables),
                            element.child(xml::kProcessData), element.child(xml::kEvents)});
  }
}

std::string_view stored_text(pugi::xml_node n, const char* name, const char* fallback) {
  const pugi::xml_attribute a = n.attribute(name);
  // An attribute that is present but empty gives the empty text, not the fallback.
  return a ? std::string_view(a.value()) : std::string_view(fallback);
}

namespace {

std::string_view attr_or(pugi::xml_node n, const char* name, const char* fallback) {
  return stored_text(n, name, fallback);
}

}  // namespace

namespace {

// The user's settings of a record read back onto the model; what the description gives stays.
template <class Record, class Id, std::size_t N>
void read_settings(pugi::xml_node n, const ItemField<Record, Id> (&fields)[N], Record& r) {
  for (const ItemField<Record, Id>& f : fields) {
    if (!f.read_back()) continue;
    const std::string_view stored = attr_or(n, f.attribute, f.editor_default);
    if (f.flag)
      r.*f.flag = stored == f.words.on;
    else if (f.mode)
      r.*f.mode = port_mode_named(stored).value_or(PortMode::Disable);
    else if (f.input_type)
      r.*f.input_type = pin2_input_named(stored).value_or(Pin2Input::None);
    else if (f.text)
      r.*f.text = stored;
  }
}

}  // namespace

void apply_stored_pd(pugi::xml_node record, ProcessDataItem& item) {
  read_settings(record, kProcessDataFieldTable, item);
}

void read_pins(pugi::xml_node f, Channel& ch) { read_settings(f, kPinFieldTable, ch); }

// Stored variables find their items by (Index, SubIndex), the first match as item_index does.
void apply_stored_variables(pugi::xml_node variables, Channel& ch) {
  std::unordered_map<std::string, std::size_t> by_key;
  by_key.reserve(ch.variables.size());
  for (std::size_t k = 0; k < ch.variables.size(); ++k)
    by_key.emplace(ch.variables[k].Index + '\n' + ch.variables[k].SubIndex, k);
  for_each_element(variables, [&](pugi::xml_node v) {
    std::string key(attr_or(v, field_row(VariableField::Index).attribute, ""));
    key += '\n';
    key += attr_or(v, field_row(VariableField::SubIndex).attribute, "");
    const auto found = by_key.find(key);
    if (found == by_key.end()) return;
    read_settings(v, kVariableFieldTable, ch.variables[found->second]);
  });
}

// Stored events find their items by code.
void apply_stored_events(pugi::xml_node events, Channel& ch) {
  for_each_element(events, [&](pugi::xml_node e) {
    const auto code = parse_int32(attr_or(e, field_row(EventField::Code).attribute, ""));
    const int k = ch.event_index(code ? *code : -1);
    if (k < 0) return;
    read_settings(e, kEventFieldTable, ch.events[static_cast<std::size_t>(k)]);
  });
}

namespace {

// A value as pugixml escapes it, ending where its C string would: in an attribute every
// control character becomes a reference; in text tab, line feed and return stay.
void append_escaped(std::string& out, std::string_view value, bool attribute) {
  value = value.substr(0, value.find('\0'));
  std::size_t plain = 0;
  for (std::size_t k = 0; k < value.size(); ++k) {
    const auto c = static_cast<unsigned char>(value[k]);
    const char* reference = nullptr;
    if (c == '&')
      reference = "&amp;";
    else if (c == '<')
      reference = "&lt;";
    else if (c == '"' && attribute)
      reference = "&quot;";
    else if (c == '>' && !attribute)
      reference = "&gt;";
    else if (c >= 0x20 || (!attribute && (c == '\t' || c == '\n' || c == '\r')))
      continue;
    out.append(value, plain, k - plain);
    plain = k + 1;
    if (reference) {
      out += reference;
    } else {
      const char code[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
      out.append(code, sizeof code);
    }
  }
  out.append(value, plain);
}

struct StringWriter final : pugi::xml_writer {
  std::string& out;
  explicit StringWriter(std::string& o) : out(o) {}
  void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Depths of the file's elements below the root.
constexpr int kChannelDepth = 2;
constexpr int kItemListDepth = 3;
constexpr int kRecordDepth = 4;

}  // namespace

ChannelFileWriter::ChannelFileWriter() {
  out_ += '<';
  out_ += xml::kRoot;
  end_start();
}

void ChannelFileWriter::start(int depth, const char* name) {
  out_.append(2 * static_cast<std::size_t>(depth), ' ');
  out_ += '<';
  out_ += name;
}

void ChannelFileWriter::attribute(const char* name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  append_escaped(out_, value, true);
  out_ += '"';
}

void ChannelFileWriter::close(int depth, const char* name) {
  out_.append(2 * static_cast<std::size_t>(depth), ' ');
  out_ += "</";
  out_ += name;
  end_start();
}

void ChannelFileWriter::channel(const Channel& ch, const pugi::xml_document* kept_items) {
  if (!any_channel_) {
    start(1, xml::kChannelList);
    end_start();
    any_channel_ = true;
  }
  start(kChannelDepth, xml::kChannel);
  end_start();
  record(kItemListDepth, xml::kIODDFile, kPinFieldTable, ch);
  if (!ch.device_file.empty()) {
    if (kept_items) {
      StringWriter writer(out_);
      for (pugi::xml_node n = kept_items->first_child(); n; n = n.next_sibling())
        n.print(writer, "  ", pugi::format_default, pugi::encoding_utf8, kItemListDepth);
    } else {
      items(ch);
    }
  }
  close(kChannelDepth, xml::kChannel);
}

std::string ChannelFileWriter::finish(std::string_view version_comment) && {
  if (any_channel_) {
    close(1, xml::kChannelList);
  } else {
    start(1, xml::kChannelList);
    end_empty();
  }
  close(0, xml::kRoot);
  out_ += "<!--";
  out_ += version_comment;
  out_ += "-->\n";
  return std::move(out_);
}

template <class Record, class Id, std::size_t N>
void ChannelFileWriter::record(int depth, const char* element, const ItemField<Record, Id> (&fields)[N],
                               const Record& r) {
  start(depth, element);
  for (const ItemField<Record, Id>& f : fields) {
    if (f.flag)
      attribute(f.attribute, r.*f.flag ? f.words.on : f.words.off);
    else if (f.number)
      attribute(f.attribute, std::to_string(r.*f.number));
    else if (f.mode)
      attribute(f.attribute, stored_name(r.*f.mode));
    else if (f.input_type)
      attribute(f.attribute, stored_name(r.*f.input_type));
    else
      attribute(f.attribute, r.*f.text);
  }
  end_empty();
}

void ChannelFileWriter::items(const Channel& ch) {
  // Room for the records at once, more than they take: pages never written cost no memory,
  // while a text that grows would hold its old and new copy at once.
  std::size_t records = 0;
  for (bool in : {true, false})
    if (const auto& list = ch.pd_list(in)) records += list->size();
  out_.reserve(out_.size() + 1024 * (ch.variables.size() + records + ch.events.size()) + 4096);
  start(kItemListDepth, xml::kVariables);
  if (ch.variables.empty()) {
    end_empty();
  } else {
    end_start();
    for (const VariableItem& v : ch.variables) record(kRecordDepth, xml::kVariable, kVariableFieldTable, v);
    close(kItemListDepth, xml::kVariables);
  }

  start(kItemListDepth, xml::kProcessData);
  end_start();
  start(kRecordDepth, xml::kProcessDataCondition);
  out_ += '>';
  append_escaped(out_, std::to_string(ch.condition), false);
  out_ += "</";
  out_ += xml::kProcessDataCondition;
  end_start();
  for (bool in : {true, false}) {
    const auto& list = ch.pd_list(in);
    if (!list) continue;
    const char* side = in ? xml::kProcessDataIn : xml::kProcessDataOut;
    start(kRecordDepth, side);
    if (list->empty()) {
      end_empty();
      continue;
    }
    end_start();
    for (const ProcessDataItem& p : *list) record(kRecordDepth + 1, xml::kPDRecord, kProcessDataFieldTable, p);
    close(kRecordDepth, side);
  }
  close(kItemListDepth, xml::kProcessData);

  start(kItemListDepth, xml::kEvents);
  if (ch.events.empty()) {
    end_empty();
    return;
  }
  end_start();
  for (const EventItem& e : ch.events) record(kRecordDepth, xml::kEvent, kEventFieldTable, e);
  close(kItemListDepth, xml::kEvents);
}

}  // namespace cf
