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

// Texts of the model point into the decoded file, which the TIODD (or the shared
// standard definitions) keeps: valid as long as the object that holds them.
using XmlText = std::string_view;

enum TProfileRevision { prPR10, prPR11 };
enum TAccessRights { arRO, arRW, arWO };
enum TActualSimpleDataType {
  asdtNONE,
  asdtBooleanT,
  asdtUIntegerT,
  asdtIntegerT,
  asdtFloat32T,
  asdtStringT,
  asdtOctetStringT,
  asdtTimeT,
  asdtTimeSpanT
};
enum TActualComplexDataType { acdtNONE, acdtArrayT, acdtRecordT };
enum TVariableType { vtVariable, vtStdVarRef };

// The simple data types, one entry each, in the order of TActualSimpleDataType: the
// name the description and the grids use, where its length comes from, and the rule its
// values follow. The reader, the model and the configuration check all walk this table.
enum class TypeLength { None, OneBit, BitLength, Bits32, FixedLength, Bits64 };
enum class ValueRule { Any, Boolean, Unsigned, Signed, Float };
struct SimpleTypeInfo {
  TActualSimpleDataType kind;
  const char* name;
  TypeLength length;
  ValueRule rule;  // Any: not checked; the others also read SingleValue / ValueRange
};
inline constexpr SimpleTypeInfo kSimpleTypes[] = {
    {asdtNONE, "None", TypeLength::None, ValueRule::Any},
    {asdtBooleanT, "BooleanT", TypeLength::OneBit, ValueRule::Boolean},
    {asdtUIntegerT, "UIntegerT", TypeLength::BitLength, ValueRule::Unsigned},
    {asdtIntegerT, "IntegerT", TypeLength::BitLength, ValueRule::Signed},
    {asdtFloat32T, "Float32T", TypeLength::Bits32, ValueRule::Float},
    {asdtStringT, "StringT", TypeLength::FixedLength, ValueRule::Any},
    {asdtOctetStringT, "OctetStringT", TypeLength::FixedLength, ValueRule::Any},
    {asdtTimeT, "TimeT", TypeLength::None, ValueRule::Any},
    {asdtTimeSpanT, "TimeSpanT", TypeLength::Bits64, ValueRule::Any},
};
constexpr bool simple_types_in_order() {
  for (int k = 0; k < static_cast<int>(std::size(kSimpleTypes)); ++k)
    if (kSimpleTypes[k].kind != k) return false;
  return std::size(kSimpleTypes) == asdtTimeSpanT + 1;
}
static_assert(simple_types_in_order(), "kSimpleTypes must follow TActualSimpleDataType");
constexpr const SimpleTypeInfo& simple_type(TActualSimpleDataType t) { return kSimpleTypes[t]; }

const char* simple_type_name(TActualSimpleDataType t);
const char* complex_type_name(TActualComplexDataType t);
const char* access_rights_text(TAccessRights a);

class TIODD;
struct TDataType;

// Value items below simple types.
struct TBooleanValueT {
  bool Value = false;
  XmlText Name;
};
struct TIntegerValueRangeT {
  bool ValueType = false;  // false: range, true: single value
  std::int32_t Value = 0;
  std::int64_t LowerValue = 0;
  std::int64_t UpperValue = 0;
  XmlText Name;
};
struct TFloat32ValueRangeT {
  bool ValueType = false;
  float Value = 0;
  float LowerValue = 0;
  float UpperValue = 0;
  XmlText Name;
};
using TValueItem = std::variant<TBooleanValueT, TIntegerValueRangeT, TFloat32ValueRangeT>;

struct TSimpleDataType {
  bool IsSimpleDataRef = false;  // a record item whose type is given by reference
  XmlText DataTypeId;            // the referred type when IsSimpleDataRef
  TActualSimpleDataType ActualSimpleDataType = asdtNONE;
  XmlText Id;
  std::int32_t BitLength = 0;
  std::int32_t FixedLength = 0;  // StringT / OctetStringT length in bits
  XmlText Encodig;
  std::vector<TValueItem> SingleValueRange;

  // Type name and length in bits, the reference resolved in the scope (VarRef: standard definitions).
  std::string Get_ActualSimpleDataType(const TIODD& aIODD, bool VarRef) const;
  std::string Get_Length(const TIODD& aIODD, bool VarRef) const;
  // The simple type this one stands for: itself, or the resolved reference (none when unresolvable).
  const TSimpleDataType* resolved(const TIODD& aIODD, bool VarRef) const;
};

// The length rule of a simple type's own fields, in bits as decimal text.
std::string simple_length(const TSimpleDataType& t);

struct TRecordItem {
  std::int32_t SubIndex = 1;
  std::int32_t BitOffset = 0;
  TAccessRights AccessRightRestriction = arRW;  // never set by the reader
  bool AccessRightResPresent = false;
  XmlText Name;
  XmlText Description;
  std::optional<TSimpleDataType> SimpleTD;

  std::string GetAccessRightRestrictionStr() const { return access_rights_text(AccessRightRestriction); }
};

struct TComplexDataType {
  TActualComplexDataType ActualComplexDataType = acdtNONE;
  XmlText Id;
  bool SubIndexAccessSupPresent = false;
  bool SubIndexAccessSup = false;
  std::int32_t Count = 0;
  std::int32_t BitLength = 0;
  // The element type of an ArrayT (at most one) and the items of a RecordT, in document order.
  std::vector<std::unique_ptr<TSimpleDataType>> ArrayElement;
  std::vector<TRecordItem> RecordItems;  // by value: a description holds thousands

  std::string Get_ActualComplexDataType() const { return complex_type_name(ActualComplexDataType); }
};

struct TDataType {
  bool IsSimpleDataType = true;
  bool IsDataTypeRef = false;
  XmlText Ref_DataTypeId;
  std::optional<TSimpleDataType> SimpleDataType;
  std::unique_ptr<TComplexDataType> ComplexDataType;

  XmlText id() const;
};

struct TDataTypeCollection {
  std::vector<std::unique_ptr<TDataType>> ListDataType;

  // Position of the first type with that id; -1 when absent.
  int GetDTIndex(XmlText id) const;
  const TDataType* find(XmlText id) const;
  void clear();

 private:
  // Built on first use and extended when types were appended since, so that resolving
  // every variable of a big description stays linear.
  mutable std::unordered_map<XmlText, int> index_;
  mutable std::size_t indexed_ = 0;
};

struct TRecordItemInfo {
  std::int32_t Subindex = 0;
  XmlText DefaultValue;
  bool ModifiesOtherVariables = false;
  bool ExcludedFromDataStorage = false;
};

struct TVariable {
  TVariableType VarType = vtVariable;
  XmlText Id;
  TAccessRights AccessRights = arRW;
  bool Dynamic_V = false;
  bool ModifiesOtherVariables = false;
  bool ExcludedFromDataStorage = false;
  std::int32_t Index = 1;
  XmlText DefaultValue;
  std::optional<TDataType> DataType;
  std::vector<TRecordItemInfo> RecordItemInfoList;
  XmlText Name;
  XmlText Description;
  std::int32_t FixedLengthRestriction = 0;
  std::vector<TValueItem> SingleValueRangeList;   // not filled by the reader
  std::vector<std::string> StdRecordItemRefList;  // not filled by the reader

  // The variable's type with a reference resolved in the scope; none when unresolvable.
  const TDataType* resolved_type(const TIODD& aIODD, bool VarRef) const;
  std::string Get_DataType(const TIODD& aIODD, bool VarRef) const;
  std::string Get_Length(const TIODD& aIODD, bool VarRef) const;
  std::string Get_SubIndAccSup(const TIODD& aIODD, bool VarRef) const;
  std::string Get_AccessRights() const { return access_rights_text(AccessRights); }
  // For a standard variable reference: the standard variable of the same Id.
  const TVariable* Get_Index_Var_Ref(const TIODD& aIODD) const;
};

struct TVariableCollection {
  std::vector<std::unique_ptr<TVariable>> Var_List;
  std::vector<std::unique_ptr<TVariable>> StdVar_List;

  // By index (decimal text): standard references first (the reference is returned), then own variables.
  const TVariable* Get_Variables(std::string_view Index, std::string_view SubIndex, const TIODD& IODD) const;
  const TVariable* Get_Variables_IDs(std::string_view VarIDs) const;
};

struct TCondition {
  XmlText VariableId;
  std::int32_t SubIndex = 0;
  std::int32_t Value = 0;
};

struct TProcessDataInOut {
  XmlText Id;
  std::int32_t BitLength = 0;
  XmlText Name;
  std::unique_ptr<TDataType> DataType = std::make_unique<TDataType>();

  const TDataType* GetDataType(const TIODD& aIODD) const;
  std::string Get_DataTypeStr(const TIODD& aIODD) const;
  // The data type with a reference resolved in the device's collection.
  const TDataType* resolved_type(const TIODD& aIODD) const;
};

struct TProcessData {
  XmlText Id;
  std::unique_ptr<TCondition> Condition;
  std::unique_ptr<TProcessDataInOut> ProcessDataIn;
  std::unique_ptr<TProcessDataInOut> ProcessDataOut;
};

struct TProcessDataCollection {
  std::vector<std::unique_ptr<TProcessData>> ProcessData_List;
};

struct TEventData {
  std::int32_t Code = -1;
  XmlText EventType;
  XmlText Name;
  XmlText Description;
};

struct TEventCollection {
  // Standard events a device refers to: the objects of the standard definitions, not owned here.
  std::vector<const TEventData*> StdEventRef_List;
  std::vector<std::unique_ptr<TEventData>> Event_List;
};

struct TMenuVariableRef {
  XmlText VariableId, Gradient, Offset, UnitCode, AccessRightRestriction, DisplayFormat;
};
struct TMenuRecordItemRef {
  XmlText VariableId, SubIndex, Gradient, Offset, UnitCode, AccessRightRestriction, DisplayFormat;
};
using TMenuRef = std::variant<TMenuVariableRef, TMenuRecordItemRef>;

struct TMenu {
  XmlText Id;
  XmlText Name;
  std::vector<TMenuRef> MenuVariableRef_List;
};

struct TMenuCollection {
  std::vector<std::unique_ptr<TMenu>> Menu_List;
};

struct TUserInterface {
  TMenuCollection MenuCollection;
};

class TExtTextCol {
 public:
  XmlText Lang_Code_Primary;
  std::vector<XmlText> List_Ids;
  std::vector<XmlText> PriLang_Values;
  // The texts of the language shown to the user where the description has them (its own
  // Language block, then a language file beside it); looked up before the primary ones.
  std::unique_ptr<TExtTextCol> Shown;
  std::shared_ptr<const void> Shown_Source;  // the language file those texts point into

  // Position of the id, letter case ignored; -1 when absent.
  int Find_ID(std::string_view ID) const;
  // Builds the lookup now (a collection shared between threads is never changed later).
  void build_index() const;
  bool Get_Value_From_ID(std::string_view ID, std::string& Value) const;
  // The text in the shown language where there is one, else in the primary language.
  bool Get_Shown_From_ID(std::string_view ID, std::string& Value) const;
  void Erase_All();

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

struct TPhysicalLayer {
  XmlText BitRate;
  XmlText MinCycleTime;
  bool SIOSupported = false;
  XmlText MSequenceCapability;

  // 1, 2, 3 for COM1..COM3; 0 when there is none.
  std::int32_t Get_BitRate() const;
  // Microseconds; 0 when empty or not a number.
  std::int32_t Get_MinCycleTime() const;
};

struct TDocumentInfo {
  XmlText Version, ReleaseDate, Copyright;
};

struct TProfileHeader {
  XmlText ProfileIdentification;
  TProfileRevision ProfileRevision = prPR10;
  XmlText ProfileName, ProfileSource, ProfileClassID, ISO15745Part, ISO15745Edition, ProfileTechnology;
};

struct TDeviceVariant {
  XmlText ProductId, DeviceSymbol, DeviceIcon, Name, Description;
};

struct TDeviceIdentity {
  XmlText VendorId, VendorName, DeviceId, VendorText, VendorUrl, VendorLogo, DeviceName, DeviceFamily;
  std::vector<std::unique_ptr<TDeviceVariant>> DeviceVariant_List;
};

struct TFeatures {
  bool BlockParameter = false;
  bool DataStorage = false;
  bool SAL_LocalUserInterface = false;
  bool SAL_DataStorage = false;
  bool SAL_Parameter = false;
  bool SAL_LocalParameterization = false;
};

struct TDeviceFunction {
  TFeatures Features;
  TDataTypeCollection DataTypeCollection;
  TVariableCollection VariableCollection;
  TProcessDataCollection ProcessDataCollection;
  TEventCollection EventCollection;
  TUserInterface UserInterface;
};

struct TProfileBody {
  TDeviceIdentity DeviceIdentity;
  TDeviceFunction DeviceFunction;
};

// The IO-Link standard definitions, loaded once per file and shared read-only.
struct StandardDefinitions {
  std::shared_ptr<const void> Xml2;  // the loaded file: the texts below point into it
  TExtTextCol ExtTextCol;
  TDataTypeCollection DataTypeCollection;
  TVariableCollection VariableCollection;
  TEventCollection EventCollection;
};

class TIODD {
 public:
  TIODD();
  ~TIODD();
  TIODD(const TIODD&) = delete;
  TIODD& operator=(const TIODD&) = delete;

  // Folder of the standard definitions files.
  std::filesystem::path StandardDef_Path;
  // The language texts are shown in ("de"; from shown_device_language() when made);
  // empty: the primary language only. What is stored always takes the primary texts.
  std::string Shown_Language;
  // Where the description's language files lie; empty: beside the description.
  std::filesystem::path Language_Folder;

  // Decodes one file into this object: the simple decode reads the identity and the
  // texts it names only. A missing file leaves the object untouched; a file that is not
  // well-formed or lacks a required part is malformed (the status names the file at
  // fault, which may be the standard definitions), keeping what was read.
  LoadStatus Decode_IODD(const std::filesystem::path& IODD_FileName, bool Simple_Decode);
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
  LoadStatus Decode_IODD_Buffer(std::string_view bytes, const std::filesystem::path& name, bool Simple_Decode,
                                Parse parse = Parse::Whole, std::vector<std::string>* pictures = nullptr);

  const std::filesystem::path& IODD_FileName() const { return file_; }

  TDocumentInfo DocumentInfo;
  TProfileHeader ProfileHeader;
  TProfileBody ProfileBody;
  TExtTextCol ExtTextCol;
  TPhysicalLayer PhysicalLayer;

  const TExtTextCol& SD_ExtTextCol() const { return sd_->ExtTextCol; }
  const TDataTypeCollection& SD_DataTypeCollection() const { return sd_->DataTypeCollection; }
  const TVariableCollection& SD_VariableCollection() const { return sd_->VariableCollection; }
  const TEventCollection& SD_EventCollection() const { return sd_->EventCollection; }

  const TEventData* Get_Event_SD(std::int32_t Code) const;
  // The text of a text id: from the standard definitions when StdDef, else from the
  // description; the id itself when not found.
  std::string GetDesc_ExtTextCol(bool StdDef, std::string_view Text) const;
  // The same as the user reads it: in the shown language where the description has it.
  std::string GetDesc_Shown(bool StdDef, std::string_view Text) const;

  // The data type collection a reference is resolved in.
  const TDataTypeCollection& scope(bool VarRef) const {
    return VarRef ? SD_DataTypeCollection() : ProfileBody.DeviceFunction.DataTypeCollection;
  }

 private:
  friend class IoddReader;
  std::filesystem::path file_;
  std::shared_ptr<const void> Xml1;  // the loaded file: the model's texts point into it
  std::shared_ptr<const StandardDefinitions> sd_;
};

}  // namespace cf
