#pragma once
// The in-memory model of one IODD device description together with the IO-Link
// standard definitions it refers to. Filled once by the reader, then only read.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace cf {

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

const char* simple_type_name(TActualSimpleDataType t);
const char* complex_type_name(TActualComplexDataType t);
const char* access_rights_text(TAccessRights a);

class TIODD;
struct TDataType;

// Value items below simple types.
struct TBooleanValueT {
  bool Value = false;
  std::string Name;
};
struct TIntegerValueRangeT {
  bool ValueType = false;  // false: range, true: single value
  std::int32_t Value = 0;
  std::int64_t LowerValue = 0;
  std::int64_t UpperValue = 0;
  std::string Name;
};
struct TFloat32ValueRangeT {
  bool ValueType = false;
  float Value = 0;
  float LowerValue = 0;
  float UpperValue = 0;
  std::string Name;
};
using TValueItem = std::variant<TBooleanValueT, TIntegerValueRangeT, TFloat32ValueRangeT>;

struct TSimpleDataType {
  bool IsSimpleDataRef = false;  // a record item whose type is given by reference
  std::string DataTypeId;        // the referred type when IsSimpleDataRef
  TActualSimpleDataType ActualSimpleDataType = asdtNONE;
  std::string Id;
  std::int32_t BitLength = 0;
  std::int32_t FixedLength = 0;  // StringT / OctetStringT length in bits
  std::string Encodig;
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
  std::string Name;
  std::string Description;
  std::unique_ptr<TSimpleDataType> SimpleTD;

  std::string GetAccessRightRestrictionStr() const { return access_rights_text(AccessRightRestriction); }
};

struct TComplexDataType {
  TActualComplexDataType ActualComplexDataType = acdtNONE;
  std::string Id;
  bool SubIndexAccessSupPresent = false;
  bool SubIndexAccessSup = false;
  std::int32_t Count = 0;
  std::int32_t BitLength = 0;
  // The element type of an ArrayT (at most one) and the items of a RecordT, in document order.
  std::vector<std::unique_ptr<TSimpleDataType>> ArrayElement;
  std::vector<std::unique_ptr<TRecordItem>> RecordItems;

  std::string Get_ActualComplexDataType() const { return complex_type_name(ActualComplexDataType); }
};

struct TDataType {
  bool IsSimpleDataType = true;
  bool IsDataTypeRef = false;
  std::string Ref_DataTypeId;
  std::unique_ptr<TSimpleDataType> SimpleDataType;
  std::unique_ptr<TComplexDataType> ComplexDataType;

  const std::string& id() const;
};

struct TDataTypeCollection {
  std::vector<std::unique_ptr<TDataType>> ListDataType;

  int GetDTIndex(const std::string& id) const;
  const TDataType* find(const std::string& id) const;
};

struct TRecordItemInfo {
  std::int32_t Subindex = 0;
  std::string DefaultValue;
  bool ModifiesOtherVariables = false;
  bool ExcludedFromDataStorage = false;
};

struct TVariable {
  TVariableType VarType = vtVariable;
  std::string Id;
  TAccessRights AccessRights = arRW;
  bool Dynamic_V = false;
  bool ModifiesOtherVariables = false;
  bool ExcludedFromDataStorage = false;
  std::int32_t Index = 1;
  std::string DefaultValue;
  std::unique_ptr<TDataType> DataType;
  std::vector<TRecordItemInfo> RecordItemInfoList;
  std::string Name;
  std::string Description;
  std::int32_t FixedLengthRestriction = 0;
  std::vector<TValueItem> SingleValueRangeList;  // not filled by the reader
  std::vector<std::string> StdRecordItemRefList;   // not filled by the reader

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
  const TVariable* Get_Variables(const std::string& Index, const std::string& SubIndex, const TIODD& IODD) const;
  const TVariable* Get_Variables_IDs(const std::string& VarIDs) const;
};

struct TCondition {
  std::string VariableId;
  std::int32_t SubIndex = 0;
  std::int32_t Value = 0;
};

struct TProcessDataInOut {
  std::string Id;
  std::int32_t BitLength = 0;
  std::string Name;
  std::unique_ptr<TDataType> DataType = std::make_unique<TDataType>();

  const TDataType* GetDataType(const TIODD& aIODD) const;
  std::string Get_DataTypeStr(const TIODD& aIODD) const;
  // The data type with a reference resolved in the device's collection.
  const TDataType* resolved_type(const TIODD& aIODD) const;
};

struct TProcessData {
  std::string Id;
  std::unique_ptr<TCondition> Condition;
  std::unique_ptr<TProcessDataInOut> ProcessDataIn;
  std::unique_ptr<TProcessDataInOut> ProcessDataOut;
};

struct TProcessDataCollection {
  std::vector<std::unique_ptr<TProcessData>> ProcessData_List;
};

struct TEventData {
  std::int32_t Code = -1;
  std::string EventType;
  std::string Name;
  std::string Description;
};

struct TEventCollection {
  // Standard events a device refers to: the objects of the standard definitions, not owned here.
  std::vector<const TEventData*> StdEventRef_List;
  std::vector<std::unique_ptr<TEventData>> Event_List;
};

struct TMenuVariableRef {
  std::string VariableId, Gradient, Offset, UnitCode, AccessRightRestriction, DisplayFormat;
};
struct TMenuRecordItemRef {
  std::string VariableId, SubIndex, Gradient, Offset, UnitCode, AccessRightRestriction, DisplayFormat;
};
using TMenuRef = std::variant<TMenuVariableRef, TMenuRecordItemRef>;

struct TMenu {
  std::string Id;
  std::string Name;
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
  std::string Lang_Code_Primary;
  std::vector<std::string> List_Ids;
  std::vector<std::string> PriLang_Values;
  std::vector<std::string> OtherLang;  // never filled

  // Position of the id, letter case ignored; -1 when absent.
  int Find_ID(const std::string& ID) const;
  bool Get_Value_From_ID(const std::string& ID, std::string& Value) const;
  void Erase_All();

 private:
  mutable std::unordered_map<std::string, int> index_;  // upper-cased id -> first position
  mutable std::size_t indexed_ = 0;
};

struct TPhysicalLayer {
  std::string BitRate;
  std::string MinCycleTime;
  bool SIOSupported = false;
  std::string MSequenceCapability;

  // 1, 2, 3 for COM1..COM3; 0 when there is none.
  std::int32_t Get_BitRate() const;
  // Microseconds; 0 when empty or not a number.
  std::int32_t Get_MinCycleTime() const;
};

struct TDocumentInfo {
  std::string Version, ReleaseDate, Copyright;
};

struct TProfileHeader {
  std::string ProfileIdentification;
  TProfileRevision ProfileRevision = prPR10;
  std::string ProfileName, ProfileSource, ProfileClassID, ISO15745Part, ISO15745Edition, ProfileTechnology;
};

struct TDeviceVariant {
  std::string ProductId, DeviceSymbol, DeviceIcon, Name, Description;
};

struct TDeviceIdentity {
  std::string VendorId, VendorName, DeviceId, VendorText, VendorUrl, VendorLogo, DeviceName, DeviceFamily;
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
  TExtTextCol ExtTextCol;
  TDataTypeCollection DataTypeCollection;
  TVariableCollection VariableCollection;
  TEventCollection EventCollection;
};

struct DecodeResult {
  enum class Status { Ok, Missing, Error } status = Status::Ok;
  std::string error;  // names the file and the reason
  bool ok() const { return status == Status::Ok; }
};

class TIODD {
 public:
  TIODD();
  ~TIODD();
  TIODD(const TIODD&) = delete;
  TIODD& operator=(const TIODD&) = delete;

  // Folder of the standard definitions files.
  std::filesystem::path StandardDef_Path;

  // Decodes one file into this object: the simple decode reads the identity and the
  // texts only. A missing file leaves the object untouched; a file that is not
  // well-formed or lacks a required part stops with an error, keeping what was read.
  DecodeResult Decode_IODD(const std::filesystem::path& IODD_FileName, bool Simple_Decode);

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
  std::string GetDesc_ExtTextCol(bool StdDef, const std::string& Text) const;

  // The data type collection a reference is resolved in.
  const TDataTypeCollection& scope(bool VarRef) const {
    return VarRef ? SD_DataTypeCollection() : ProfileBody.DeviceFunction.DataTypeCollection;
  }

 private:
  friend class IoddReader;
  std::filesystem::path file_;
  std::shared_ptr<const StandardDefinitions> sd_;
};

}  // namespace cf
