// Reads IODD files and the IO-Link standard definitions into the model.
#include <cctype>
#include <charconv>
#include <cstring>
#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

#include <pugixml.hpp>

#include "app/file_util.h"
#include "app/text_util.h"
#include "iodd/iodd_model.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Stops the decode; what was read so far stays in the model.
struct DecodeError {
  std::string reason;
  std::string file;  // empty: the description being decoded
};

// Element and attribute names are compared without their namespace prefix: real
// IODDs use a default namespace, some a prefix.
const char* local_name(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

bool is(pugi::xml_node n, const char* name) { return std::strcmp(local_name(n.name()), name) == 0; }

pugi::xml_node child(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && is(c, name)) return c;
  return {};
}

template <typename F>
void for_each_element(pugi::xml_node parent, F&& f) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) f(c);
}

// Name compared upper-cased after trimming.
std::string upper_name(pugi::xml_node n) { return upper(trim(local_name(n.name()))); }

pugi::xml_attribute attr(pugi::xml_node n, const char* name) { return n.attribute(name); }

std::string text_or(pugi::xml_node n, const char* name, const char* fallback = "") {
  const pugi::xml_attribute a = attr(n, name);
  return a ? a.value() : fallback;
}

void guarded(pugi::xml_node n, const char* name, std::string& field) {
  if (const pugi::xml_attribute a = attr(n, name)) field = a.value();
}

std::string required(pugi::xml_node n, const char* name) {
  const pugi::xml_attribute a = attr(n, name);
  if (!a) throw DecodeError{std::string("element ") + local_name(n.name()) + " lacks the required attribute " + name, {}};
  return a.value();
}

bool boolean(pugi::xml_node n, const char* name) { return std::strcmp(n.attribute(name).value(), "true") == 0; }

std::int32_t integer(pugi::xml_node n, const char* name, std::int32_t fallback) {
  const pugi::xml_attribute a = attr(n, name);
  if (!a) return fallback;
  const auto v = parse_int32(a.value());
  return v ? *v : fallback;
}

std::int64_t integer64(pugi::xml_node n, const char* name) {
  const auto v = parse_int64(n.attribute(name).value());
  return v ? *v : 0;
}

float float32(pugi::xml_node n, const char* name) {
  const char* s = n.attribute(name).value();
  const char* end = s + std::strlen(s);
  float v = 0;
  const auto r = std::from_chars(s, end, v);
  return r.ec == std::errc() && r.ptr == end ? v : 0.0f;
}

// The xsi:type of a type element, trimmed and upper-cased.
std::string xsi_type(pugi::xml_node n) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* colon = std::strchr(name, ':');
    if (colon && std::strcmp(colon + 1, "type") == 0) return upper(trim(a.value()));
  }
  return {};
}

// "textId" of a child element such as Name: child guarded, attribute required.
void child_text_id(pugi::xml_node parent, const char* element, std::string& field) {
  if (const pugi::xml_node c = child(parent, element)) field = required(c, "textId");
}

// The same where a missing attribute just leaves the field empty.
void child_text_id_optional(pugi::xml_node parent, const char* element, std::string& field) {
  if (const pugi::xml_node c = child(parent, element)) guarded(c, "textId", field);
}

bool simple_kind(const std::string& name, TActualSimpleDataType& kind) {
  static const std::pair<const char*, TActualSimpleDataType> kinds[] = {
      {"BOOLEANT", asdtBooleanT}, {"UINTEGERT", asdtUIntegerT},       {"INTEGERT", asdtIntegerT},
      {"FLOAT32T", asdtFloat32T}, {"STRINGT", asdtStringT},           {"OCTETSTRINGT", asdtOctetStringT},
      {"TIMET", asdtTimeT},       {"TIMESPANT", asdtTimeSpanT}};
  for (const auto& [n, k] : kinds)
    if (name == n) {
      kind = k;
      return true;
    }
  return false;
}

std::int32_t octets_to_bits(std::int32_t octets) {
  const std::int64_t bits = std::int64_t{octets} * 8;
  return bits > INT32_MAX ? INT32_MAX : bits < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(bits);
}

void Read_SingleValueRange(pugi::xml_node XmlSVR, TSimpleDataType& app_SDT) {
  const std::string name = upper_name(XmlSVR);
  const bool single = name == "SINGLEVALUE";
  if (!single && name != "VALUERANGE") return;
  std::string item_name;
  child_text_id_optional(XmlSVR, "Name", item_name);
  switch (app_SDT.ActualSimpleDataType) {
    case asdtBooleanT:
      if (single) {
        auto& v = std::get<TBooleanValueT>(app_SDT.SingleValueRange.emplace_back(std::in_place_type<TBooleanValueT>));
        v.Value = boolean(XmlSVR, "value");
        v.Name = item_name;
      }
      break;
    case asdtUIntegerT:
    case asdtIntegerT: {
      auto& v = std::get<TIntegerValueRangeT>(
          app_SDT.SingleValueRange.emplace_back(std::in_place_type<TIntegerValueRangeT>));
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
    case asdtFloat32T: {
      auto& v = std::get<TFloat32ValueRangeT>(
          app_SDT.SingleValueRange.emplace_back(std::in_place_type<TFloat32ValueRangeT>));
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

void Decode_SimpleDataType(pugi::xml_node main_xml, const std::string& DataType, TSimpleDataType& app_SDT) {
  app_SDT.Id = text_or(main_xml, "id");
  simple_kind(DataType, app_SDT.ActualSimpleDataType);
  switch (app_SDT.ActualSimpleDataType) {
    case asdtUIntegerT:
    case asdtIntegerT:
      app_SDT.BitLength = integer(main_xml, "bitLength", 0);
      break;
    case asdtStringT:
      app_SDT.FixedLength = octets_to_bits(integer(main_xml, "fixedLength", 0));
      app_SDT.Encodig = text_or(main_xml, "encoding");
      break;
    case asdtOctetStringT:
      app_SDT.FixedLength = octets_to_bits(integer(main_xml, "fixedLength", 0));
      break;
    default:
      break;
  }
  app_SDT.SingleValueRange.clear();
  switch (app_SDT.ActualSimpleDataType) {
    case asdtBooleanT:
    case asdtUIntegerT:
    case asdtIntegerT:
    case asdtFloat32T:
      for_each_element(main_xml, [&](pugi::xml_node c) { Read_SingleValueRange(c, app_SDT); });
      break;
    default:
      break;
  }
}

// A simple type from a SimpleDatatype element; none when its type is not simple.
std::unique_ptr<TSimpleDataType> read_simple_element(pugi::xml_node simple) {
  const std::string type = xsi_type(simple);
  TActualSimpleDataType kind;
  if (!simple_kind(type, kind)) return nullptr;
  auto t = std::make_unique<TSimpleDataType>();
  Decode_SimpleDataType(simple, type, *t);
  return t;
}

void read_record_items(pugi::xml_node record, TComplexDataType& c) {
  c.RecordItems.clear();
  for_each_element(record, [&](pugi::xml_node x) {
    auto item = std::make_unique<TRecordItem>();
    item->SubIndex = integer(x, "subindex", 1);
    item->BitOffset = integer(x, "bitOffset", 0);
    bool keep = false;
    if (const pugi::xml_node simple = child(x, "SimpleDatatype")) {
      item->SimpleTD = read_simple_element(simple);
      keep = item->SimpleTD != nullptr;
    } else if (const pugi::xml_node ref = child(x, "DatatypeRef")) {
      item->SimpleTD = std::make_unique<TSimpleDataType>();
      item->SimpleTD->IsSimpleDataRef = true;
      if (const pugi::xml_attribute id = ref.attribute("datatypeId")) {
        item->SimpleTD->DataTypeId = id.value();
        keep = true;
      }
    }
    child_text_id_optional(x, "Name", item->Name);
    child_text_id_optional(x, "Description", item->Description);
    if (keep) c.RecordItems.push_back(std::move(item));
  });
}

// True when XmlDT defines a type (now in App_DT); a reference still fills App_DT.
bool Read_DataType(pugi::xml_node XmlDT, TDataType& App_DT) {
  const std::string element = upper_name(XmlDT);
  if (element == "DATATYPEREF") {
    App_DT.IsDataTypeRef = true;
    App_DT.Ref_DataTypeId = required(XmlDT, "datatypeId");
    return false;
  }
  if (element != "DATATYPE") return false;
  App_DT.IsDataTypeRef = false;
  App_DT.Ref_DataTypeId.clear();
  const std::string type = xsi_type(XmlDT);
  TActualSimpleDataType kind;
  if (simple_kind(type, kind)) {
    App_DT.IsSimpleDataType = true;
    App_DT.ComplexDataType.reset();
    App_DT.SimpleDataType = std::make_unique<TSimpleDataType>();
    Decode_SimpleDataType(XmlDT, type, *App_DT.SimpleDataType);
    return true;
  }
  App_DT.IsSimpleDataType = false;
  App_DT.SimpleDataType.reset();
  App_DT.ComplexDataType = std::make_unique<TComplexDataType>();
  TComplexDataType& c = *App_DT.ComplexDataType;
  c.Id = text_or(XmlDT, "id");
  if (const pugi::xml_attribute sub = XmlDT.attribute("subindexAccessSupported")) {
    c.SubIndexAccessSupPresent = true;
    c.SubIndexAccessSup = std::strcmp(sub.value(), "true") == 0;
  }
  if (type == "ARRAYT") {
    c.ActualComplexDataType = acdtArrayT;
    c.Count = integer(XmlDT, "count", 0);
    if (XmlDT.first_child()) {
      c.ArrayElement.clear();
      if (const pugi::xml_node simple = child(XmlDT, "SimpleDatatype"))
        if (auto element_type = read_simple_element(simple)) c.ArrayElement.push_back(std::move(element_type));
    }
  } else if (type == "RECORDT") {
    c.ActualComplexDataType = acdtRecordT;
    c.BitLength = integer(XmlDT, "bitLength", 0);
    if (XmlDT.first_child()) read_record_items(XmlDT, c);
  }
  return true;
}

void read_datatype_collection(pugi::xml_node collection, TDataTypeCollection& into) {
  for_each_element(collection, [&](pugi::xml_node x) {
    auto t = std::make_unique<TDataType>();
    if (Read_DataType(x, *t)) into.ListDataType.push_back(std::move(t));
  });
}

// A variable's or process data's Datatype / DatatypeRef children.
void read_type_children(pugi::xml_node parent, std::unique_ptr<TDataType>& into) {
  if (const pugi::xml_node dt = child(parent, "Datatype")) {
    into = std::make_unique<TDataType>();
    Read_DataType(dt, *into);
  }
  if (const pugi::xml_node ref = child(parent, "DatatypeRef")) {
    into = std::make_unique<TDataType>();
    Read_DataType(ref, *into);
  }
}

TAccessRights access_rights(pugi::xml_node n) {
  const char* v = n.attribute("accessRights").value();
  if (std::strcmp(v, "rw") == 0) return arRW;
  if (std::strcmp(v, "ro") == 0) return arRO;
  return arWO;
}

// Own variables and standard variable references; anything else is rejected.
void Read_Variable(pugi::xml_node x, TVariableCollection& into) {
  const std::string name = upper_name(x);
  if (name == "VARIABLE") {
    auto v = std::make_unique<TVariable>();
    v->VarType = vtVariable;
    v->Id = text_or(x, "id");
    v->AccessRights = access_rights(x);
    v->Dynamic_V = boolean(x, "dynamic");
    v->ModifiesOtherVariables = boolean(x, "modifiesOtherVariables");
    v->ExcludedFromDataStorage = boolean(x, "excludedFromDataStorage");
    v->Index = integer(x, "index", 1);
    v->DefaultValue = text_or(x, "defaultValue");
    child_text_id(x, "Name", v->Name);
    child_text_id(x, "Description", v->Description);
    read_type_children(x, v->DataType);
    for_each_element(x, [&](pugi::xml_node info) {
      if (!is(info, "RecordItemInfo")) return;
      TRecordItemInfo r;
      r.Subindex = integer(info, "subindex", 0);
      r.DefaultValue = text_or(info, "defaultValue");
      r.ModifiesOtherVariables = boolean(info, "modifiesOtherVariables");
      r.ExcludedFromDataStorage = boolean(info, "excludedFromDataStorage");
      v->RecordItemInfoList.push_back(std::move(r));
    });
    into.Var_List.push_back(std::move(v));
  } else if (name == "STDVARIABLEREF") {
    auto v = std::make_unique<TVariable>();
    v->VarType = vtStdVarRef;
    v->Id = text_or(x, "id");
    v->DefaultValue = text_or(x, "defaultValue");
    v->FixedLengthRestriction = integer(x, "fixedLengthRestriction", 1);
    v->ExcludedFromDataStorage = boolean(x, "excludedFromDataStorage");
    into.StdVar_List.push_back(std::move(v));
  }
}

std::int32_t event_code(pugi::xml_node x) { return integer(x, "code", -1); }

void read_own_event(pugi::xml_node x, TEventCollection& into) {
  const std::int32_t code = event_code(x);
  if (code < 0) return;
  auto e = std::make_unique<TEventData>();
  e->Code = code;
  guarded(x, "type", e->EventType);
  child_text_id_optional(x, "Name", e->Name);
  child_text_id_optional(x, "Description", e->Description);
  into.Event_List.push_back(std::move(e));
}

void read_text_collection(pugi::xml_node collection, TExtTextCol& into, bool only_text_elements) {
  const pugi::xml_node primary = child(collection, "PrimaryLanguage");
  if (!primary) return;
  into.Lang_Code_Primary = required(primary, "xml:lang");
  into.Erase_All();
  for_each_element(primary, [&](pugi::xml_node t) {
    if (only_text_elements && !is(t, "Text")) return;
    into.List_Ids.push_back(required(t, "id"));
    into.PriLang_Values.push_back(required(t, "value"));
  });
}

// Parses in place: the document points into `bytes`, which must outlive it.
bool load_document(const fs::path& file, std::string& bytes, pugi::xml_document& doc, std::string& error) {
  if (!read_file(file, bytes)) {
    error = "the file cannot be read";
    return false;
  }
  const pugi::xml_parse_result r = doc.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default);
  if (!r) {
    error = std::string(r.description()) + " at offset " + std::to_string(r.offset);
    return false;
  }
  return true;
}

// Standard definitions are read once per file version and shared by every description.
std::shared_ptr<const StandardDefinitions> load_standard_definitions(const fs::path& file) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, fs::file_time_type, std::uintmax_t>, std::shared_ptr<const StandardDefinitions>>
      cache;
  static const auto empty = std::make_shared<const StandardDefinitions>();

  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return empty;
  const auto key = std::make_tuple(path_utf8(file), fs::last_write_time(file, ec), fs::file_size(file, ec));
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
  }

  std::string bytes;
  pugi::xml_document doc;
  std::string error;
  if (!load_document(file, bytes, doc, error)) throw DecodeError{error, path_utf8(file)};
  const pugi::xml_node root = first_element(doc);
  if (!root || !is(root, "IODDStandardDefinitions"))
    throw DecodeError{"the root element IODDStandardDefinitions is missing", path_utf8(file)};

  auto sd = std::make_shared<StandardDefinitions>();
  try {
    if (const pugi::xml_node texts = child(root, "ExternalTextCollection"))
      read_text_collection(texts, sd->ExtTextCol, true);
    sd->DataTypeCollection.ListDataType.clear();
    if (const pugi::xml_node types = child(root, "DatatypeCollection"))
      read_datatype_collection(types, sd->DataTypeCollection);
    if (const pugi::xml_node vars = child(root, "VariableCollection"))
      for_each_element(vars, [&](pugi::xml_node x) { Read_Variable(x, sd->VariableCollection); });
    if (const pugi::xml_node events = child(root, "EventCollection"))
      for_each_element(events, [&](pugi::xml_node x) {
        if (upper_name(x) == "EVENT") read_own_event(x, sd->EventCollection);
      });
  } catch (const DecodeError& e) {
    throw DecodeError{e.reason, path_utf8(file)};
  }
  sd->ExtTextCol.Find_ID("");  // build the lookup now: shared objects are never changed later

  std::lock_guard<std::mutex> lock(mutex);
  return cache.emplace(key, std::move(sd)).first->second;
}

}  // namespace

// Fills a TIODD; the section readers carry the names the rest of the system knows them by.
class IoddReader {
 public:
  explicit IoddReader(TIODD& iodd) : m_(iodd) {}

  void decode(pugi::xml_node root, bool simple) {
    if (!simple) {
      Read_DocumentInfo(root);
      Read_ProfileHeader(root);
      Read_StandardDef();
    }
    Read_ProfileBody(root, simple);
    Read_ExternalTextCollection(root);
    if (!simple) Read_CommNetworkProfile(root);
  }

 private:
  void Read_DocumentInfo(pugi::xml_node root) {
    const pugi::xml_node info = child(root, "DocumentInfo");
    if (!info) return;
    m_.DocumentInfo.Version = required(info, "version");
    m_.DocumentInfo.ReleaseDate = required(info, "releaseDate");
    m_.DocumentInfo.Copyright = required(info, "copyright");
  }

  void Read_ProfileHeader(pugi::xml_node root) {
    const pugi::xml_node h = child(root, "ProfileHeader");
    if (!h) return;
    TProfileHeader& p = m_.ProfileHeader;
    auto text = [](pugi::xml_node parent, const char* name, std::string& field) {
      if (const pugi::xml_node c = child(parent, name)) field = c.child_value();
    };
    text(h, "ProfileIdentification", p.ProfileIdentification);
    if (const pugi::xml_node rev = child(h, "ProfileRevision"))
      p.ProfileRevision = std::strcmp(rev.child_value(), "1.1") == 0 ? prPR11 : prPR10;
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
    m_.sd_ = load_standard_definitions(m_.StandardDef_Path / name);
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
    if (const pugi::xml_node vars = child(function, "VariableCollection"))
      for_each_element(vars, [&](pugi::xml_node x) { Read_Variable(x, f.VariableCollection); });
    if (const pugi::xml_node pds = child(function, "ProcessDataCollection"))
      for_each_element(pds, [&](pugi::xml_node x) { Read_ProcessData(x); });
    if (const pugi::xml_node events = child(function, "EventCollection"))
      for_each_element(events, [&](pugi::xml_node x) { Read_Event(x); });
    if (const pugi::xml_node ui = child(function, "UserInterface"))
      if (const pugi::xml_node menus = child(ui, "MenuCollection"))
        for_each_element(menus, [&](pugi::xml_node x) { Read_Menu(x); });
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
        if (!is(v, "DeviceVariant")) return;
        auto dv = std::make_unique<TDeviceVariant>();
        guarded(v, "productId", dv->ProductId);
        guarded(v, "deviceSymbol", dv->DeviceSymbol);
        guarded(v, "deviceIcon", dv->DeviceIcon);
        child_text_id(v, "Name", dv->Name);
        child_text_id(v, "Description", dv->Description);
        d.DeviceVariant_List.push_back(std::move(dv));
      });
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
    auto io = std::make_unique<TProcessDataInOut>();
    guarded(x, "id", io->Id);
    if (x.attribute("bitLength")) io->BitLength = integer(x, "bitLength", 0);
    child_text_id_optional(x, "Name", io->Name);
    if (const pugi::xml_node dt = child(x, "Datatype")) Read_DataType(dt, *io->DataType);
    if (const pugi::xml_node ref = child(x, "DatatypeRef")) Read_DataType(ref, *io->DataType);
    return io;
  }

  void Read_ProcessData(pugi::xml_node x) {
    auto pd = std::make_unique<TProcessData>();
    pd->Id = text_or(x, "id");
    if (const pugi::xml_node c = child(x, "Condition")) {
      pd->Condition = std::make_unique<TCondition>();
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
    const std::string name = upper_name(x);
    if (name == "EVENT") {
      read_own_event(x, events);
    } else if (name == "STDEVENTREF") {
      if (const TEventData* std_event = m_.Get_Event_SD(event_code(x))) events.StdEventRef_List.push_back(std_event);
    }
  }

  void Read_Menu(pugi::xml_node x) {
    auto menu = std::make_unique<TMenu>();
    menu->Id = text_or(x, "id");
    for_each_element(x, [&](pugi::xml_node c) {
      if (is(c, "Name")) {
        guarded(c, "textId", menu->Name);
      } else if (is(c, "VariableRef")) {
        TMenuVariableRef r;
        guarded(c, "variableId", r.VariableId);
        guarded(c, "gradient", r.Gradient);
        guarded(c, "offset", r.Offset);
        guarded(c, "unitCode", r.UnitCode);
        guarded(c, "accessRightRestriction", r.AccessRightRestriction);
        guarded(c, "displayFormat", r.DisplayFormat);
        menu->MenuVariableRef_List.push_back(std::move(r));
      } else if (is(c, "RecordItemRef")) {
        TMenuRecordItemRef r;
        guarded(c, "variableId", r.VariableId);
        guarded(c, "subindex", r.SubIndex);
        guarded(c, "gradient", r.Gradient);
        guarded(c, "offset", r.Offset);
        guarded(c, "unitCode", r.UnitCode);
        guarded(c, "accessRightRestriction", r.AccessRightRestriction);
        guarded(c, "displayFormat", r.DisplayFormat);
        menu->MenuVariableRef_List.push_back(std::move(r));
      }
    });
    m_.ProfileBody.DeviceFunction.UserInterface.MenuCollection.Menu_List.push_back(std::move(menu));
  }

  void Read_ExternalTextCollection(pugi::xml_node root) {
    if (const pugi::xml_node texts = child(root, "ExternalTextCollection"))
      read_text_collection(texts, m_.ExtTextCol, false);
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
    if (const pugi::xml_attribute sio = n.attribute("sioSupported")) {
      std::string v = trim(sio.value());
      for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      p.SIOSupported = v == "true";
    }
    guarded(n, "mSequenceCapability", p.MSequenceCapability);
  }

  TIODD& m_;
};

DecodeResult TIODD::Decode_IODD(const fs::path& IODD_FileName, bool Simple_Decode) {
  DecodeResult result;
  std::error_code ec;
  if (!fs::is_regular_file(IODD_FileName, ec)) {
    result.status = DecodeResult::Status::Missing;
    return result;
  }
  file_ = IODD_FileName;
  auto fail = [&](const std::string& reason) {
    result.status = DecodeResult::Status::Error;
    result.error = path_utf8(IODD_FileName) + ": " + reason;
    return result;
  };
  std::string bytes;
  pugi::xml_document doc;
  std::string error;
  if (!load_document(IODD_FileName, bytes, doc, error)) return fail(error);
  const pugi::xml_node root = first_element(doc);
  if (!root || !is(root, "IODevice")) return fail("the root element IODevice is missing");
  try {
    IoddReader(*this).decode(root, Simple_Decode);
  } catch (const DecodeError& e) {
    result.status = DecodeResult::Status::Error;
    result.error = (e.file.empty() ? path_utf8(IODD_FileName) : e.file) + ": " + e.reason;
  }
  return result;
}

}  // namespace cf
