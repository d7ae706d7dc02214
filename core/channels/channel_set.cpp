#include "core/channels/channel_set.h"

#include "core/iodd/catalog.h"
#include "core/iodd/package.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

#include "core/app/file_util.h"
#include "core/app/text_util.h"
#include "core/channels/channel_file.h"
#include "core/comm/comm_params.h"
#include "core/lang/text_ids.h"

namespace cf {

namespace fs = std::filesystem;
namespace xml = set_access_xml;

namespace {

// Item counts are bounded: a subindex is one byte, and process data never exceed 32 octets.
constexpr std::int32_t kMaxVariableElements = 255;
constexpr std::int32_t kMaxProcessDataElements = 256;

constexpr const char* kPdInput = "V_ProcessDataInput";
constexpr const char* kPdOutput = "V_ProcessDataOutput";

std::int64_t bytes_of(std::int64_t bits) { return bits <= 0 ? 0 : (bits + 7) / 8; }

// Byte length of a bit length text; a text that is not a number counts as `fallback` bits.
std::int64_t bytes_of_text(std::string_view bits, std::int64_t fallback) {
  const auto v = parse_int64(bits);
  return bytes_of(v ? *v : fallback);
}

int clamp_int(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

struct Scaling {
  std::string gradient = "1";
  std::string offset = "0";
  std::string unit;
};

// Whatever a menu reference leaves out is the description's own default.
template <typename Ref>
Scaling scaling_of(const Ref& r) {
  Scaling s;
  if (!r.Gradient.empty()) s.gradient = std::string(r.Gradient);
  if (!r.Offset.empty()) s.offset = std::string(r.Offset);
  s.unit = std::string(r.UnitCode);
  return s;
}

Scaling variable_scaling(const TIODD& d, bool in) {
  const char* target = in ? kPdInput : kPdOutput;
  for (const auto& menu : d.ProfileBody.DeviceFunction.UserInterface.MenuCollection.Menu_List)
    for (const TMenuRef& ref : menu->MenuVariableRef_List)
      if (const auto* v = std::get_if<TMenuVariableRef>(&ref))
        if (v->VariableId == target && (!v->Gradient.empty() || !v->Offset.empty() || !v->UnitCode.empty()))
          return scaling_of(*v);
  return {};
}

// The first record item reference with a gradient or an offset, for every subindex of
// the process data variable: one pass over the menus for a whole record.
std::unordered_map<std::int64_t, Scaling> record_item_scalings(const TIODD& d, bool in) {
  const char* target = in ? kPdInput : kPdOutput;
  std::unordered_map<std::int64_t, Scaling> found;
  for (const auto& menu : d.ProfileBody.DeviceFunction.UserInterface.MenuCollection.Menu_List)
    for (const TMenuRef& ref : menu->MenuVariableRef_List)
      if (const auto* r = std::get_if<TMenuRecordItemRef>(&ref))
        if (r->VariableId == target && (!r->Gradient.empty() || !r->Offset.empty()))
          if (const auto sub = parse_int64(trim(r->SubIndex))) found.emplace(*sub, scaling_of(*r));
  return found;
}

const TComplexDataType* complex_of(const TDataType* t) {
  return t && !t->IsSimpleDataType ? t->ComplexDataType.get() : nullptr;
}

// The items of one variable; with `names`, the name and type texts of own variables.
void variable_items(const TVariable& V, bool VarRef, const TIODD& d, bool names, std::vector<TVarObjValue>& out) {
  const bool own = !VarRef && names;
  const std::string name = own ? d.GetDesc_ExtTextCol(false, V.Name) : std::string();
  TVarObjValue head;
  head.Index = std::to_string(V.Index);
  head.Dimension = V.Get_Length(d, VarRef);
  head.Access = V.Get_AccessRights();
  head.total_bit_length = head.Dimension;
  const TComplexDataType* cx = complex_of(V.resolved_type(d, VarRef));
  const bool array = cx && cx->ActualComplexDataType == acdtArrayT;
  const bool record = cx && cx->ActualComplexDataType == acdtRecordT;
  head.subindexAccessSupported = "0";
  if (array || record) {
    head.subindexAccessSupported = cx->SubIndexAccessSupPresent && cx->SubIndexAccessSup ? "1" : "0";
    head.SubindexAccSupPresent = cx->SubIndexAccessSupPresent;
  }
  head.SubIndex_Present = (array && cx->ArrayElement.size() == 1) || (record && !cx->RecordItems.empty());
  if (own) {
    head.Name = name;
    head.VarType = V.Get_DataType(d, VarRef);
  }
  out.push_back(head);

  auto item = [&](std::string subindex, std::string dimension, std::string bit_offset) {
    TVarObjValue v;
    v.Index = head.Index;
    v.SubIndex = std::move(subindex);
    v.Dimension = std::move(dimension);
    v.Access = head.Access;
    v.total_bit_length = head.total_bit_length;
    v.subindexAccessSupported = head.subindexAccessSupported;
    v.SubindexAccSupPresent = head.SubindexAccSupPresent;
    v.bit_offset = std::move(bit_offset);
    return v;
  };
  if (array && cx->ArrayElement.size() == 1) {
    // Array elements are addressed by subindex 1 ... count.
    const TSimpleDataType& element = *cx->ArrayElement.front();
    const std::int32_t count = std::min(cx->Count, kMaxVariableElements);
    for (std::int32_t i = 1; i <= count; ++i) {
      TVarObjValue v = item(std::to_string(i), simple_length(element), "0");
      if (own) {
        v.Name = name;
        v.VarType = simple_type_name(element.ActualSimpleDataType);
      }
      out.push_back(std::move(v));
    }
  } else if (record) {
    for (const auto& ri : cx->RecordItems) {
      TVarObjValue v =
          item(std::to_string(ri->SubIndex), ri->SimpleTD->Get_Length(d, VarRef), std::to_string(ri->BitOffset));
      if (own) {
        v.Name = d.GetDesc_ExtTextCol(false, ri->Name);
        v.VarType = ri->SimpleTD->Get_ActualSimpleDataType(d, VarRef);
      }
      out.push_back(std::move(v));
    }
  }
}

// Standard variable references first, then the device's own variables.
std::vector<TVarObjValue> all_variable_items(const TIODD& d, bool names) {
  std::vector<TVarObjValue> items;
  const TVariableCollection& vars = d.ProfileBody.DeviceFunction.VariableCollection;
  items.reserve(vars.StdVar_List.size() + vars.Var_List.size());
  for (const auto& ref : vars.StdVar_List)
    if (const TVariable* std_var = ref->Get_Index_Var_Ref(d)) variable_items(*std_var, true, d, names, items);
  for (const auto& v : vars.Var_List) variable_items(*v, false, d, names, items);
  return items;
}

// The item of a process data side of a simple type, placed at P.
TProcDataObjValue simple_process_data_item(const TProcessDataInOut& pd, const TSimpleDataType& type, const TIODD& d,
                                           std::int64_t P, bool names) {
  TProcDataObjValue v;
  v.variableId = std::string(pd.Id);
  const bool boolean = type.ActualSimpleDataType == asdtBooleanT;
  v.BitLength = boolean && pd.BitLength == 0 ? "1" : std::to_string(pd.BitLength);
  v.position = std::to_string(P);
  if (names) {
    v.Name = d.GetDesc_ExtTextCol(false, pd.Name);
    v.VarType = pd.Get_DataTypeStr(d);
  }
  return v;
}

// Array elements numbered 1 ... count from P: booleans packed eight to a byte, others
// one after the other; `end` receives the first byte after them.
void array_process_data_items(const TProcessDataInOut& pd, const TComplexDataType& cx, bool in, const TIODD& d,
                              std::int64_t P, std::int64_t& end, bool names, ProcDataList& items) {
  if (cx.ArrayElement.size() != 1) return;
  const TSimpleDataType& element = *cx.ArrayElement.front();
  const Scaling s = variable_scaling(d, in);
  const bool packed = element.ActualSimpleDataType == asdtBooleanT;
  const std::string length = simple_length(element);
  const std::string name = names ? d.GetDesc_ExtTextCol(false, pd.Name) : std::string();
  const std::int32_t count = std::clamp(cx.Count, 0, kMaxProcessDataElements);
  std::int64_t cursor = P;
  for (std::int32_t k = 1; k <= count; ++k) {
    TProcDataObjValue v;
    v.variableId = std::string(pd.Id);
    v.SubIndex = std::to_string(k);
    v.BitLength = length;
    v.gradient = s.gradient;
    v.offset = s.offset;
    v.unitCode = s.unit;
    if (packed) {
      v.position = std::to_string(P + (k - 1) / 8);
      v.bit = std::to_string((k - 1) % 8);
    } else {
      v.position = std::to_string(cursor);
      cursor += bytes_of_text(length, 1);
    }
    if (names) {
      v.Name = name;
      v.VarType = simple_type_name(element.ActualSimpleDataType);
    }
    items.push_back(std::move(v));
  }
  end = packed ? P + bytes_of(count) : cursor;
}

// Record items from P: consecutive booleans share a byte, everything else starts on a
// new byte; `end` receives the first byte after them.
void record_process_data_items(const TProcessDataInOut& pd, const TComplexDataType& cx, bool in, const TIODD& d,
                               std::int64_t P, std::int64_t& end, bool names, ProcDataList& items) {
  std::int64_t C = P;
  std::int64_t L = 0;
  int b = 0;
  std::string T;
  const auto scalings = record_item_scalings(d, in);
  for (const auto& ri : cx.RecordItems) {
    const std::string type = ri->SimpleTD->Get_ActualSimpleDataType(d, false);
    std::string length = ri->SimpleTD->Get_Length(d, false);
    if (type == "BooleanT" && length.empty()) length = "1";
    if (type == T && type == "BooleanT") {
      if (++b == 8) {
        b = 0;
        C += 1;
      }
    } else {
      C += L;
      b = 0;
    }
    const auto scaling = scalings.find(ri->SubIndex);
    const Scaling s = scaling == scalings.end() ? Scaling{} : scaling->second;
    TProcDataObjValue v;
    v.variableId = std::string(pd.Id);
    v.SubIndex = std::to_string(ri->SubIndex);
    v.BitLength = length;
    v.BitOffset = std::to_string(ri->BitOffset);
    v.gradient = s.gradient;
    v.offset = s.offset;
    v.unitCode = s.unit;
    v.position = std::to_string(C);
    v.bit = std::to_string(b);
    if (names) {
      v.Name = d.GetDesc_ExtTextCol(false, ri->Name);
      v.VarType = type;
    }
    items.push_back(std::move(v));
    L = bytes_of_text(length, 1);
    T = type;
  }
  end = C + L;
}

// The items of one ProcessDataIn/Out placed from P (with `names`, their name and type
// texts); `end` receives the first byte after them.
ProcDataList process_data_items(const TProcessDataInOut& pd, bool in, const TIODD& d, std::int64_t P, std::int64_t& end,
                                bool names) {
  ProcDataList items;
  end = P;
  const TDataType* t = pd.resolved_type(d);
  if (!t) return items;
  if (t->IsSimpleDataType) {
    if (!t->SimpleDataType) return items;
    items.push_back(simple_process_data_item(pd, *t->SimpleDataType, d, P, names));
    end = P + bytes_of_text(items.back().BitLength, 1);
    return items;
  }
  const TComplexDataType* cx = t->ComplexDataType.get();
  if (!cx) return items;
  if (cx->ActualComplexDataType == acdtArrayT) array_process_data_items(pd, *cx, in, d, P, end, names, items);
  if (cx->ActualComplexDataType == acdtRecordT) record_process_data_items(pd, *cx, in, d, P, end, names, items);
  return items;
}

}  // namespace

ChannelSet::ChannelSet(const AppPaths& paths, fs::path configuration_folder)
    : paths_(paths), folder_(std::move(configuration_folder)) {}

ChannelSet::~ChannelSet() = default;

ProcDataList describe_process_data(const TIODD& d, const TProcessDataInOut& pd, bool in) {
  std::int64_t end = 0;
  return process_data_items(pd, in, d, 0, end, true);
}

LoadStatus ChannelSet::create_channels() {
  PortLayout layout;
  const ParGenFile par_gen = read_par_gen(AppPaths::par_gen_file(folder_));
  if (par_gen.status && par_gen[Comm::IOLink_SelectDevice])
    layout = port_layout(device_variant_index(*par_gen[Comm::IOLink_SelectDevice]));
  Num_Channels = layout.ports;
  NChannelsA = layout.class_a;
  NChannelsB = layout.class_b;
  ports_.clear();
  ports_.resize(static_cast<std::size_t>(Num_Channels));
  for (int i = 0; i < Num_Channels; ++i) {
    channel(i).Pin4Mode = "Disable";
    channel(i).TypeA = i >= NChannelsB;
  }
  return par_gen.status;
}

bool ChannelSet::changed_on_disk() const { return file_bytes(file()) != opened_bytes_; }

LoadStatus ChannelSet::open() {
  par_gen_status_ = create_channels();
  Load_Configuration();
  return file_status_;
}

std::vector<Message> ChannelSet::device_messages() const {
  std::vector<Message> messages;
  for (const Port& p : ports_)
    if (p.problem) messages.push_back(*p.problem);
  return messages;
}

std::unique_ptr<TIODD> ChannelSet::decode(int c, const fs::path& file, std::optional<Message>& problem) const {
  auto d = std::make_unique<TIODD>();
  d->StandardDef_Path = paths_.iolink_stadef();
  const LoadStatus decoded = d->Decode_IODD(file, false);
  if (decoded) return d;
  const std::string reason = decoded.is_missing() ? decoded.description() : decoded.what();
  problem = error_message(ui::kIoddUnreadable, {std::int64_t{c + 1}, path_utf8(file.filename()), reason});
  return nullptr;
}

const TProcessData* ChannelSet::selected_process_data(int c) const {
  const TIODD* d = iodd(c);
  if (!d) return nullptr;
  const auto& list = d->ProfileBody.DeviceFunction.ProcessDataCollection.ProcessData_List;
  const int k = channel(c).ProcDataCondition;
  if (k < 0 || static_cast<std::size_t>(k) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(k)].get();
}

void ChannelSet::Find_First_Address_Data_Free(int RowInUse, int& Num_In, int& Num_Out) const {
  std::int64_t in = 0;
  std::int64_t out = 0;
  auto span = [](const std::optional<ProcDataList>& list, std::int64_t& end) {
    if (!list) return;
    for (const TProcDataObjValue& p : *list) {
      const auto pos = parse_int64(p.position);
      end = std::max(end, (pos ? *pos : 0) + bytes_of_text(p.BitLength, 0));
    }
  };
  for (int i = 0; i < RowInUse && i < Num_Channels; ++i) {
    const TChannel_IOLink& ch = channel(i);
    span(ch.ProcDataIn_List, in);
    span(ch.ProcDataOut_List, out);
    in += 1;  // the pin byte
    if (ch.Pin4Mode == "DOut") out += 1;
    in += bytes_of(static_cast<std::int64_t>(ch.Event_List.size()));
  }
  Num_In = clamp_int(in);
  Num_Out = clamp_int(out);
}

void ChannelSet::Create_List_Variables(int c) {
  TChannel_IOLink& ch = channel(c);
  const TIODD* d = iodd(c);
  if (!d) return;
  // Names are filled just before saving.
  std::vector<TVarObjValue> items = all_variable_items(*d, true);
  if (ch.Var_List.empty())
    ch.Var_List = std::move(items);
  else
    ch.Var_List.insert(ch.Var_List.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

int ChannelSet::Insert_ProcessData(int c, const TProcessDataInOut& aProccData, bool ProcessDataIN, const TIODD& d,
                                   int add_Data) {
  std::int64_t end = add_Data;
  ProcDataList items = process_data_items(aProccData, ProcessDataIN, d, add_Data, end, true);
  auto& list = channel(c).pd_list(ProcessDataIN);
  if (!items.empty()) {
    if (!list) list.emplace();
    list->insert(list->end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }
  return clamp_int(end);
}

int ChannelSet::Create_List_ProcessDataIn(int c, int add_Data) {
  const TProcessData* pd = selected_process_data(c);
  if (!pd || !pd->ProcessDataIn) return add_Data;
  return Insert_ProcessData(c, *pd->ProcessDataIn, true, *iodd(c), add_Data);
}

int ChannelSet::Create_List_ProcessDataOut(int c, int add_Data) {
  const TProcessData* pd = selected_process_data(c);
  if (!pd || !pd->ProcessDataOut) return add_Data;
  return Insert_ProcessData(c, *pd->ProcessDataOut, false, *iodd(c), add_Data);
}

int ChannelSet::Create_List_Event(int c, int add_Data) {
  TChannel_IOLink& ch = channel(c);
  const TIODD* d = iodd(c);
  if (!d) return add_Data;
  std::int64_t P = add_Data;
  int b = 0;
  auto insert = [&](const TEventData& e, bool standard) {
    TEventObjValue v;
    v.RealCode = e.Code;
    v.Code_ = std::to_string(e.Code);
    v.Name = d->GetDesc_ExtTextCol(standard, e.Name);
    v.Description = d->GetDesc_ExtTextCol(standard, e.Description);
    v.EventType = std::string(e.EventType);
    v.Position = std::to_string(P);
    v.Bit = std::to_string(b);
    ch.Event_List.push_back(std::move(v));
    if (++b > 7) {
      b = 0;
      ++P;
    }
  };
  const TEventCollection& events = d->ProfileBody.DeviceFunction.EventCollection;
  for (const TEventData* e : events.StdEventRef_List)
    if (e) insert(*e, true);
  for (const auto& e : events.Event_List)
    if (e) insert(*e, false);
  if (b != 0) ++P;
  return clamp_int(P);
}

void ChannelSet::place_new_device(int c) {
  TChannel_IOLink& ch = channel(c);
  int in = 0;
  int out = 0;
  Find_First_Address_Data_Free(c, in, out);
  Create_List_Variables(c);
  const auto& variants = iodd(c)->ProfileBody.DeviceFunction.ProcessDataCollection.ProcessData_List;
  if (ch.ProcDataCondition < 0 || static_cast<std::size_t>(ch.ProcDataCondition) >= variants.size())
    ch.ProcDataCondition = 0;
  in = Create_List_ProcessDataIn(c, in);
  Create_List_ProcessDataOut(c, out);
  ch.Pin2_Pos = std::to_string(in);
  ch.Pin2_Bit = "0";
  ch.Pin4_Pos = std::to_string(in);
  ch.Pin4_Bit = "1";
  Create_List_Event(c, in + 1);
}

std::optional<Message> ChannelSet::bind(int c, const std::string& catalog_file_name) {
  std::error_code ec;
  const auto not_in_catalog = [&] {
    return error_message(ui::kIoddNotInCatalog, {catalog_file_name, path_utf8(paths_.iodd_catalog())});
  };
  if (c < 0 || c >= Num_Channels) return not_in_catalog();
  const auto found = catalog_file(paths_, catalog_file_name);
  if (!found) return not_in_catalog();
  const fs::path source = *found;

  const fs::path target = iodd_folder() / utf8_path(catalog_file_name);
  // Binding a stale copy would map a device the user did not choose.
  const auto not_copied = [&](const std::string& reason) {
    return error_message(ui::kIoddNotCopied, {std::int64_t{c + 1}, catalog_file_name, reason});
  };
  fs::create_directories(iodd_folder(), ec);
  if (ec) return not_copied(ec.message());
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  if (const LoadStatus read = read_whole_file(source, bytes, size); !read) return not_copied(read.description());
  // The copy replaces the configuration's file in one step (a link there is replaced,
  // not written through), so a crash never leaves a cut-off description.
  if (const auto reason = replace_file(target, std::string_view(bytes.get(), size))) return not_copied(*reason);
  // Its pictures travel with it, so a configuration moved elsewhere still shows them.
  for (const std::string& picture : referenced_pictures(std::string_view(bytes.get(), size))) {
    const auto picture_bytes = file_bytes(source.parent_path() / utf8_path(picture));
    if (picture_bytes) (void)replace_file(iodd_folder() / utf8_path(picture), *picture_bytes);
  }

  TChannel_IOLink& ch = channel(c);
  std::optional<Message> problem;
  auto d = decode(c, target, problem);
  if (!d) return problem;  // the channel keeps what it had
  forget_kept_items(c);
  ports_[static_cast<std::size_t>(c)].device = std::move(d);
  ch.Clear_Items();
  ch.IODD_File = catalog_file_name;
  place_new_device(c);
  return std::nullopt;
}

void ChannelSet::remove_device(int c) {
  if (c < 0 || c >= Num_Channels) return;
  ports_[static_cast<std::size_t>(c)].device.reset();
  forget_kept_items(c);
  TChannel_IOLink& ch = channel(c);
  ch.IODD_File.clear();
  ch.Clear_Items();
}

void ChannelSet::forget_kept_items(int c) {
  ports_[static_cast<std::size_t>(c)].kept_items.reset();
  ports_[static_cast<std::size_t>(c)].problem.reset();
}

std::optional<Message> ChannelSet::bind_io_link(int c, const std::string& catalog_file_name) {
  if (auto refusal = bind(c, catalog_file_name)) return refusal;
  set_mode(c, "IO-Link");
  return std::nullopt;
}

void ChannelSet::unbind(int c) {
  if (c < 0 || c >= Num_Channels) return;
  remove_device(c);
  TChannel_IOLink& ch = channel(c);
  if (ch.Pin4Mode == "IO-Link") ch.Pin4Mode = "Disable";
}

bool ChannelSet::is_mode(std::string_view mode) {
  return mode == "Disable" || mode == "IO-Link" || mode == "DIn" || mode == "DOut";
}

bool ChannelSet::set_mode(int c, const std::string& mode) {
  if (c < 0 || c >= Num_Channels || !is_mode(mode)) return false;
  channel(c).Pin4Mode = mode;
  return true;
}

bool ChannelSet::select_variant(int c, int index) {
  if (c < 0 || c >= Num_Channels || !iodd(c)) return false;
  const auto& variants = iodd(c)->ProfileBody.DeviceFunction.ProcessDataCollection.ProcessData_List;
  if (index < 0 || static_cast<std::size_t>(index) >= variants.size()) return false;
  TChannel_IOLink& ch = channel(c);
  ch.ProcDataCondition = index;
  ch.ProcessData_Erase();
  Create_List_ProcessDataIn(c, 0);
  Create_List_ProcessDataOut(c, 0);
  return true;
}

namespace {

std::string_view attr_or(pugi::xml_node n, const char* name, const char* fallback) {
  return stored_text(n, name, fallback);
}

std::string normalised_mode(std::string_view mode) { return std::string(ChannelSet::is_mode(mode) ? mode : "Disable"); }

void apply_stored_pd(pugi::xml_node record, TProcDataObjValue& item) {
  item.gradient = attr_or(record, xml::kGradient, "");
  item.offset = attr_or(record, xml::kOffset, "");
  item.unitCode = attr_or(record, xml::kUnitCode, "");
  item.position = attr_or(record, xml::kPosition, "");
  item.bit = attr_or(record, xml::kBit, "");
}

void read_pins(pugi::xml_node f, TChannel_IOLink& ch) {
  ch.Pin4Mode = normalised_mode(attr_or(f, xml::kPin4Mode, "Disable"));
  ch.ReadPin2 = attr_or(f, xml::kReadPin2, "N");
  ch.Pin2_Pos = attr_or(f, xml::kPin2Pos, "");
  ch.Pin2_Bit = attr_or(f, xml::kPin2Bit, "");
  ch.Pin2_Inv = attr_or(f, xml::kPin2Inv, "N");
  ch.Pin2_In_Type = attr_or(f, xml::kPin2InType, "None");
  ch.Pin2_Mne = attr_or(f, xml::kPin2Mne, "");
  ch.Pin4_Pos = attr_or(f, xml::kPin4Pos, "");
  ch.Pin4_Bit = attr_or(f, xml::kPin4Bit, "");
  ch.Pin4_Inv = attr_or(f, xml::kPin4Inv, "N");
  ch.Pin4_Mne = attr_or(f, xml::kPin4Mne, "");
  ch.TimeOut = attr_or(f, xml::kTimeOut, "");
}

// Stored variables find their items by (Index, SubIndex), the first match as Get_Index does.
void apply_stored_variables(pugi::xml_node variables, TChannel_IOLink& ch) {
  std::unordered_map<std::string, std::size_t> by_key;
  by_key.reserve(ch.Var_List.size());
  for (std::size_t k = 0; k < ch.Var_List.size(); ++k)
    by_key.emplace(ch.Var_List[k].Index + '\n' + ch.Var_List[k].SubIndex, k);
  for_each_element(variables, [&](pugi::xml_node v) {
    std::string key(attr_or(v, xml::kIndex, ""));
    key += '\n';
    key += attr_or(v, xml::kSubIndex, "");
    const auto found = by_key.find(key);
    if (found == by_key.end()) return;
    TVarObjValue& item = ch.Var_List[found->second];
    item.Value = attr_or(v, xml::kValue, "");
    item.Enable = attr_or(v, xml::kEnable, "") == "True";
    item.Position = attr_or(v, xml::kPosition, "");
    item.Bit = attr_or(v, xml::kBit, "");
    item.Time = attr_or(v, xml::kTime, "");
    item.On_CMD = attr_or(v, xml::kOnCMD, "") == "True";
    item.On_Change = attr_or(v, xml::kOnChange, "") == "True";
    item.On_Timer = attr_or(v, xml::kOnTimer, "") == "True";
    item.ReadTime = attr_or(v, xml::kReadTime, "");
    item.ReadPos = attr_or(v, xml::kReadPos, "");
    item.ReadBit = attr_or(v, xml::kReadBit, "");
  });
}

// Stored events find their items by code.
void apply_stored_events(pugi::xml_node events, TChannel_IOLink& ch) {
  for_each_element(events, [&](pugi::xml_node e) {
    const auto code = parse_int32(attr_or(e, xml::kCode, ""));
    const int k = ch.Event_Get_Index(code ? *code : -1);
    if (k < 0) return;
    TEventObjValue& item = ch.Event_List[static_cast<std::size_t>(k)];
    item.Enable = attr_or(e, xml::kEnable, "") == "True";
    item.TimeOut = attr_or(e, xml::kTimeOut, "1000");
    item.Position = attr_or(e, xml::kPosition, "0");
    item.Bit = attr_or(e, xml::kBit, "0");
    item.Mnemonic = attr_or(e, xml::kMnemonic, "0");
  });
}

constexpr const char* kItemElements[] = {xml::kVariables, xml::kProcessData, xml::kEvents};

}  // namespace

void ChannelSet::Load_Configuration() {
  ChannelFile stored;
  read_channel_file(file(), static_cast<std::size_t>(Num_Channels), stored);
  file_status_ = stored.status;
  // What was opened, to tell at saving whether another program changed the file since.
  opened_bytes_ = file_status_.is_missing() ? std::nullopt : std::optional<std::string>(std::move(stored.bytes));
  if (!file_status_) return;
  int counter = 0;  // provisional positions, over the bound channels in order
  for (std::size_t i = 0; i < stored.channels.size(); ++i)
    load_channel(static_cast<int>(i), stored.channels[i], counter);
}

void ChannelSet::load_channel(int c, const StoredChannel& stored, int& counter) {
  TChannel_IOLink& ch = channel(c);
  ch.IODD_File.clear();
  const pugi::xml_node f = stored.file;
  if (!f) return;
  ch.IODD_File = attr_or(f, xml::kFileName, "");
  int s_in = 0;
  int s_out = 0;
  const bool bound = load_device(c, counter, s_in, s_out);
  read_pins(f, ch);
  if (!bound) {
    if (ports_[static_cast<std::size_t>(c)].problem) {
      // The mapping of a device that cannot be read now is kept as stored, to be saved back.
      auto kept = std::make_unique<pugi::xml_document>();
      for (const char* name : kItemElements)
        if (const pugi::xml_node n = stored.element.child(name)) kept->append_copy(n);
      ports_[static_cast<std::size_t>(c)].kept_items = std::move(kept);
    }
    return;
  }
  apply_stored_variables(stored.variables, ch);
  if (stored.process_data) apply_stored_process_data(c, stored.process_data, s_in, s_out, counter);
  apply_stored_events(stored.events, ch);
}

// Decodes the stored description of channel c and builds its items at the provisional
// positions; false when the channel has none or it cannot be read (then noted).
bool ChannelSet::load_device(int c, int& counter, int& s_in, int& s_out) {
  const std::string& name = channel(c).IODD_File;
  if (name.empty()) return false;
  std::optional<Message>& problem = ports_[static_cast<std::size_t>(c)].problem;
  // A stored name must never lead outside the configuration's IODD folder.
  if (!is_plain_name(name)) {
    problem = error_message(ui::kIoddUnreadable, {std::int64_t{c + 1}, name, "not a file name"});
    return false;
  }
  auto d = decode(c, iodd_folder() / utf8_path(name), problem);
  if (!d) return false;
  ports_[static_cast<std::size_t>(c)].device = std::move(d);
  Create_List_Variables(c);
  s_in = counter;
  counter = Create_List_ProcessDataIn(c, counter);
  s_out = counter;
  counter = Create_List_ProcessDataOut(c, counter);
  counter = Create_List_Event(c, counter);
  return true;
}

// The stored variant is rebuilt from the channel's provisional starts, then in records
// are matched by position and out records by (VariableId, SubIndex): the stored in
// records carry no key that every file writes the same way.
void ChannelSet::apply_stored_process_data(int c, pugi::xml_node pd, int s_in, int s_out, int& counter) {
  TChannel_IOLink& ch = channel(c);
  const auto condition = parse_int32(pd.child(xml::kProcessDataCondition).child_value());
  ch.ProcDataCondition = condition ? *condition : 0;
  ch.ProcessData_Erase();
  Create_List_ProcessDataIn(c, s_in);
  counter = Create_List_ProcessDataOut(c, s_out);
  std::size_t n = 0;
  for_each_element(pd.child(xml::kProcessDataIn), [&](pugi::xml_node r) {
    // Extra in records have no item to go to.
    if (ch.ProcDataIn_List && n < ch.ProcDataIn_List->size()) apply_stored_pd(r, (*ch.ProcDataIn_List)[n]);
    ++n;
  });
  for_each_element(pd.child(xml::kProcessDataOut), [&](pugi::xml_node r) {
    const int k = ch.PD_Get_Index(false, attr_or(r, xml::kVariableId, ""), attr_or(r, xml::kSubIndex, ""));
    if (k >= 0) apply_stored_pd(r, (*ch.ProcDataOut_List)[static_cast<std::size_t>(k)]);
  });
}

namespace {

const char* flag_text(bool b) { return b ? "True" : "False"; }

void set_attr(pugi::xml_node n, const char* name, const std::string& value) {
  n.append_attribute(name).set_value(value.c_str());
}

void write_pins(pugi::xml_node f, const TChannel_IOLink& ch) {
  set_attr(f, xml::kFileName, ch.IODD_File);
  set_attr(f, xml::kPin4Mode, ch.Pin4Mode);
  set_attr(f, xml::kReadPin2, ch.ReadPin2);
  set_attr(f, xml::kPin2Pos, ch.Pin2_Pos);
  set_attr(f, xml::kPin2Bit, ch.Pin2_Bit);
  set_attr(f, xml::kPin2Inv, ch.Pin2_Inv);
  set_attr(f, xml::kPin2InType, ch.Pin2_In_Type);
  set_attr(f, xml::kPin2Mne, ch.Pin2_Mne);
  set_attr(f, xml::kPin4Pos, ch.Pin4_Pos);
  set_attr(f, xml::kPin4Bit, ch.Pin4_Bit);
  set_attr(f, xml::kPin4Inv, ch.Pin4_Inv);
  set_attr(f, xml::kPin4Mne, ch.Pin4_Mne);
  set_attr(f, xml::kTimeOut, ch.TimeOut);
}

void write_variables(pugi::xml_node vars, const TChannel_IOLink& ch) {
  for (const TVarObjValue& v : ch.Var_List) {
    pugi::xml_node n = vars.append_child(xml::kVariable);
    n.append_attribute(xml::kEnable).set_value(flag_text(v.Enable));
    set_attr(n, xml::kIndex, v.Index);
    set_attr(n, xml::kSubIndex, v.SubIndex);
    set_attr(n, xml::kValue, v.Value);
    set_attr(n, xml::kPosition, v.Position);
    set_attr(n, xml::kBit, v.Bit);
    set_attr(n, xml::kTime, v.Time);
    n.append_attribute(xml::kOnCMD).set_value(flag_text(v.On_CMD));
    n.append_attribute(xml::kOnChange).set_value(flag_text(v.On_Change));
    n.append_attribute(xml::kOnTimer).set_value(flag_text(v.On_Timer));
    set_attr(n, xml::kLength, v.Dimension);
    set_attr(n, xml::kAccess, v.Access);
    set_attr(n, xml::kReadTime, v.ReadTime);
    set_attr(n, xml::kReadPos, v.ReadPos);
    set_attr(n, xml::kReadBit, v.ReadBit);
    set_attr(n, xml::kTotalbitlength, v.total_bit_length);
    set_attr(n, xml::kSubindexAccessSupported, v.subindexAccessSupported);
    set_attr(n, xml::kBitoffset, v.bit_offset);
    set_attr(n, xml::kName, v.Name);
    set_attr(n, xml::kVarType, v.VarType);
  }
}

void write_process_data(pugi::xml_node pd, const TChannel_IOLink& ch) {
  pd.append_child(xml::kProcessDataCondition).text().set(std::to_string(ch.ProcDataCondition).c_str());
  for (bool in : {true, false}) {
    const auto& items = ch.pd_list(in);
    if (!items) continue;
    pugi::xml_node side = pd.append_child(in ? xml::kProcessDataIn : xml::kProcessDataOut);
    for (const TProcDataObjValue& p : *items) {
      pugi::xml_node n = side.append_child(xml::kPDRecord);
      set_attr(n, xml::kVariableId, p.variableId);
      set_attr(n, xml::kSubIndex, p.SubIndex);
      set_attr(n, xml::kBitLength, p.BitLength);
      set_attr(n, xml::kGradient, p.gradient);
      set_attr(n, xml::kOffset, p.offset);
      set_attr(n, xml::kUnitCode, p.unitCode);
      set_attr(n, xml::kPosition, p.position);
      set_attr(n, xml::kBit, p.bit);
      set_attr(n, xml::kBitOffset, p.BitOffset);
      set_attr(n, xml::kName, p.Name);
      set_attr(n, xml::kVarType, p.VarType);
    }
  }
}

void write_events(pugi::xml_node events, const TChannel_IOLink& ch) {
  for (const TEventObjValue& e : ch.Event_List) {
    pugi::xml_node n = events.append_child(xml::kEvent);
    n.append_attribute(xml::kEnable).set_value(flag_text(e.Enable));
    set_attr(n, xml::kCode, std::to_string(e.RealCode));
    set_attr(n, xml::kTimeOut, e.TimeOut);
    set_attr(n, xml::kPosition, e.Position);
    set_attr(n, xml::kBit, e.Bit);
    set_attr(n, xml::kMnemonic, e.Mnemonic);
    set_attr(n, xml::kName, e.Name);
  }
}

}  // namespace

std::optional<Message> ChannelSet::Save_Configuration() {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(xml::kRoot);
  doc.append_child(pugi::node_comment).set_value(ProductIdentity::version_comment);
  pugi::xml_node list = root.append_child(xml::kChannelList);
  for (std::size_t c = 0; c < ports_.size(); ++c) {
    const TChannel_IOLink& ch = channel(c);
    pugi::xml_node element = list.append_child(xml::kChannel);
    write_pins(element.append_child(xml::kIODDFile), ch);
    if (ch.IODD_File.empty()) continue;
    if (const auto& kept = ports_[c].kept_items) {
      for (pugi::xml_node n = kept->first_child(); n; n = n.next_sibling()) element.append_copy(n);
      continue;
    }
    write_variables(element.append_child(xml::kVariables), ch);
    write_process_data(element.append_child(xml::kProcessData), ch);
    write_events(element.append_child(xml::kEvents), ch);
  }
  std::string written;
  if (auto failure = save_xml_file(doc, file(), &written)) return failure;
  file_status_ = LoadStatus::success(file());
  opened_bytes_ = std::move(written);
  return std::nullopt;
}

}  // namespace cf
