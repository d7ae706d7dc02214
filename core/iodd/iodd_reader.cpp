// Reads IODD files and the IO-Link standard definitions into the model.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"
#include "core/iodd/package.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Stops the decode; what was read so far stays in the model.
struct DecodeError {
  std::string reason;
  fs::path file;  // empty: the description being decoded
  std::ptrdiff_t offset = -1;
};

// Element and attribute names are compared without their namespace prefix: real
// IODDs use a default namespace, some a prefix.
const char* local_name(const char* name) {
  for (const char* p = name; *p; ++p)
    if (*p == ':') return p + 1;
  return name;
}

// Exact name comparison. Inline: the names are short and most comparisons fail at the
// first character, where a library call costs more than the comparison.
inline bool same(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (!*a) return true;
  return false;
}

// True when the element is called `name`, whatever its prefix. The names looked for hold
// no colon, so a prefix ends at or after the first difference: only the rest is scanned.
inline bool named(pugi::xml_node n, const char* name) {
  const char* a = n.name();
  for (const char* b = name; *a == *b; ++a, ++b)
    if (!*a) return true;
  for (; *a; ++a)
    if (*a == ':') return same(a + 1, name);
  return false;
}

pugi::xml_node child(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && named(c, name)) return c;
  return {};
}

// Attributes read in one pass over the element: each value, or nullptr when absent.
struct AttrField {
  const char* name;
  const char** value;
};

template <std::size_t N>
void read_attrs(pugi::xml_node n, const AttrField (&fields)[N]) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    for (const AttrField& f : fields)
      if (same(name, f.name)) {
        *f.value = a.value();
        break;
      }
  }
}

// The number of child nodes: a bound for the elements a list will take, reserved at once.
std::size_t children(pugi::xml_node parent) {
  std::size_t n = 0;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

// The attribute called `name`; pugixml's own lookup calls strcmp for every attribute.
pugi::xml_attribute attribute(pugi::xml_node n, const char* name) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (same(a.name(), name)) return a;
  return {};
}

std::int32_t int_or(const char* v, std::int32_t fallback) {
  if (!v) return fallback;
  const auto parsed = parse_int32(v);
  return parsed ? *parsed : fallback;
}

bool is_true(const char* v) { return v && same(v, "true"); }

XmlText text_of(const char* v) { return v ? XmlText(v) : XmlText(); }

bool boolean(pugi::xml_node n, const char* name) { return is_true(attribute(n, name).value()); }

std::int32_t integer(pugi::xml_node n, const char* name, std::int32_t fallback) {
  const pugi::xml_attribute a = attribute(n, name);
  return int_or(a ? a.value() : nullptr, fallback);
}

// A name or type trimmed and upper-cased, without allocating: the names compared
// this way are short, a longer one matches nothing.
class UpperKey {
 public:
  explicit UpperKey(const char* text) {
    std::string_view v(text);
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= 0x20) v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= 0x20) v.remove_suffix(1);
    if (v.size() > sizeof buf_) return;
    for (char c : v) buf_[size_++] = upper_ascii(c);
  }
  std::string_view view() const { return {buf_, size_}; }
  bool operator==(const char* literal) const { return view() == literal; }

 private:
  char buf_[24];
  std::size_t size_ = 0;
};

// Element name compared upper-cased after trimming.
UpperKey upper_name(pugi::xml_node n) { return UpperKey(local_name(n.name())); }

XmlText text_or(pugi::xml_node n, const char* name, const char* fallback = "") {
  const pugi::xml_attribute a = attribute(n, name);
  return a ? a.value() : fallback;
}

void guarded(pugi::xml_node n, const char* name, XmlText& field) {
  if (const pugi::xml_attribute a = attribute(n, name)) field = a.value();
}

XmlText required(pugi::xml_node n, const char* name) {
  const pugi::xml_attribute a = attribute(n, name);
  if (!a)
    throw DecodeError{std::string("element ") + local_name(n.name()) + " lacks the required attribute " + name, {}};
  return a.value();
}

std::int64_t integer64(pugi::xml_node n, const char* name) {
  const auto v = parse_int64(attribute(n, name).value());
  return v ? *v : 0;
}

float float32(pugi::xml_node n, const char* name) {
  const char* s = attribute(n, name).value();
  const char* end = s + std::strlen(s);
  float v = 0;
  const auto r = std::from_chars(s, end, v);
  return r.ec == std::errc() && r.ptr == end ? v : 0.0f;
}

// The xsi:type of a type element, trimmed and upper-cased.
UpperKey xsi_type(pugi::xml_node n) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* colon = std::strchr(name, ':');
    if (colon && same(colon + 1, "type")) return UpperKey(a.value());
  }
  return UpperKey("");
}

// "textId" of a child element such as Name: child guarded, attribute required.
void child_text_id(pugi::xml_node parent, const char* element, XmlText& field) {
  if (const pugi::xml_node c = child(parent, element)) field = required(c, "textId");
}

// The same where a missing attribute just leaves the field empty.
void child_text_id_optional(pugi::xml_node parent, const char* element, XmlText& field) {
  if (const pugi::xml_node c = child(parent, element)) guarded(c, "textId", field);
}

bool simple_kind(const UpperKey& name, TActualSimpleDataType& kind) {
  static const auto upper = [] {
    std::vector<UpperKey> keys;
    for (const SimpleTypeInfo& t : kSimpleTypes) keys.emplace_back(t.name);
    return keys;
  }();
  for (std::size_t k = 0; k < upper.size(); ++k)
    if (kSimpleTypes[k].kind != asdtNONE && name.view() == upper[k].view()) {
      kind = kSimpleTypes[k].kind;
      return true;
    }
  return false;
}

std::int32_t octets_to_bits(std::int32_t octets) {
  const std::int64_t bits = std::int64_t{octets} * 8;
  return bits > INT32_MAX ? INT32_MAX : bits < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(bits);
}

void Read_SingleValueRange(pugi::xml_node XmlSVR, TSimpleDataType& app_SDT) {
  const UpperKey name = upper_name(XmlSVR);
  const bool single = name == "SINGLEVALUE";
  if (!single && name != "VALUERANGE") return;
  XmlText item_name;
  child_text_id_optional(XmlSVR, "Name", item_name);
  switch (simple_type(app_SDT.ActualSimpleDataType).rule) {
    case ValueRule::Boolean:
      if (single) {
        auto& v = std::get<TBooleanValueT>(app_SDT.SingleValueRange.emplace_back(std::in_place_type<TBooleanValueT>));
        v.Value = boolean(XmlSVR, "value");
        v.Name = item_name;
      }
      break;
    case ValueRule::Unsigned:
    case ValueRule::Signed: {
      auto& v =
          std::get<TIntegerValueRangeT>(app_SDT.SingleValueRange.emplace_back(std::in_place_type<TIntegerValueRangeT>));
      v.ValueType = single;
      if (single) {
        v.Value = integer(XmlSVR, "value", 0);
      } else {
        v.LowerValue = integer64(XmlSVR, "lowerValue");
        v.UpperValue = integer64(XmlSVR, "upperValue");
      }
      v.Name = item_name;
      break;
    }
    case ValueRule::Float: {
      auto& v =
          std::get<TFloat32ValueRangeT>(app_SDT.SingleValueRange.emplace_back(std::in_place_type<TFloat32ValueRangeT>));
      v.ValueType = single;
      if (single) {
        v.Value = float32(XmlSVR, "value");
      } else {
        v.LowerValue = float32(XmlSVR, "lowerValue");
        v.UpperValue = float32(XmlSVR, "upperValue");
      }
      v.Name = item_name;
      break;
    }
    default:
      break;
  }
}

void Decode_SimpleDataType(pugi::xml_node main_xml, const UpperKey& DataType, TSimpleDataType& app_SDT) {
  const char *id = nullptr, *bit_length = nullptr, *fixed_length = nullptr, *encoding = nullptr;
  read_attrs(main_xml, {AttrField{"id", &id}, AttrField{"bitLength", &bit_length},
                        AttrField{"fixedLength", &fixed_length}, AttrField{"encoding", &encoding}});
  app_SDT.Id = text_of(id);
  simple_kind(DataType, app_SDT.ActualSimpleDataType);
  const SimpleTypeInfo& info = simple_type(app_SDT.ActualSimpleDataType);
  if (info.length == TypeLength::BitLength) app_SDT.BitLength = int_or(bit_length, 0);
  if (info.length == TypeLength::FixedLength) app_SDT.FixedLength = octets_to_bits(int_or(fixed_length, 0));
  if (app_SDT.ActualSimpleDataType == asdtStringT) app_SDT.Encodig = text_of(encoding);
  app_SDT.SingleValueRange.clear();
  if (info.rule != ValueRule::Any && main_xml.first_child()) {
    app_SDT.SingleValueRange.reserve(children(main_xml));
    for_each_element(main_xml, [&](pugi::xml_node c) { Read_SingleValueRange(c, app_SDT); });
  }
}

// A simple type from a SimpleDatatype element; none when its type is not simple.
bool read_simple_element(pugi::xml_node simple, std::optional<TSimpleDataType>& into) {
  const UpperKey type = xsi_type(simple);
  TActualSimpleDataType kind;
  if (!simple_kind(type, kind)) return false;
  Decode_SimpleDataType(simple, type, into.emplace());
  return true;
}

// A record's subindex is one byte: more items cannot be addressed, and a hostile
// count would only exhaust memory further on.
constexpr std::size_t kMaxRecordItems = 255;

void read_record_items(pugi::xml_node record, TComplexDataType& c) {
  c.RecordItems.clear();
  std::size_t items = 0;
  for_each_element(record, [&](pugi::xml_node x) { items += named(x, "RecordItem") ? 1 : 0; });
  if (items > kMaxRecordItems)
    throw DecodeError{"a record type has " + std::to_string(items) + " items, more than the 255 a subindex can address",
                      {}};
  c.RecordItems.reserve(items);
  for_each_element(record, [&](pugi::xml_node x) {
    TRecordItem item;
    const char *subindex = nullptr, *bit_offset = nullptr;
    read_attrs(x, {AttrField{"subindex", &subindex}, AttrField{"bitOffset", &bit_offset}});
    item.SubIndex = int_or(subindex, 1);
    item.BitOffset = int_or(bit_offset, 0);
    pugi::xml_node simple, ref, name, description;
    for_each_element(x, [&](pugi::xml_node part) {
      const char* n = local_name(part.name());
      if (!simple && same(n, "SimpleDatatype"))
        simple = part;
      else if (!ref && same(n, "DatatypeRef"))
        ref = part;
      else if (!name && same(n, "Name"))
        name = part;
      else if (!description && same(n, "Description"))
        description = part;
    });
    bool keep = false;
    if (simple) {
      keep = read_simple_element(simple, item.SimpleTD);
    } else if (ref) {
      item.SimpleTD.emplace().IsSimpleDataRef = true;
      if (const pugi::xml_attribute id = attribute(ref, "datatypeId")) {
        item.SimpleTD->DataTypeId = id.value();
        keep = true;
      }
    }
    if (name) guarded(name, "textId", item.Name);
    if (description) guarded(description, "textId", item.Description);
    if (keep) c.RecordItems.push_back(std::move(item));
  });
}

// True when XmlDT defines a type (now in App_DT); a reference still fills App_DT.
bool Read_DataType(pugi::xml_node XmlDT, TDataType& App_DT) {
  const UpperKey element = upper_name(XmlDT);
  if (element == "DATATYPEREF") {
    App_DT.IsDataTypeRef = true;
    App_DT.Ref_DataTypeId = required(XmlDT, "datatypeId");
    return false;
  }
  if (element != "DATATYPE") return false;
  App_DT.IsDataTypeRef = false;
  App_DT.Ref_DataTypeId = {};
  const UpperKey type = xsi_type(XmlDT);
  TActualSimpleDataType kind;
  if (simple_kind(type, kind)) {
    App_DT.IsSimpleDataType = true;
    App_DT.ComplexDataType.reset();
    Decode_SimpleDataType(XmlDT, type, App_DT.SimpleDataType.emplace());
    return true;
  }
  App_DT.IsSimpleDataType = false;
  App_DT.SimpleDataType.reset();
  App_DT.ComplexDataType = std::make_unique_for_overwrite<TComplexDataType>();
  TComplexDataType& c = *App_DT.ComplexDataType;
  c.Id = text_or(XmlDT, "id");
  if (const pugi::xml_attribute sub = attribute(XmlDT, "subindexAccessSupported")) {
    c.SubIndexAccessSupPresent = true;
    c.SubIndexAccessSup = same(sub.value(), "true");
  }
  if (type == "ARRAYT") {
    c.ActualComplexDataType = acdtArrayT;
    c.Count = integer(XmlDT, "count", 0);
    if (XmlDT.first_child()) {
      c.ArrayElement.clear();
      if (const pugi::xml_node simple = child(XmlDT, "SimpleDatatype"))
        if (std::optional<TSimpleDataType> array_element; read_simple_element(simple, array_element))
          c.ArrayElement.push_back(std::make_unique<TSimpleDataType>(std::move(*array_element)));
    }
  } else if (type == "RECORDT") {
    c.ActualComplexDataType = acdtRecordT;
    c.BitLength = integer(XmlDT, "bitLength", 0);
    if (XmlDT.first_child()) read_record_items(XmlDT, c);
  }
  return true;
}

void read_datatype_collection(pugi::xml_node collection, TDataTypeCollection& into) {
  into.ListDataType.reserve(into.ListDataType.size() + children(collection));
  for_each_element(collection, [&](pugi::xml_node x) {
    auto t = std::make_unique_for_overwrite<TDataType>();
    if (Read_DataType(x, *t)) into.ListDataType.push_back(std::move(t));
  });
}

// Own variables and standard variable references; anything else is rejected.
void Read_Variable(pugi::xml_node x, TVariableCollection& into) {
  const UpperKey name = upper_name(x);
  if (name == "VARIABLE") {
    auto v = std::make_unique_for_overwrite<TVariable>();
    v->VarType = vtVariable;
    const char *id = nullptr, *access = nullptr, *dynamic = nullptr, *modifies = nullptr, *excluded = nullptr,
               *index = nullptr, *default_value = nullptr;
    read_attrs(x, {AttrField{"id", &id}, AttrField{"accessRights", &access}, AttrField{"dynamic", &dynamic},
                   AttrField{"modifiesOtherVariables", &modifies}, AttrField{"excludedFromDataStorage", &excluded},
                   AttrField{"index", &index}, AttrField{"defaultValue", &default_value}});
    v->Id = text_of(id);
    v->AccessRights = !access ? arWO : same(access, "rw") ? arRW : same(access, "ro") ? arRO : arWO;
    v->Dynamic_V = is_true(dynamic);
    v->ModifiesOtherVariables = is_true(modifies);
    v->ExcludedFromDataStorage = is_true(excluded);
    v->Index = int_or(index, 1);
    v->DefaultValue = text_of(default_value);
    pugi::xml_node name_node, description, datatype, datatype_ref;
    for_each_element(x, [&](pugi::xml_node c) {
      const char* n = local_name(c.name());
      if (same(n, "RecordItemInfo")) {
        const char *subindex = nullptr, *info_default = nullptr, *info_modifies = nullptr, *info_excluded = nullptr;
        read_attrs(c, {AttrField{"subindex", &subindex}, AttrField{"defaultValue", &info_default},
                       AttrField{"modifiesOtherVariables", &info_modifies},
                       AttrField{"excludedFromDataStorage", &info_excluded}});
        TRecordItemInfo& r = v->RecordItemInfoList.emplace_back();
        r.Subindex = int_or(subindex, 0);
        r.DefaultValue = text_of(info_default);
        r.ModifiesOtherVariables = is_true(info_modifies);
        r.ExcludedFromDataStorage = is_true(info_excluded);
      } else if (!name_node && same(n, "Name")) {
        name_node = c;
      } else if (!description && same(n, "Description")) {
        description = c;
      } else if (!datatype && same(n, "Datatype")) {
        datatype = c;
      } else if (!datatype_ref && same(n, "DatatypeRef")) {
        datatype_ref = c;
      }
    });
    if (name_node) v->Name = required(name_node, "textId");
    if (description) v->Description = required(description, "textId");
    if (datatype) {
      Read_DataType(datatype, v->DataType.emplace());
    }
    if (datatype_ref) {
      Read_DataType(datatype_ref, v->DataType.emplace());
    }
    into.Var_List.push_back(std::move(v));
  } else if (name == "STDVARIABLEREF") {
    auto v = std::make_unique_for_overwrite<TVariable>();
    v->VarType = vtStdVarRef;
    const char *id = nullptr, *default_value = nullptr, *fixed = nullptr, *excluded = nullptr;
    read_attrs(x, {AttrField{"id", &id}, AttrField{"defaultValue", &default_value},
                   AttrField{"fixedLengthRestriction", &fixed}, AttrField{"excludedFromDataStorage", &excluded}});
    v->Id = text_of(id);
    v->DefaultValue = text_of(default_value);
    v->FixedLengthRestriction = int_or(fixed, 1);
    v->ExcludedFromDataStorage = is_true(excluded);
    into.StdVar_List.push_back(std::move(v));
  }
}

std::int32_t event_code(pugi::xml_node x) { return integer(x, "code", -1); }

void read_own_event(pugi::xml_node x, TEventCollection& into) {
  const std::int32_t code = event_code(x);
  if (code < 0) return;
  auto e = std::make_unique_for_overwrite<TEventData>();
  e->Code = code;
  guarded(x, "type", e->EventType);
  child_text_id_optional(x, "Name", e->Name);
  child_text_id_optional(x, "Description", e->Description);
  into.Event_List.push_back(std::move(e));
}

// The ids of the texts a decode keeps, letter case ignored as texts are looked up. A
// description may name a hundred ids among thousands of texts: most are told apart by
// their length alone.
class TextIds {
 public:
  explicit TextIds(std::vector<XmlText> ids) : ids_(std::move(ids)) {
    for (XmlText id : ids_) lengths_ |= id.size() < 64 ? std::uint64_t{1} << id.size() : 0;
  }
  bool holds(const char* text_id) const {
    const std::size_t n = std::strlen(text_id);
    if (n < 64 && !(lengths_ >> n & 1)) return false;
    return std::any_of(ids_.begin(), ids_.end(), [&](XmlText id) { return equals_ignore_case(id, {text_id, n}); });
  }

 private:
  std::vector<XmlText> ids_;
  std::uint64_t lengths_ = 0;
};

// The texts to keep; all of them when there is no such list.
using TextFilter = const TextIds*;

// Appends the texts of one language block. Every text is checked for its id and value,
// kept or not.
void read_texts(pugi::xml_node language, TExtTextCol& into, bool only_text_elements, TextFilter wanted = nullptr) {
  if (!wanted) {
    const std::size_t count = into.List_Ids.size() + children(language);
    into.List_Ids.reserve(count);
    into.PriLang_Values.reserve(count);
  }
  for_each_element(language, [&](pugi::xml_node t) {
    if (only_text_elements && !named(t, "Text")) return;
    const char *id = nullptr, *value = nullptr;
    read_attrs(t, {AttrField{"id", &id}, AttrField{"value", &value}});
    if (!id) required(t, "id");
    if (!value) required(t, "value");
    if (wanted && !wanted->holds(id)) return;
    into.List_Ids.push_back(id);
    into.PriLang_Values.push_back(value);
  });
}

void read_text_collection(pugi::xml_node collection, TExtTextCol& into, bool only_text_elements,
                          TextFilter wanted = nullptr) {
  const pugi::xml_node primary = child(collection, "PrimaryLanguage");
  if (!primary) return;
  into.Lang_Code_Primary = required(primary, "xml:lang");
  into.Erase_All();
  read_texts(primary, into, only_text_elements, wanted);
}

// A loaded file: parsed in place, so the document's texts point into `bytes`.
struct XmlSource {
  std::unique_ptr<char[]> bytes;
  pugi::xml_document doc;
  bool texts_in_bytes = false;  // UTF-8 input: every text lives in `bytes`

  // Once the model is read only the texts are needed: the node tree can go. The tree of
  // a very large description is several times its bytes: handed back at once.
  void release_tree() {
    if (!texts_in_bytes) return;
    doc.reset();
    if (parsed_size >= kLargeDescription) platform::hand_back_freed_memory();
  }
  static constexpr std::size_t kLargeDescription = 8 * 1024 * 1024;
  std::size_t parsed_size = 0;
};

// Elements a parse may leave out: the device's function (what the catalog and the images
// never read, most of a description) and, for the images alone, the texts too.
using LeftOut = std::span<const std::string_view>;
constexpr std::string_view kFunctionOnly[] = {"DeviceFunction"};
constexpr std::string_view kFunctionAndTexts[] = {"DeviceFunction", "ExternalTextCollection"};

// Where the `left_out` elements stand, each from its start tag to the end of its end tag,
// in file order, when they can be left out of a parse: each tag stands once, outside
// comments, character data and processing instructions, no start tag closes itself and
// no element holds another. Nothing when in doubt (a document type, a second tag, a tag
// written otherwise).
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> left_out_spans(std::string_view text,
                                                                               LeftOut left_out) {
  constexpr auto npos = std::string_view::npos;
  const auto ends_name = [&](std::size_t at) {
    return at < text.size() && (text[at] == '>' || text[at] == '/' || text[at] == ' ' || text[at] == '\t' ||
                                text[at] == '\r' || text[at] == '\n');
  };
  const auto skip_to = [&](std::size_t from, std::string_view mark) {
    const std::size_t at = text.find(mark, from);
    return at == npos ? npos : at + mark.size() - 1;
  };
  std::vector<std::pair<std::size_t, std::size_t>> spans(left_out.size(), {npos, npos});
  for (std::size_t p = text.find('<'); p != npos; p = text.find('<', p + 1)) {
    const std::string_view rest = text.substr(p);
    const char next = rest.size() > 1 ? rest[1] : '\0';
    if (next == '!' && rest.starts_with("<!--")) {
      p = skip_to(p + 4, "-->");
    } else if (next == '!' && rest.starts_with("<![CDATA[")) {
      p = skip_to(p + 9, "]]>");
    } else if (next == '!') {
      return std::nullopt;
    } else if (next == '?') {
      p = skip_to(p + 2, "?>");
    } else {
      // Most tags differ in their first letter: compared whole only when it is the same.
      const bool closing = next == '/';
      const std::size_t at = p + (closing ? 2 : 1);
      const std::string_view tag = text.substr(at);
      for (std::size_t k = 0; k < left_out.size(); ++k) {
        const std::string_view name = left_out[k];
        if (tag.empty() || tag[0] != name[0] || !tag.starts_with(name) || !ends_name(at + name.size())) continue;
        auto& [start, end] = spans[k];
        if (closing) {
          if (start == npos || end != npos) return std::nullopt;
          end = p;
        } else {
          if (start != npos) return std::nullopt;
          start = p;
          // Its own end, past quoted values (which may hold '>'): one that closes itself has no content to leave out.
          char quote = 0;
          std::size_t q = at + name.size();
          for (; q < text.size() && (quote || text[q] != '>'); ++q)
            if (text[q] == '"' || text[q] == '\'') quote = quote == text[q] ? 0 : (quote ? quote : text[q]);
          if (q >= text.size() || text[q - 1] == '/') return std::nullopt;
        }
      }
    }
    if (p == npos) return std::nullopt;
  }
  for (auto& [start, end] : spans) {
    if (start == npos || end == npos) return std::nullopt;
    const std::size_t close = text.find('>', end);
    if (close == npos) return std::nullopt;
    end = close + 1;
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t k = 1; k < spans.size(); ++k)
    if (spans[k].first < spans[k - 1].second) return std::nullopt;
  return spans;
}

// Parses the bytes in place, so the document's texts point into them. Given `refill`, the
// `left_out` elements are left out where left_out_spans allows; bytes that do not parse so
// are filled anew by `refill` and parsed whole, for the reason and place the full reader gives.
using Refill = std::function<bool(XmlSource&, std::size_t&)>;
LoadStatus parse_source(XmlSource& source, std::size_t size, const fs::path& file, const Refill& refill = nullptr,
                        LeftOut left_out = {}) {
  std::size_t parsed = size;
  const auto spans =
      refill && !left_out.empty() ? left_out_spans(std::string_view(source.bytes.get(), size), left_out) : std::nullopt;
  if (spans) {
    // What stays moves up over what is left out; the zero after the bytes moves with them.
    char* bytes = source.bytes.get();
    std::size_t kept = (*spans)[0].first;
    for (std::size_t k = 0; k < spans->size(); ++k) {
      const std::size_t from = (*spans)[k].second;
      const std::size_t to = k + 1 < spans->size() ? (*spans)[k + 1].first : size + 1;
      std::memmove(bytes + kept, bytes + from, to - from);
      kept += to - from;
    }
    parsed = kept - 1;
  }
  pugi::xml_parse_result r = source.doc.load_buffer_inplace(source.bytes.get(), parsed, pugi::parse_default);
  if (!r && spans) {
    if (!refill(source, size)) return LoadStatus::malformed_file(file, "the file cannot be read");
    r = source.doc.load_buffer_inplace(source.bytes.get(), size, pugi::parse_default);
  }
  if (!r) return LoadStatus::malformed_file(file, r.description(), r.offset);
  source.parsed_size = size;
  // Other encodings are converted into a buffer the document owns.
  source.texts_in_bytes = r.encoding == pugi::encoding_utf8;
  return LoadStatus::success(file);
}

// The loaded file; nothing, and why, when it is missing or cannot be read or parsed.
std::shared_ptr<XmlSource> load_document(const fs::path& file, LoadStatus& status, LeftOut left_out = {}) {
  auto source = std::make_shared<XmlSource>();
  std::size_t size = 0;
  status = read_whole_file(file, source->bytes, size);
  const auto reread = [&](XmlSource& again, std::size_t& again_size) {
    return static_cast<bool>(read_whole_file(file, again.bytes, again_size));
  };
  if (status) status = parse_source(*source, size, file, reread, left_out);
  return status ? source : nullptr;
}

// Standard definitions are read once per file version and shared by every description;
// nothing when there is no such file.
std::shared_ptr<const StandardDefinitions> load_standard_definitions(const fs::path& file) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, std::int64_t, std::uint64_t>, std::shared_ptr<const StandardDefinitions>>
      cache;
  // One look at the file per decode: a changed file is read anew.
  const auto stamp = platform::file_stamp(file);
  if (!stamp) return nullptr;
  const auto key = std::make_tuple(path_utf8(file), stamp->modified, stamp->size);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
  }
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return nullptr;

  LoadStatus loaded;
  const auto source = load_document(file, loaded);
  if (!source) throw DecodeError{loaded.reason, file, loaded.offset};
  const pugi::xml_node root = first_element(source->doc);
  if (!root || !named(root, "IODDStandardDefinitions"))
    throw DecodeError{"the root element IODDStandardDefinitions is missing", file};

  auto sd = std::make_shared<StandardDefinitions>();
  sd->Xml2 = source;
  try {
    if (const pugi::xml_node texts = child(root, "ExternalTextCollection"))
      read_text_collection(texts, sd->ExtTextCol, true);
    sd->DataTypeCollection.clear();
    if (const pugi::xml_node types = child(root, "DatatypeCollection"))
      read_datatype_collection(types, sd->DataTypeCollection);
    if (const pugi::xml_node vars = child(root, "VariableCollection"))
      for_each_element(vars, [&](pugi::xml_node x) { Read_Variable(x, sd->VariableCollection); });
    if (const pugi::xml_node events = child(root, "EventCollection"))
      for_each_element(events, [&](pugi::xml_node x) {
        if (upper_name(x) == "EVENT") read_own_event(x, sd->EventCollection);
      });
  } catch (const DecodeError& e) {
    throw DecodeError{e.reason, file};
  }
  // Build the lookups now: shared objects are never changed later.
  sd->ExtTextCol.build_index();
  sd->DataTypeCollection.GetDTIndex({});
  source->release_tree();

  std::lock_guard<std::mutex> lock(mutex);
  return cache.emplace(key, std::move(sd)).first->second;
}

}  // namespace

// Fills a TIODD; the section readers carry the names the rest of the system knows them by.
class IoddReader {
 public:
  explicit IoddReader(TIODD& iodd) : m_(iodd) {}

  // The description keeps the file its texts point into.
  static void keep_source(TIODD& iodd, std::shared_ptr<const void> source) { iodd.Xml1 = std::move(source); }

  void decode(pugi::xml_node root, bool simple) {
    // The revision (header and document version) is cheap and the catalog shows it; the
    // simple decode takes it as found, without refusing a file over it.
    Read_DocumentInfo(root, simple);
    Read_ProfileHeader(root);
    if (!simple) Read_StandardDef();
    Read_ProfileBody(root, simple);
    if (simple) {
      const TextIds wanted(identity_texts());
      Read_ExternalTextCollection(root, &wanted);
    } else {
      Read_ExternalTextCollection(root, nullptr);
    }
    if (!simple) Read_CommNetworkProfile(root);
  }

  // What the images take of a device: its physical layer.
  void decode_physical_layer(pugi::xml_node root) {
    Read_ProfileHeader(root);
    Read_CommNetworkProfile(root);
  }

 private:
  void Read_DocumentInfo(pugi::xml_node root, bool simple) {
    const pugi::xml_node info = child(root, "DocumentInfo");
    if (!info) return;
    if (simple) {
      guarded(info, "version", m_.DocumentInfo.Version);
      return;
    }
    m_.DocumentInfo.Version = required(info, "version");
    m_.DocumentInfo.ReleaseDate = required(info, "releaseDate");
    m_.DocumentInfo.Copyright = required(info, "copyright");
  }

  void Read_ProfileHeader(pugi::xml_node root) {
    const pugi::xml_node h = child(root, "ProfileHeader");
    if (!h) return;
    TProfileHeader& p = m_.ProfileHeader;
    auto text = [](pugi::xml_node parent, const char* name, XmlText& field) {
      if (const pugi::xml_node c = child(parent, name)) field = c.child_value();
    };
    text(h, "ProfileIdentification", p.ProfileIdentification);
    if (const pugi::xml_node rev = child(h, "ProfileRevision"))
      p.ProfileRevision = same(rev.child_value(), "1.1") ? prPR11 : prPR10;
    text(h, "ProfileName", p.ProfileName);
    text(h, "ProfileSource", p.ProfileSource);
    text(h, "ProfileClassID", p.ProfileClassID);
    if (const pugi::xml_node iso = child(h, "ISO15745Reference")) {
      text(iso, "ISO15745Part", p.ISO15745Part);
      text(iso, "ISO15745Edition", p.ISO15745Edition);
      text(iso, "ProfileTechnology", p.ProfileTechnology);
    }
  }

  void Read_StandardDef() {
    const char* name = m_.ProfileHeader.ProfileRevision == prPR11 ? "IODD-StandardDefinitions1.1.xml"
                                                                  : "IODD-StandardDefinitions1.0.1.xml";
    // Without the file the description keeps its empty standard collections.
    if (auto sd = load_standard_definitions(m_.StandardDef_Path / name)) m_.sd_ = std::move(sd);
  }

  void Read_ProfileBody(pugi::xml_node root, bool simple) {
    const pugi::xml_node body = child(root, "ProfileBody");
    if (!body) return;
    if (const pugi::xml_node identity = child(body, "DeviceIdentity")) Read_ProfileBody_DeviceIdentity(identity);
    if (simple) return;
    const pugi::xml_node function = child(body, "DeviceFunction");
    if (!function) return;
    TDeviceFunction& f = m_.ProfileBody.DeviceFunction;
    Read_ProfileBody_DeviceFunction_Features(function);
    if (const pugi::xml_node types = child(function, "DatatypeCollection"))
      read_datatype_collection(types, f.DataTypeCollection);
    if (const pugi::xml_node vars = child(function, "VariableCollection")) {
      f.VariableCollection.Var_List.reserve(children(vars));
      for_each_element(vars, [&](pugi::xml_node x) { Read_Variable(x, f.VariableCollection); });
    }
    if (const pugi::xml_node pds = child(function, "ProcessDataCollection"))
      for_each_element(pds, [&](pugi::xml_node x) { Read_ProcessData(x); });
    if (const pugi::xml_node events = child(function, "EventCollection"))
      for_each_element(events, [&](pugi::xml_node x) { Read_Event(x); });
    if (const pugi::xml_node ui = child(function, "UserInterface"))
      if (const pugi::xml_node menus = child(ui, "MenuCollection")) {
        f.UserInterface.MenuCollection.Menu_List.reserve(children(menus));
        for_each_element(menus, [&](pugi::xml_node x) { Read_Menu(x); });
      }
  }

  void Read_ProfileBody_DeviceIdentity(pugi::xml_node x) {
    TDeviceIdentity& d = m_.ProfileBody.DeviceIdentity;
    guarded(x, "vendorId", d.VendorId);
    guarded(x, "vendorName", d.VendorName);
    guarded(x, "deviceId", d.DeviceId);
    child_text_id(x, "VendorText", d.VendorText);
    child_text_id(x, "VendorUrl", d.VendorUrl);
    if (const pugi::xml_node logo = child(x, "VendorLogo")) d.VendorLogo = required(logo, "name");
    child_text_id(x, "DeviceName", d.DeviceName);
    child_text_id(x, "DeviceFamily", d.DeviceFamily);
    if (const pugi::xml_node variants = child(x, "DeviceVariantCollection"))
      for_each_element(variants, [&](pugi::xml_node v) {
        if (!named(v, "DeviceVariant")) return;
        auto dv = std::make_unique_for_overwrite<TDeviceVariant>();
        guarded(v, "productId", dv->ProductId);
        guarded(v, "deviceSymbol", dv->DeviceSymbol);
        guarded(v, "deviceIcon", dv->DeviceIcon);
        child_text_id(v, "Name", dv->Name);
        child_text_id(v, "Description", dv->Description);
        // IODD 1.0.1 names a variant with ProductName and ProductText.
        if (dv->Name.empty()) child_text_id_optional(v, "ProductName", dv->Name);
        if (dv->Description.empty()) child_text_id_optional(v, "ProductText", dv->Description);
        d.DeviceVariant_List.push_back(std::move(dv));
      });
    // … and has no DeviceName: the first variant's name is the device's.
    if (d.DeviceName.empty() && !d.DeviceVariant_List.empty()) d.DeviceName = d.DeviceVariant_List.front()->Name;
  }

  void Read_ProfileBody_DeviceFunction_Features(pugi::xml_node function) {
    const pugi::xml_node x = child(function, "Features");
    if (!x) return;
    TFeatures& f = m_.ProfileBody.DeviceFunction.Features;
    f.BlockParameter = boolean(x, "blockParameter");
    f.DataStorage = boolean(x, "dataStorage");
    if (const pugi::xml_node locks = child(x, "SupportedAccessLocks")) {
      f.SAL_LocalUserInterface = boolean(locks, "localUserInterface");
      f.SAL_DataStorage = boolean(locks, "dataStorage");
      f.SAL_Parameter = boolean(locks, "parameter");
      f.SAL_LocalParameterization = boolean(locks, "localParameterization");
    }
  }

  static std::unique_ptr<TProcessDataInOut> read_in_out(pugi::xml_node x) {
    auto io = std::make_unique_for_overwrite<TProcessDataInOut>();
    guarded(x, "id", io->Id);
    if (attribute(x, "bitLength")) io->BitLength = integer(x, "bitLength", 0);
    child_text_id_optional(x, "Name", io->Name);
    if (const pugi::xml_node dt = child(x, "Datatype")) Read_DataType(dt, *io->DataType);
    if (const pugi::xml_node ref = child(x, "DatatypeRef")) Read_DataType(ref, *io->DataType);
    return io;
  }

  void Read_ProcessData(pugi::xml_node x) {
    auto pd = std::make_unique_for_overwrite<TProcessData>();
    pd->Id = text_or(x, "id");
    if (const pugi::xml_node c = child(x, "Condition")) {
      pd->Condition = std::make_unique_for_overwrite<TCondition>();
      guarded(c, "variableId", pd->Condition->VariableId);
      pd->Condition->SubIndex = integer(c, "subindex", 0);
      pd->Condition->Value = integer(c, "value", 0);
    }
    if (const pugi::xml_node in = child(x, "ProcessDataIn")) pd->ProcessDataIn = read_in_out(in);
    if (const pugi::xml_node out = child(x, "ProcessDataOut")) pd->ProcessDataOut = read_in_out(out);
    m_.ProfileBody.DeviceFunction.ProcessDataCollection.ProcessData_List.push_back(std::move(pd));
  }

  void Read_Event(pugi::xml_node x) {
    TEventCollection& events = m_.ProfileBody.DeviceFunction.EventCollection;
    const UpperKey name = upper_name(x);
    if (name == "EVENT") {
      read_own_event(x, events);
    } else if (name == "STDEVENTREF") {
      if (const TEventData* std_event = m_.Get_Event_SD(event_code(x))) events.StdEventRef_List.push_back(std_event);
    }
  }

  template <typename Ref>
  static void read_ref_attributes(pugi::xml_node c, Ref& r, XmlText* subindex) {
    const char *variable = nullptr, *gradient = nullptr, *offset = nullptr, *unit = nullptr, *access = nullptr,
               *format = nullptr, *sub = nullptr;
    read_attrs(c, {AttrField{"variableId", &variable}, AttrField{"gradient", &gradient}, AttrField{"offset", &offset},
                   AttrField{"unitCode", &unit}, AttrField{"accessRightRestriction", &access},
                   AttrField{"displayFormat", &format}, AttrField{"subindex", &sub}});
    r.VariableId = text_of(variable);
    r.Gradient = text_of(gradient);
    r.Offset = text_of(offset);
    r.UnitCode = text_of(unit);
    r.AccessRightRestriction = text_of(access);
    r.DisplayFormat = text_of(format);
    if (subindex) *subindex = text_of(sub);
  }

  void Read_Menu(pugi::xml_node x) {
    auto menu = std::make_unique_for_overwrite<TMenu>();
    menu->Id = text_or(x, "id");
    menu->MenuVariableRef_List.reserve(children(x));
    for_each_element(x, [&](pugi::xml_node c) {
      if (named(c, "Name")) {
        guarded(c, "textId", menu->Name);
      } else if (named(c, "VariableRef")) {
        TMenuVariableRef& r =
            std::get<TMenuVariableRef>(menu->MenuVariableRef_List.emplace_back(std::in_place_type<TMenuVariableRef>));
        read_ref_attributes(c, r, nullptr);
      } else if (named(c, "RecordItemRef")) {
        TMenuRecordItemRef& r = std::get<TMenuRecordItemRef>(
            menu->MenuVariableRef_List.emplace_back(std::in_place_type<TMenuRecordItemRef>));
        read_ref_attributes(c, r, &r.SubIndex);
      }
    });
    m_.ProfileBody.DeviceFunction.UserInterface.MenuCollection.Menu_List.push_back(std::move(menu));
  }

  // The text ids the identity names (the vendor name is looked up like one): all the
  // simple decode keeps of a text collection that may hold thousands.
  std::vector<XmlText> identity_texts() const {
    const TDeviceIdentity& d = m_.ProfileBody.DeviceIdentity;
    std::vector<XmlText> ids{d.VendorName, d.VendorText, d.VendorUrl, d.DeviceName, d.DeviceFamily};
    for (const auto& v : d.DeviceVariant_List) {
      ids.push_back(v->Name);
      ids.push_back(v->Description);
    }
    std::erase_if(ids, [](XmlText id) { return id.empty(); });
    return ids;
  }

  void Read_ExternalTextCollection(pugi::xml_node root, TextFilter wanted) {
    const pugi::xml_node texts = child(root, "ExternalTextCollection");
    if (texts) read_text_collection(texts, m_.ExtTextCol, false, wanted);
    Read_ShownLanguage(texts, wanted);
  }

  // The texts of the user's language, read only for that language: a Language block of
  // the description, then its language file. A language file that cannot be read
  // leaves the primary texts shown.
  void Read_ShownLanguage(pugi::xml_node texts, TextFilter wanted) {
    TExtTextCol& col = m_.ExtTextCol;
    col.Shown.reset();
    col.Shown_Source.reset();
    const std::string& code = m_.Shown_Language;
    if (code.empty() || same_language(col.Lang_Code_Primary, code)) return;
    auto shown = std::make_unique<TExtTextCol>();
    // A text without its id or value ends the block; what was read before it stays (the
    // primary texts decide whether the description is read at all).
    const auto take = [&](pugi::xml_node parent) {
      try {
        for_each_element(parent, [&](pugi::xml_node l) {
          if (named(l, "Language") && same_language(attribute(l, "xml:lang").value(), code))
            read_texts(l, *shown, false, wanted);
        });
      } catch (const DecodeError&) {
      }
    };
    if (texts) take(texts);
    if (const auto file = language_file_for(m_.file_, m_.Language_Folder, code)) {
      LoadStatus loaded;
      if (const auto source = load_document(*file, loaded)) {
        // The standard's ExternalTextDocument, or an IODevice holding only its texts.
        const pugi::xml_node r = first_element(source->doc);
        if (r && named(r, "ExternalTextDocument")) take(r);
        if (r && named(r, "IODevice"))
          if (const pugi::xml_node c = child(r, "ExternalTextCollection")) take(c);
        source->release_tree();
        col.Shown_Source = source;
      }
    }
    // An empty translation is a gap: the next source, or the primary text, fills it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < shown->List_Ids.size(); ++i)
      if (!shown->PriLang_Values[i].empty()) {
        shown->List_Ids[kept] = shown->List_Ids[i];
        shown->PriLang_Values[kept++] = shown->PriLang_Values[i];
      }
    shown->List_Ids.resize(kept);
    shown->PriLang_Values.resize(kept);
    if (!shown->List_Ids.empty()) col.Shown = std::move(shown);
  }

  void Read_CommNetworkProfile(pugi::xml_node root) {
    pugi::xml_node n = root;
    for (const char* step : {"CommNetworkProfile", "TransportLayers", "PhysicalLayer"}) {
      n = child(n, step);
      if (!n) throw DecodeError{std::string("the required element ") + step + " is missing", {}};
    }
    TPhysicalLayer& p = m_.PhysicalLayer;
    guarded(n, "bitrate", p.BitRate);
    guarded(n, "baudrate", p.BitRate);
    guarded(n, "minCycleTime", p.MinCycleTime);
    if (const pugi::xml_attribute sio = attribute(n, "sioSupported")) {
      std::string v = trim(sio.value());
      for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      p.SIOSupported = v == "true";
    }
    guarded(n, "mSequenceCapability", p.MSequenceCapability);
  }

  TIODD& m_;
};

namespace {

enum class DecodeDepth { Full, Simple, PhysicalLayer };

// Decodes a parsed description into `iodd`; the model keeps the source its texts point into.
LoadStatus decode_source(TIODD& iodd, const fs::path& file, const std::shared_ptr<XmlSource>& source,
                         DecodeDepth depth) {
  IoddReader::keep_source(iodd, source);
  LoadStatus result = LoadStatus::success(file);
  const pugi::xml_node root = first_element(source->doc);
  if (!root || !named(root, "IODevice")) {
    result = LoadStatus::malformed_file(file, "the root element IODevice is missing");
  } else {
    try {
      if (depth == DecodeDepth::PhysicalLayer)
        IoddReader(iodd).decode_physical_layer(root);
      else
        IoddReader(iodd).decode(root, depth == DecodeDepth::Simple);
    } catch (const DecodeError& e) {
      result = LoadStatus::malformed_file(e.file.empty() ? file : e.file, e.reason, e.offset);
    }
  }
  source->release_tree();
  return result;
}

}  // namespace

namespace {

// Only the full decode reads the device's function, and only the images do without the texts.
LeftOut left_out_at(DecodeDepth depth) {
  switch (depth) {
    case DecodeDepth::Full:
      return {};
    case DecodeDepth::Simple:
      return kFunctionOnly;
    case DecodeDepth::PhysicalLayer:
      return kFunctionAndTexts;
  }
  return {};
}

LoadStatus decode_file(TIODD& iodd, const fs::path& file, fs::path& kept_name, DecodeDepth depth) {
  LoadStatus loaded;
  const auto source = load_document(file, loaded, left_out_at(depth));
  if (loaded.is_missing()) return loaded;  // the object stays as it was
  kept_name = file;
  if (!source) return loaded;
  return decode_source(iodd, file, source, depth);
}

}  // namespace

LoadStatus TIODD::Decode_IODD(const fs::path& IODD_FileName, bool Simple_Decode) {
  return decode_file(*this, IODD_FileName, file_, Simple_Decode ? DecodeDepth::Simple : DecodeDepth::Full);
}

LoadStatus TIODD::decode_physical_layer(const fs::path& file) {
  return decode_file(*this, file, file_, DecodeDepth::PhysicalLayer);
}

LoadStatus TIODD::Decode_IODD_Buffer(std::string_view bytes, const fs::path& name, bool Simple_Decode, Parse parse,
                                     std::vector<std::string>* pictures) {
  auto source = std::make_shared<XmlSource>();
  const auto fill = [&](XmlSource& into, std::size_t& size) {
    into.bytes = std::make_unique_for_overwrite<char[]>(bytes.size() + 1);
    std::memcpy(into.bytes.get(), bytes.data(), bytes.size());
    into.bytes[bytes.size()] = '\0';
    size = bytes.size();
    return true;
  };
  std::size_t size = 0;
  fill(*source, size);
  file_ = name;
  const bool whole = pictures || !Simple_Decode || parse == Parse::Whole;
  if (LoadStatus parsed = parse_source(*source, size, name, Refill(fill), whole ? LeftOut{} : LeftOut(kFunctionOnly));
      !parsed)
    return parsed;
  if (pictures) *pictures = referenced_pictures(source->doc);
  return decode_source(*this, file_, source, Simple_Decode ? DecodeDepth::Simple : DecodeDepth::Full);
}

}  // namespace cf
