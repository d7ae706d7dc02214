/*
 * Turns the stored XML into the port model and back. read_channel_file parses the file into a
 * ChannelFile whose channel entries are handles into its document, so they and the text views
 * taken from them last only as long as that object. Reading lays values over items that already
 * exist: the caller first builds a port's items from the device description, then the apply
 * functions fill in what was stored. Writing appends to nodes the caller has just made, under the
 * same element and attribute names the readers look for.
 */
#include "core/channels/channel_file.h"

#include "core/app/file_util.h"
#include "core/app/text_util.h"

#include <unordered_map>

namespace cf {

namespace xml = set_access_xml;

void read_channel_file(const std::filesystem::path& file, std::size_t limit, ChannelFile& out, bool keep_bytes) {
  // The old handles and document go before the buffer they point into is replaced.
  out.channels.clear();
  out.doc.reset();
  out.bytes.clear();
  // A configuration of large devices holds a big file: parsed where it was read, no copy
  // but the one asked for.
  std::size_t size = 0;
  out.status = read_whole_file(file, out.parsed, size);
  if (!out.status) return;
  // The copy is taken before parsing, because load_buffer_inplace writes into the buffer it
  // parses; taken later, it would no longer equal the file.
  if (keep_bytes) out.bytes.assign(out.parsed.get(), size);
  const pugi::xml_parse_result parsed = out.doc.load_buffer_inplace(out.parsed.get(), size, kStoredXmlParse);
  if (!parsed) {
    out.status = LoadStatus::malformed_file(file, parsed.description(), parsed.offset);
    return;
  }
  const pugi::xml_node list = first_element(out.doc).child(xml::kChannelList);
  for (pugi::xml_node element = list.first_child(); element && out.channels.size() < limit;
       element = element.next_sibling()) {
    // Comments and stray text do not count towards the limit. An element counts whatever its name,
    // so a channel's place in the list is its port number from 0.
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

// The case must match: "IO-Link" stays, while "io-link" or an unknown word becomes "Disable".
std::string normalised_mode(std::string_view mode) { return std::string(is_port_mode(mode) ? mode : "Disable"); }

// The readers compare with exactly "True", so another spelling here would load as false.
const char* flag_text(bool b) { return b ? "True" : "False"; }

void set_attr(pugi::xml_node n, const char* name, const std::string& value) {
  n.append_attribute(name).set_value(value.c_str());
}

// Items that are not enabled are written too, so their values survive a reload. Length, Access,
// Name and the other descriptive attributes are not read back by apply_stored_variables, which
// leaves them as the description gave them.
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
    // RealCode is written, not the text in Code_, because Event_Get_Index searches RealCode when
    // the file is read back.
    set_attr(n, xml::kCode, std::to_string(e.RealCode));
    set_attr(n, xml::kTimeOut, e.TimeOut);
    set_attr(n, xml::kPosition, e.Position);
    set_attr(n, xml::kBit, e.Bit);
    set_attr(n, xml::kMnemonic, e.Mnemonic);
    set_attr(n, xml::kName, e.Name);
  }
}

}  // namespace

void apply_stored_pd(pugi::xml_node record, TProcDataObjValue& item) {
  // A missing attribute empties the field rather than keeping what the item held: without
  // Gradient, a gradient of "1" becomes "".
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
  // The newline keeps the two parts apart: without it, Index 1 with SubIndex 23 and Index 12 with
  // SubIndex 3 would both give the key 123. emplace leaves an existing key alone, so a repeated
  // key keeps its first item.
  for (std::size_t k = 0; k < ch.Var_List.size(); ++k)
    by_key.emplace(ch.Var_List[k].Index + '\n' + ch.Var_List[k].SubIndex, k);
  for_each_element(variables, [&](pugi::xml_node v) {
    std::string key(attr_or(v, xml::kIndex, ""));
    key += '\n';
    key += attr_or(v, xml::kSubIndex, "");
    const auto found = by_key.find(key);
    // A record that matches no item is dropped, and an item without a record keeps the values it
    // was built with. Of two records with the same key, the later one wins.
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
    // The fallback replaces the item's own value, so a record without TimeOut gives 1000, not the
    // model's default of 0.
    item.TimeOut = attr_or(e, xml::kTimeOut, "1000");
    item.Position = attr_or(e, xml::kPosition, "0");
    item.Bit = attr_or(e, xml::kBit, "0");
    item.Mnemonic = attr_or(e, xml::kMnemonic, "0");
  });
}

void write_pins(pugi::xml_node f, const TChannel_IOLink& ch) {
  // Written even when empty, so that a port without a device still has the element from which its
  // mode and pins are read.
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

void write_items(pugi::xml_node element, const TChannel_IOLink& ch) {
  write_variables(element.append_child(xml::kVariables), ch);
  write_process_data(element.append_child(xml::kProcessData), ch);
  write_events(element.append_child(xml::kEvents), ch);
}

}  // namespace cf
