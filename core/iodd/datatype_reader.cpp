// The data types of a description and of the standard definitions: simple types with
// their value ranges, arrays and records.
#include "core/iodd/datatype_reader.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include "core/iodd/xml_reading.h"

namespace cf::iodd_xml {

namespace {

// Looks the name up by position: upper holds the upper-cased name of kSimpleTypes[k] at index k,
// so both must keep the same order. The keys are built once, on the first call. When nothing
// matches, kind is left untouched, so a caller must test the result before reading it.
bool simple_kind(const UpperKey& name, SimpleTypeKind& kind) {
  static const auto upper = [] {
    std::vector<UpperKey> keys;
    for (const SimpleTypeInfo& t : kSimpleTypes) keys.emplace_back(t.name);
    return keys;
  }();
  for (std::size_t k = 0; k < upper.size(); ++k)
    if (kSimpleTypes[k].kind != SimpleTypeKind::None && name.view() == upper[k].view()) {
      kind = kSimpleTypes[k].kind;
      return true;
    }
  return false;
}

// Multiplies in 64 bits and clamps, because the product may not fit the result: 300,000,000 octets
// would be 2,400,000,000 bits and come back as INT32_MAX, while 4 octets give 32.
std::int32_t octets_to_bits(std::int32_t octets) {
  const std::int64_t bits = std::int64_t{octets} * 8;
  return bits > INT32_MAX ? INT32_MAX : bits < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(bits);
}

// A length a type can have, as the IODD schema gives it: any other would reach the image
// as another length than the one the data map shows.
std::int32_t length_in(const char* text, std::int64_t low, std::int64_t high, const char* attribute,
                       std::string_view type, std::string_view id) {
  // An absent, unparsable or out-of-range length ends in the same exception; only the wording
  // differs. A RecordT "R1" with bitLength "2000" against 1..1856 gives: the RecordT "R1" has
  // bitLength "2000"; the type takes 1..1856.
  const auto v = text ? parse_int64(text) : std::nullopt;
  if (v && *v >= low && *v <= high) return static_cast<std::int32_t>(*v);
  std::string what = "the " + std::string(type);
  if (!id.empty()) what += " \"" + std::string(id) + "\"";
  what += text ? " has " + std::string(attribute) + " \"" + text + "\"" : " has no " + std::string(attribute);
  throw DecodeError{what + "; the type takes " + std::to_string(low) + ".." + std::to_string(high), {}};
}

// Appends at most one entry for a SingleValue or ValueRange element and passes over other
// children. ActualSimpleDataType must be set beforehand, since its rule picks which variant
// alternative is stored.
void read_single_values(pugi::xml_node value_element, IoddSimpleType& app_SDT) {
  const UpperKey name = upper_name(value_element);
  const bool single = name == "SINGLEVALUE";
  if (!single && name != "VALUERANGE") return;
  XmlText item_name;
  child_text_id_optional(value_element, "Name", item_name);
  switch (simple_type(app_SDT.ActualSimpleDataType).rule) {
    case ValueRule::Boolean:
      // A boolean has no range to speak of: a ValueRange under it adds nothing.
      if (single) {
        auto& v = std::get<BooleanValue>(app_SDT.SingleValueRange.emplace_back(std::in_place_type<BooleanValue>));
        v.Value = boolean(value_element, "value");
        v.Name = item_name;
      }
      break;
    case ValueRule::Unsigned:
    case ValueRule::Signed: {
      auto& v =
          std::get<IntegerValueRange>(app_SDT.SingleValueRange.emplace_back(std::in_place_type<IntegerValueRange>));
      // ValueType tells a reader which fields were filled: true means Value, false means
      // LowerValue and UpperValue. The float case below follows the same rule.
      v.ValueType = single;
      if (single) {
        v.Value = integer(value_element, "value", 0);
      } else {
        v.LowerValue = integer64(value_element, "lowerValue");
        v.UpperValue = integer64(value_element, "upperValue");
      }
      v.Name = item_name;
      break;
    }
    case ValueRule::Float: {
      auto& v = std::get<FloatValueRange>(app_SDT.SingleValueRange.emplace_back(std::in_place_type<FloatValueRange>));
      v.ValueType = single;
      if (single) {
        v.Value = float32(value_element, "value");
      } else {
        v.LowerValue = float32(value_element, "lowerValue");
        v.UpperValue = float32(value_element, "upperValue");
      }
      v.Name = item_name;
      break;
    }
    default:
      break;
  }
}

// Fills app_SDT from the element's attributes and then its value children. The kind is settled
// first, because the lengths, the encoding and the value list all depend on it.
void decode_simple_type(pugi::xml_node main_xml, const UpperKey& DataType, IoddSimpleType& app_SDT) {
  const char *id = nullptr, *bit_length = nullptr, *fixed_length = nullptr, *encoding = nullptr;
  read_attrs(main_xml, {AttrField{"id", &id}, AttrField{"bitLength", &bit_length},
                        AttrField{"fixedLength", &fixed_length}, AttrField{"encoding", &encoding}});
  app_SDT.Id = text_of(id);
  simple_kind(DataType, app_SDT.ActualSimpleDataType);
  const SimpleTypeInfo& info = simple_type(app_SDT.ActualSimpleDataType);
  if (info.length == TypeLength::BitLength)
    app_SDT.BitLength = length_in(bit_length, 2, 64, "bitLength", info.name, text_of(id));
  // The attribute counts octets but the model keeps bits, so a fixedLength of 32 is stored as 256.
  if (info.length == TypeLength::FixedLength) app_SDT.FixedLength = octets_to_bits(int_or(fixed_length, 0));
  if (app_SDT.ActualSimpleDataType == SimpleTypeKind::String) app_SDT.Encodig = text_of(encoding);
  app_SDT.SingleValueRange.clear();
  // Types whose rule is Any keep an empty value list, whatever children they have.
  if (info.rule != ValueRule::Any && main_xml.first_child()) {
    app_SDT.SingleValueRange.reserve(children(main_xml));
    for_each_element(main_xml, [&](pugi::xml_node c) { read_single_values(c, app_SDT); });
  }
}

// A simple type from a SimpleDatatype element; none when its type is not simple.
bool read_simple_element(pugi::xml_node simple, std::optional<IoddSimpleType>& into) {
  // The kind found here only decides whether the type is simple; decode_simple_type looks it up
  // again for itself. On false, into is not touched, so the caller's optional stays as it was.
  const UpperKey type = xsi_type(simple);
  SimpleTypeKind kind;
  if (!simple_kind(type, kind)) return false;
  decode_simple_type(simple, type, into.emplace());
  return true;
}

// A record's subindex is one byte: more items cannot be addressed, and a hostile
// count would only exhaust memory further on.
constexpr std::size_t kMaxRecordItems = 255;

// Goes over the children twice: the first pass only counts, so that a record with too many items
// is refused before any memory is reserved or any item decoded.
void read_record_items(pugi::xml_node record, IoddComplexType& c) {
  c.RecordItems.clear();
  std::size_t items = 0;
  for_each_element(record, [&](pugi::xml_node x) { items += named(x, "RecordItem") ? 1 : 0; });
  if (items > kMaxRecordItems)
    throw DecodeError{"a record type has " + std::to_string(items) + " items, more than the 255 a subindex can address",
                      {}};
  c.RecordItems.reserve(items);
  // An element holding neither a SimpleDatatype nor a DatatypeRef yields no item, so the finished
  // list can be shorter than the count.
  for_each_element(record, [&](pugi::xml_node x) {
    IoddRecordItem item;
    const char *subindex = nullptr, *bit_offset = nullptr;
    read_attrs(x, {AttrField{"subindex", &subindex}, AttrField{"bitOffset", &bit_offset}});
    item.SubIndex = int_or(subindex, 1);
    item.BitOffset = int_or(bit_offset, 0);
    pugi::xml_node simple, ref, name, description;
    // One walk finds the four parts in whatever order they stand; the first of each name wins and
    // later ones are ignored.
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
    // An item without a usable type is dropped rather than stored half filled: one whose simple
    // type is unknown, or whose reference has no datatypeId. An inline type takes precedence, so a
    // reference beside it is not looked at.
    bool keep = false;
    if (simple) {
      keep = read_simple_element(simple, item.SimpleTD);
    } else if (ref) {
      // Only the id is recorded here; SimpleTD is created as a carrier for it, with
      // is_simple_reference telling it from a decoded type.
      item.SimpleTD.emplace().is_simple_reference = true;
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

}  // namespace

// True when type_element defines a type (now in data_type); a reference still fills data_type.
bool read_data_type(pugi::xml_node type_element, IoddDataType& data_type) {
  // Three outcomes: a reference fills its id and returns false, an element of another name returns
  // false with data_type unchanged, and a Datatype is decoded and returns true. A false result
  // alone therefore does not mean that nothing was written.
  const UpperKey element = upper_name(type_element);
  if (element == "DATATYPEREF") {
    data_type.is_reference = true;
    data_type.referred_type_id = required(type_element, "datatypeId");
    return false;
  }
  if (element != "DATATYPE") return false;
  data_type.is_reference = false;
  data_type.referred_type_id = {};
  const UpperKey type = xsi_type(type_element);
  SimpleTypeKind kind;
  if (simple_kind(type, kind)) {
    data_type.is_simple = true;
    // The other alternative is reset in both branches, so a data_type that is used again never
    // holds a simple and a complex type together.
    data_type.ComplexDataType.reset();
    decode_simple_type(type_element, type, data_type.SimpleDataType.emplace());
    return true;
  }
  data_type.is_simple = false;
  data_type.SimpleDataType.reset();
  data_type.ComplexDataType = std::make_unique_for_overwrite<IoddComplexType>();
  IoddComplexType& c = *data_type.ComplexDataType;
  // The id is read before the lengths, as the error for a bad record length quotes it.
  c.Id = text_or(type_element, "id");
  // Presence is kept apart from the value, so that a missing attribute can be told from one that
  // says false.
  if (const pugi::xml_attribute sub = attribute(type_element, "subindexAccessSupported")) {
    c.SubIndexAccessSupPresent = true;
    c.SubIndexAccessSup = same(sub.value(), "true");
  }
  if (type == "ARRAYT") {
    c.ActualComplexDataType = ComplexTypeKind::Array;
    c.Count = integer(type_element, "count", 0);
    if (type_element.first_child()) {
      c.ArrayElement.clear();
      // ArrayElement receives at most one entry, the type shared by the array's Count elements; it
      // stays empty when the inline type is not a simple one.
      if (const pugi::xml_node simple = child(type_element, "SimpleDatatype"))
        if (std::optional<IoddSimpleType> array_element; read_simple_element(simple, array_element))
          c.ArrayElement.push_back(std::make_unique<IoddSimpleType>(std::move(*array_element)));
    }
  } else if (type == "RECORDT") {
    c.ActualComplexDataType = ComplexTypeKind::Record;
    const pugi::xml_attribute bits = attribute(type_element, "bitLength");
    // A record must state its length: a missing attribute is passed on as null and throws. The
    // upper bound of 1856 bits is 232 octets.
    c.BitLength = length_in(bits ? bits.value() : nullptr, 1, 1856, "bitLength", "RecordT", c.Id);
    if (type_element.first_child()) read_record_items(type_element, c);
  }
  return true;
}

// Types already in the list stay, and new ones follow in document order. Elements for which
// read_data_type returns false, references among them, are discarded. If one type throws, those
// read before it remain appended.
void read_datatype_collection(pugi::xml_node collection, IoddDataTypes& into) {
  into.ListDataType.reserve(into.ListDataType.size() + children(collection));
  for_each_element(collection, [&](pugi::xml_node x) {
    auto t = std::make_unique_for_overwrite<IoddDataType>();
    if (read_data_type(x, *t)) into.ListDataType.push_back(std::move(t));
  });
}

}  // namespace cf::iodd_xml
