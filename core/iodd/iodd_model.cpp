/*
 * Answers questions about a decoded description: it follows type references, gives the texts shown
 * for types, lengths and rights, and finds variables, events and texts. Nothing is parsed here;
 * the collections must have been filled before. Methods that may meet a reference take the Iodd,
 * and VarRef chooses through Iodd::scope whether the standard definitions or the device's own
 * types are searched. A failed lookup is told by the return value, not by an exception. The type
 * and text collections build their index inside const methods, so one shared between threads needs
 * its index built first.
 */
#include "core/iodd/iodd_model.h"

#include "core/base/text_util.h"
#include "core/iodd/device_language.h"

namespace cf {

const char* simple_type_name(SimpleTypeKind t) { return simple_type(t).name; }

const char* complex_type_name(ComplexTypeKind t) {
  // The enumerator is the array index, so the names must keep the order of ComplexTypeKind: Record
  // is 2 and gives "RecordT".
  static constexpr const char* names[] = {"None", "ArrayT", "RecordT"};
  return names[static_cast<int>(t)];
}

const char* access_rights_text(AccessRight a) {
  static constexpr const char* names[] = {"Read Only", "Read Write", "Write Only"};
  return names[static_cast<int>(a)];
}

// Uses the type's own fields and follows no reference. An IntegerT with BitLength 16 gives "16", a
// Float32T gives "32" whatever BitLength holds, and TimeT gives an empty text.
std::string simple_length(const IoddSimpleType& t) {
  switch (simple_type(t.ActualSimpleDataType).length) {
    case TypeLength::OneBit:
      return "1";
    case TypeLength::BitLength:
      return std::to_string(t.BitLength);
    case TypeLength::Bits32:
      return "32";
    case TypeLength::FixedLength:
      return std::to_string(t.FixedLength);
    case TypeLength::Bits64:
      return "64";
    case TypeLength::None:
      break;
  }
  return {};
}

// Follows one reference only. The result is null when the id is unknown or names a complex type,
// so callers must test it.
const IoddSimpleType* IoddSimpleType::resolved(const Iodd& iodd, bool VarRef) const {
  if (!is_simple_reference) return this;
  const IoddDataType* found = iodd.scope(VarRef).find(DataTypeId);
  if (!found || !found->is_simple || !found->SimpleDataType) return nullptr;
  return &*found->SimpleDataType;
}

std::string IoddSimpleType::simple_type_text(const Iodd& iodd, bool VarRef) const {
  const IoddSimpleType* t = resolved(iodd, VarRef);
  return t ? simple_type_name(t->ActualSimpleDataType) : std::string();
}

std::string IoddSimpleType::bit_length_text(const Iodd& iodd, bool VarRef) const {
  const IoddSimpleType* t = resolved(iodd, VarRef);
  return t ? simple_length(*t) : std::string();
}

XmlText IoddDataType::id() const {
  if (is_simple) return SimpleDataType ? SimpleDataType->Id : XmlText();
  return ComplexDataType ? ComplexDataType->Id : XmlText();
}

int IoddDataTypes::type_index(XmlText id) const {
  // More indexed entries than the list holds means the list shrank. A list emptied and refilled to
  // the same size would not be noticed, hence clear().
  if (indexed_ > ListDataType.size()) {
    index_.clear();
    indexed_ = 0;
  }
  // emplace keeps an id that is already there, so the first of several equal ids wins. An entry
  // needs its id before the first lookup, as it is not indexed again.
  for (; indexed_ < ListDataType.size(); ++indexed_)
    index_.emplace(ListDataType[indexed_]->id(), static_cast<int>(indexed_));
  const auto it = index_.find(id);
  return it == index_.end() ? -1 : it->second;
}

void IoddDataTypes::clear() {
  ListDataType.clear();
  index_.clear();
  indexed_ = 0;
}

const IoddDataType* IoddDataTypes::find(XmlText id) const {
  const int i = type_index(id);
  return i < 0 ? nullptr : ListDataType[static_cast<std::size_t>(i)].get();
}

const IoddDataType* IoddVariable::resolved_type(const Iodd& iodd, bool VarRef) const {
  if (!DataType) return nullptr;
  if (DataType->is_reference) return iodd.scope(VarRef).find(DataType->referred_type_id);
  return &*DataType;
}

namespace {

std::string type_name(const IoddDataType* t, const Iodd& iodd, bool VarRef) {
  if (!t) return {};
  if (t->is_simple) return t->SimpleDataType ? t->SimpleDataType->simple_type_text(iodd, VarRef) : "";
  return t->ComplexDataType ? t->ComplexDataType->complex_type_text() : "";
}

}  // namespace

std::string IoddVariable::data_type_name(const Iodd& iodd, bool VarRef) const {
  return type_name(resolved_type(iodd, VarRef), iodd, VarRef);
}

std::string IoddVariable::bit_length_text(const Iodd& iodd, bool VarRef) const {
  const IoddDataType* t = resolved_type(iodd, VarRef);
  if (!t) return {};
  // After resolution, a simple type gives its own length and a record its BitLength, such as "24";
  // an array gives an empty text.
  if (t->is_simple) return t->SimpleDataType ? simple_length(*t->SimpleDataType) : "";
  if (t->ComplexDataType && t->ComplexDataType->ActualComplexDataType == ComplexTypeKind::Record)
    return std::to_string(t->ComplexDataType->BitLength);
  return {};
}

std::string IoddVariable::subindex_access_text(const Iodd& iodd, bool VarRef) const {
  const IoddDataType* t = resolved_type(iodd, VarRef);
  if (!t || t->is_simple || !t->ComplexDataType) return "False";
  const IoddComplexType& c = *t->ComplexDataType;
  // Both flags must be set for "True". An unresolvable type also reads "False", so the text does
  // not tell the two cases apart.
  return c.SubIndexAccessSupPresent && c.SubIndexAccessSup ? "True" : "False";
}

const IoddVariable* IoddVariable::referenced_standard_variable(const Iodd& iodd) const {
  if (VarType != VariableKind::StandardRef) return nullptr;
  for (const auto& v : iodd.standard_variables().variables)
    if (v->Id == Id) return v.get();
  return nullptr;
}

// SubIndex plays no part in the search.
const IoddVariable* IoddVariables::variable_at(std::string_view Index, std::string_view /*SubIndex*/,
                                               const Iodd& IODD) const {
  const auto parsed = parse_int32(Index);
  const std::int32_t index = parsed ? *parsed : -1;
  for (const auto& ref : standard_variable_refs) {
    // The reader leaves a reference's own Index at 1, so the number must come from the standard
    // variable it names.
    const IoddVariable* std_var = ref->referenced_standard_variable(IODD);
    if (std_var && std_var->Index == index) return ref.get();
  }
  for (const auto& v : variables)
    if (v->Index == index) return v.get();
  return nullptr;
}

const IoddVariable* IoddVariables::variable_with_id(std::string_view VarIDs) const {
  for (const auto& v : standard_variable_refs)
    if (v->Id == VarIDs) return v.get();
  for (const auto& v : variables)
    if (v->Id == VarIDs) return v.get();
  return nullptr;
}

// Does not ask whether the type is a reference; resolved_type() makes that test first.
const IoddDataType* ProcessDataSide::data_type_of(const Iodd& iodd) const {
  return iodd.scope(false).find(DataType->referred_type_id);
}

const IoddDataType* ProcessDataSide::resolved_type(const Iodd& iodd) const {
  return DataType->is_reference ? data_type_of(iodd) : DataType.get();
}

std::string ProcessDataSide::type_name_of(const Iodd& iodd) const {
  return type_name(resolved_type(iodd), iodd, false);
}

// Works in the manner of FNV-1a on upper-cased bytes: ids that differ only in ASCII case must hash
// alike, or the index would miss them.
std::size_t IoddTexts::CaseInsensitiveHash::operator()(std::string_view s) const {
  std::size_t h = 1469598103934665603ULL;
  for (char c : s) h = (h ^ static_cast<unsigned char>(upper_ascii(c))) * 1099511628211ULL;
  return h;
}

bool IoddTexts::CaseInsensitiveEqual::operator()(std::string_view a, std::string_view b) const {
  return equals_ignore_case(a, b);
}

// With nothing indexed, the first 16 lookups scan and the 17th builds the index.
int IoddTexts::find_id(std::string_view ID) const {
  // A few lookups (the catalog reads two names per file) are cheaper as a scan than
  // hashing thousands of ids; after that the index pays for itself.
  if (indexed_ == 0 && ++scans_ <= kScansBeforeIndex) {
    const CaseInsensitiveEqual equal;
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (equal(ids[i], ID)) return static_cast<int>(i);
    return -1;
  }
  build_index();
  const auto it = index_.find(ID);
  return it == index_.end() ? -1 : it->second;
}

void IoddTexts::build_index() const {
  // Built once and extended when texts were appended since; the ids it holds point
  // into the loaded file, like the list itself.
  if (indexed_ > ids.size()) {
    index_.clear();
    indexed_ = 0;
  }
  if (indexed_ < ids.size()) index_.reserve(ids.size());
  // An id already in the index is left alone, which gives the same first position as the scan.
  for (; indexed_ < ids.size(); ++indexed_) index_.emplace(ids[indexed_], static_cast<int>(indexed_));
}

bool IoddTexts::primary_text(std::string_view ID, std::string& Value) const {
  // An element without its text id names no text, whatever a collection holds under "".
  const int i = ID.empty() ? -1 : find_id(ID);
  // ids and primary_texts run in parallel; a position past the end of the texts counts as not
  // found.
  if (i < 0 || static_cast<std::size_t>(i) >= primary_texts.size()) {
    Value.clear();
    return false;
  }
  Value = std::string(primary_texts[static_cast<std::size_t>(i)]);
  return true;
}

bool IoddTexts::shown_text(std::string_view ID, std::string& Value) const {
  // A miss in Shown clears Value, and the second lookup then sets it again.
  return (Shown && Shown->primary_text(ID, Value)) || primary_text(ID, Value);
}

// The index goes with the lists, since its keys view the same text. Lang_Code_Primary is kept.
void IoddTexts::clear_texts() {
  ids.clear();
  primary_texts.clear();
  Shown.reset();
  shown_source.reset();
  index_.clear();
  indexed_ = 0;
  scans_ = 0;
}

std::int32_t IoddPhysicalLayer::bit_rate_code() const {
  // " com2 " becomes "COM2" and gives 2; "38400" has no COM and gives 0.
  const std::string t = upper(trim(BitRate));
  const std::size_t com = t.find("COM");
  if (com == std::string::npos) return 0;
  const auto v = parse_int32(trim(std::string_view(t).substr(com + 3)));
  return v ? *v : 0;
}

std::int32_t IoddPhysicalLayer::min_cycle_time_us() const {
  const auto v = parse_int32(MinCycleTime);
  return v ? *v : 0;
}

namespace {
// One empty object serves every new Iodd, so sd_ is not null and the standard_...() accessors need
// no test.
const std::shared_ptr<const StandardDefinitions>& no_standard_definitions() {
  static const auto empty = std::make_shared<const StandardDefinitions>();
  return empty;
}
}  // namespace

// The language is copied here; changing the program's setting later does not affect this object.
Iodd::Iodd() : shown_language_code(shown_device_language()), sd_(no_standard_definitions()) {}
Iodd::~Iodd() = default;

const IoddEvent* Iodd::standard_event(std::int32_t Code) const {
  for (const auto& e : standard_events().events)
    if (e->Code == Code) return e.get();
  return nullptr;
}

std::string Iodd::description_text(bool StdDef, std::string_view Text) const {
  std::string value;
  // An id that is found with an empty text gives the empty text, not the id.
  if ((StdDef ? standard_texts() : ExtTextCol).primary_text(Text, value)) return value;
  return std::string(Text);
}

std::string Iodd::shown_description_text(bool StdDef, std::string_view Text) const {
  std::string value;
  if ((StdDef ? standard_texts() : ExtTextCol).shown_text(Text, value)) return value;
  return std::string(Text);
}

}  // namespace cf
