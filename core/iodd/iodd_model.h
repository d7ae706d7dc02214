#pragma once
// The in-memory model of one IODD device description together with the IO-Link
// standard definitions it refers to. Filled once by the reader, then only read.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/base/load_status.h"

namespace cf {

// Texts of the model point into the decoded file, which the Iodd (or the shared
// standard definitions) keeps: valid as long as the object that holds them.
using XmlText = std::string_view;

enum class IoddRevision { V10, V11 };
enum class AccessRight { ReadOnly, ReadWrite, WriteOnly };
enum class SimpleTypeKind { None, Boolean, UInteger, Integer, Float32, String, OctetString, Time, TimeSpan };
enum class ComplexTypeKind { None, Array, Record };
enum class VariableKind { Own, StandardRef };

// The simple data types, one entry each, in the order of SimpleTypeKind: the
// name the description and the grids use, where its length comes from, and the rule its
// values follow. The reader, the model and the configuration check all walk this table.
enum class TypeLength { None, OneBit, BitLength, Bits32, FixedLength, Bits64 };
enum class ValueRule { Any, Boolean, Unsigned, Signed, Float };
struct SimpleTypeInfo {
  SimpleTypeKind kind;
  const char* name;
  TypeLength length;
  ValueRule rule;  // Any: not checked; the others also read SingleValue / ValueRange
};
inline constexpr SimpleTypeInfo kSimpleTypes[] = {
    {SimpleTypeKind::None, "None", TypeLength::None, ValueRule::Any},
    {SimpleTypeKind::Boolean, "BooleanT", TypeLength::OneBit, ValueRule::Boolean},
    {SimpleTypeKind::UInteger, "UIntegerT", TypeLength::BitLength, ValueRule::Unsigned},
    {SimpleTypeKind::Integer, "IntegerT", TypeLength::BitLength, ValueRule::Signed},
    {SimpleTypeKind::Float32, "Float32T", TypeLength::Bits32, ValueRule::Float},
    {SimpleTypeKind::String, "StringT", TypeLength::FixedLength, ValueRule::Any},
    {SimpleTypeKind::OctetString, "OctetStringT", TypeLength::FixedLength, ValueRule::Any},
    {SimpleTypeKind::Time, "TimeT", TypeLength::None, ValueRule::Any},
    {SimpleTypeKind::TimeSpan, "TimeSpanT", TypeLength::Bits64, ValueRule::Any},
};
constexpr bool simple_types_in_order() {
  for (int k = 0; k < static_cast<int>(std::size(kSimpleTypes)); ++k)
    if (static_cast<int>(kSimpleTypes[k].kind) != k) return false;
  return std::size(kSimpleTypes) == static_cast<std::size_t>(SimpleTypeKind::TimeSpan) + 1;
}
static_assert(simple_types_in_order(), "kSimpleTypes must follow SimpleTypeKind");
constexpr const SimpleTypeInfo& simple_type(SimpleTypeKind t) { return kSimpleTypes[static_cast<int>(t)]; }

const char* simple_type_name(SimpleTypeKind t);
const char* complex_type_name(ComplexTypeKind t);
const char* access_rights_text(AccessRight a);

class Iodd;
struct IoddDataType;

// Value items below simple types.
struct BooleanValue {
  bool Value = false;
  XmlText Name;
};
struct IntegerValueRange {
  bool ValueType = false;  // false: range, true: single value
  std::int32_t Value = 0;
  std::int64_t LowerValue = 0;
  std::int64_t UpperValue = 0;
  XmlText Name;
};
struct FloatValueRange {
  bool ValueType = false;
  float Value = 0;
  float LowerValue = 0;
  float UpperValue = 0;
  XmlText Name;
};
using ValueItem = std::variant<BooleanValue, IntegerValueRange, FloatValueRange>;

struct IoddSimpleType {
  bool is_simple_reference = false;  // a record item whose type is given by reference
  XmlText DataTypeId;                // the referred type when is_simple_reference
  SimpleTypeKind ActualSimpleDataType = SimpleTypeKind::None;
  XmlText Id;
  std::int32_t BitLength = 0;
  std::int32_t FixedLength = 0;  // StringT / OctetStringT length in bits
  XmlText Encodig;
  std::vector<ValueItem> SingleValueRange;

  // Type name and length in bits, the reference resolved in the scope (VarRef: standard definitions).
  std::string simple_type_text(const Iodd& iodd, bool VarRef) const;
  std::string bit_length_text(const Iodd& iodd, bool VarRef) const;
  // The simple type this one stands for: itself, or the resolved reference (none when unresolvable).
  const IoddSimpleType* resolved(const Iodd& iodd, bool VarRef) const;
};

// The length rule of a simple type's own fields, in bits as decimal text.
std::string simple_length(const IoddSimpleType& t);

struct IoddRecordItem {
  std::int32_t SubIndex = 1;
  std::int32_t BitOffset = 0;
  AccessRight AccessRightRestriction = AccessRight::ReadWrite;  // never set by the reader
  bool AccessRightResPresent = false;
  XmlText Name;
  XmlText Description;
  std::optional<IoddSimpleType> SimpleTD;
};

struct IoddComplexType {
  ComplexTypeKind ActualComplexDataType = ComplexTypeKind::None;
  XmlText Id;
  bool SubIndexAccessSupPresent = false;
  bool SubIndexAccessSup = false;
  std::int32_t Count = 0;
  std::int32_t BitLength = 0;
  // The element type of an ArrayT (at most one) and the items of a RecordT, in document order.
  std::vector<std::unique_ptr<IoddSimpleType>> ArrayElement;
  std::vector<IoddRecordItem> RecordItems;  // by value: a description holds thousands

  std::string complex_type_text() const { return complex_type_name(ActualComplexDataType); }
};

struct IoddDataType {
  bool is_simple = true;
  bool is_reference = false;
  XmlText referred_type_id;
  std::optional<IoddSimpleType> SimpleDataType;
  std::unique_ptr<IoddComplexType> ComplexDataType;

  XmlText id() const;
};

struct IoddDataTypes {
  std::vector<std::unique_ptr<IoddDataType>> ListDataType;

  // Position of the first type with that id; -1 when absent.
  int type_index(XmlText id) const;
  const IoddDataType* find(XmlText id) const;
  void clear();

 private:
  // Built on first use and extended when types were appended since, so that resolving
  // every variable of a big description stays linear.
  mutable std::unordered_map<XmlText, int> index_;
  mutable std::size_t indexed_ = 0;
};

struct RecordItemInfo {
  std::int32_t Subindex = 0;
  XmlText DefaultValue;
  bool ModifiesOtherVariables = false;
  bool ExcludedFromDataStorage = false;
};

struct IoddVariable {
  VariableKind VarType = VariableKind::Own;
  XmlText Id;
  AccessRight AccessRights = AccessRight::ReadWrite;
  bool Dynamic_V = false;
  bool ModifiesOtherVariables = false;
  bool ExcludedFromDataStorage = false;
  std::int32_t Index = 1;
  XmlText DefaultValue;
  std::optional<IoddDataType> DataType;
  std::vector<RecordItemInfo> RecordItemInfoList;
  XmlText Name;
  XmlText Description;
  std::int32_t FixedLengthRestriction = 0;
  std::vector<ValueItem> SingleValueRangeList;    // not filled by the reader
  std::vector<std::string> StdRecordItemRefList;  // not filled by the reader

  // The variable's type with a reference resolved in the scope; none when unresolvable.
  const IoddDataType* resolved_type(const Iodd& iodd, bool VarRef) const;
  std::string data_type_name(const Iodd& iodd, bool VarRef) const;
  std::string bit_length_text(const Iodd& iodd, bool VarRef) const;
  std::string subindex_access_text(const Iodd& iodd, bool VarRef) const;
  std::string access_rights_name() const { return access_rights_text(AccessRights); }
  // For a standard variable reference: the standard variable of the same Id.
  const IoddVariable* referenced_standard_variable(const Iodd& iodd) const;
};

struct IoddVariables {
  std::vector<std::unique_ptr<IoddVariable>> variables;
  std::vector<std::unique_ptr<IoddVariable>> standard_variable_refs;

  // By index (decimal text): standard references first (the reference is returned), then own variables.
  const IoddVariable* variable_at(std::string_view Index, std::string_view SubIndex, const Iodd& IODD) const;
  const IoddVariable* variable_with_id(std::string_view VarIDs) const;
};

struct IoddCondition {
  XmlText VariableId;
  std::int32_t SubIndex = 0;
  std::int32_t Value = 0;
};

struct ProcessDataSide {
  XmlText Id;
  std::int32_t BitLength = 0;
  XmlText Name;
  std::unique_ptr<IoddDataType> DataType = std::make_unique<IoddDataType>();

  const IoddDataType* data_type_of(const Iodd& iodd) const;
  std::string type_name_of(const Iodd& iodd) const;
  // The data type with a reference resolved in the device's collection.
  const IoddDataType* resolved_type(const Iodd& iodd) const;
};

struct IoddProcessData {
  XmlText Id;
  std::unique_ptr<IoddCondition> Condition;
  std::unique_ptr<ProcessDataSide> ProcessDataIn;
  std::unique_ptr<ProcessDataSide> ProcessDataOut;
};

struct IoddProcessDataCollection {
  std::vector<std::unique_ptr<IoddProcessData>> process_data;
};

struct IoddEvent {
  std::int32_t Code = -1;
  XmlText EventType;
  XmlText Name;
  XmlText Description;
};

struct IoddEvents {
  // Standard events a device refers to: the objects of the standard definitions, not owned here.
  std::vector<const IoddEvent*> standard_event_refs;
  std::vector<std::unique_ptr<IoddEvent>> events;
};

struct MenuVariableRef {
  XmlText VariableId, Gradient, Offset, UnitCode, AccessRightRestriction, DisplayFormat;
};
struct MenuRecordItemRef {
  XmlText VariableId, SubIndex, Gradient, Offset, UnitCode, AccessRightRestriction, DisplayFormat;
};
using MenuRef = std::variant<MenuVariableRef, MenuRecordItemRef>;

struct IoddMenu {
  XmlText Id;
  XmlText Name;
  std::vector<MenuRef> variable_refs;
};

struct IoddMenus {
  std::vector<std::unique_ptr<IoddMenu>> menus;
};

struct IoddUserInterface {
  IoddMenus MenuCollection;
};

class IoddTexts {
 public:
  XmlText Lang_Code_Primary;
  std::vector<XmlText> ids;
  std::vector<XmlText> primary_texts;
  // The texts of the language shown to the user where the description has them (its own
  // Language block, then a language file beside it); looked up before the primary ones.
  std::unique_ptr<IoddTexts> Shown;
  std::shared_ptr<const void> shown_source;  // the language file those texts point into

  // Position of the id, letter case ignored; -1 when absent.
  int find_id(std::string_view ID) const;
  // Builds the lookup now (a collection shared between threads is never changed later).
  void build_index() const;
  bool primary_text(std::string_view ID, std::string& Value) const;
  // The text in the shown language where there is one, else in the primary language.
  bool shown_text(std::string_view ID, std::string& Value) const;
  void clear_texts();

 private:
  // Letter case ignored, without copying the ids.
  struct CaseInsensitiveHash {
    std::size_t operator()(std::string_view s) const;
  };
  struct CaseInsensitiveEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };
  mutable std::unordered_map<std::string_view, int, CaseInsensitiveHash, CaseInsensitiveEqual>
      index_;  // id -> first position
  mutable std::size_t indexed_ = 0;
  mutable std::size_t scans_ = 0;
  static constexpr std::size_t kScansBeforeIndex = 16;
};

struct IoddPhysicalLayer {
  XmlText BitRate;
  XmlText MinCycleTime;
  bool SIOSupported = false;
  XmlText MSequenceCapability;

  // 1, 2, 3 for COM1..COM3; 0 when there is none.
  std::int32_t bit_rate_code() const;
  // Microseconds; 0 when empty or not a number.
  std::int32_t min_cycle_time_us() const;
};

struct IoddDocumentInfo {
  XmlText Version, ReleaseDate, Copyright;
};

struct IoddProfileHeader {
  XmlText ProfileIdentification;
  IoddRevision ProfileRevision = IoddRevision::V10;
  XmlText ProfileName, ProfileSource, ProfileClassID, ISO15745Part, ISO15745Edition, ProfileTechnology;
};

struct IoddDeviceVariant {
  XmlText ProductId, DeviceSymbol, DeviceIcon, Name, Description;
};

struct IoddDeviceIdentity {
  XmlText VendorId, VendorName, DeviceId, VendorText, VendorUrl, VendorLogo, DeviceName, DeviceFamily;
  std::vector<std::unique_ptr<IoddDeviceVariant>> variants;
};

struct IoddFeatures {
  bool BlockParameter = false;
  bool DataStorage = false;
  bool SAL_LocalUserInterface = false;
  bool SAL_DataStorage = false;
  bool SAL_Parameter = false;
  bool SAL_LocalParameterization = false;
};

struct IoddDeviceFunction {
  IoddFeatures Features;
  IoddDataTypes DataTypeCollection;
  IoddVariables VariableCollection;
  IoddProcessDataCollection ProcessDataCollection;
  IoddEvents EventCollection;
  IoddUserInterface UserInterface;
};

struct IoddProfileBody {
  IoddDeviceIdentity DeviceIdentity;
  IoddDeviceFunction DeviceFunction;
};

// The IO-Link standard definitions, loaded once per file and shared read-only.
struct StandardDefinitions {
  std::shared_ptr<const void> Xml2;  // the loaded file: the texts below point into it
  IoddTexts ExtTextCol;
  IoddDataTypes DataTypeCollection;
  IoddVariables VariableCollection;
  IoddEvents EventCollection;
};

class Iodd {
 public:
  Iodd();
  ~Iodd();
  Iodd(const Iodd&) = delete;
  Iodd& operator=(const Iodd&) = delete;

  // Folder of the standard definitions files.
  std::filesystem::path standard_definitions;
  // The language texts are shown in ("de"; from shown_device_language() when made);
  // empty: the primary language only. What is stored always takes the primary texts.
  std::string shown_language_code;
  // Where the description's language files lie; empty: beside the description.
  std::filesystem::path Language_Folder;

  // Decodes one file into this object: the simple decode reads the identity and the
  // texts it names only. A missing file leaves the object untouched; a file that is not
  // well-formed or lacks a required part is malformed (the status names the file at
  // fault, which may be the standard definitions), keeping what was read.
  LoadStatus read_description(const std::filesystem::path& description_file, bool simple);
  // Only its header and physical layer, which is all the images take of a device; the
  // rest of the file is not looked at (the full decode checked it when it was bound).
  LoadStatus decode_physical_layer(const std::filesystem::path& file);
  // The same for a description already in memory; `name` stands for its file. A simple
  // decode from a file (the catalog's listing) leaves the device's function out of its
  // parse where it can; from memory (Add IODD, whose check is that the file parses) it
  // does so only when asked.
  // `pictures`, when given, receives the pictures the description names, read from the
  // same parse (a whole one), so that no second parse is needed for them.
  enum class Parse { Whole, WithoutFunction };
  LoadStatus read_bytes(std::string_view bytes, const std::filesystem::path& name, bool simple,
                        Parse parse = Parse::Whole, std::vector<std::string>* pictures = nullptr);

  const std::filesystem::path& description_file() const { return file_; }

  IoddDocumentInfo DocumentInfo;
  IoddProfileHeader ProfileHeader;
  IoddProfileBody ProfileBody;
  IoddTexts ExtTextCol;
  IoddPhysicalLayer PhysicalLayer;

  const IoddTexts& standard_texts() const { return sd_->ExtTextCol; }
  const IoddDataTypes& standard_data_types() const { return sd_->DataTypeCollection; }
  const IoddVariables& standard_variables() const { return sd_->VariableCollection; }
  const IoddEvents& standard_events() const { return sd_->EventCollection; }

  const IoddEvent* standard_event(std::int32_t Code) const;
  // Why the standard definitions a description refers to (by StdVariableRef or
  // StdEventRef) were not read; nothing when it refers to none or they were. Decoding
  // goes on without them, but the items made from the description would lack them.
  std::optional<std::string> unread_standard_definitions() const {
    if (!refers_to_standard_ || standard_unread_.empty()) return std::nullopt;
    return standard_unread_;
  }
  // The text of a text id: from the standard definitions when StdDef, else from the
  // description; the id itself when not found.
  std::string description_text(bool StdDef, std::string_view Text) const;
  // The same as the user reads it: in the shown language where the description has it.
  std::string shown_description_text(bool StdDef, std::string_view Text) const;

  // The data type collection a reference is resolved in.
  const IoddDataTypes& scope(bool VarRef) const {
    return VarRef ? standard_data_types() : ProfileBody.DeviceFunction.DataTypeCollection;
  }

 private:
  friend class IoddReader;
  std::filesystem::path file_;
  std::shared_ptr<const void> Xml1;  // the loaded file: the model's texts point into it
  std::shared_ptr<const StandardDefinitions> sd_;
  bool refers_to_standard_ = false;
  std::string standard_unread_;
};

}  // namespace cf
