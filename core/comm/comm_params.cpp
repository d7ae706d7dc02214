/*
 * A constant table drives how the communication parameters are read, checked and written: it has
 * one row per element of ParGen.xml, found by its position. A stored file passes through
 * read_par_gen, which keeps missing elements apart from empty ones, and then editor_values, which
 * fills the gaps and normalises check boxes and the variant. Typed values enter through
 * apply_comm_value, check_communication judges the whole set, and write_par_gen turns it back into
 * XML without checking it again. Refusals travel as an optional Message; an empty one means
 * accepted.
 */
#include "core/comm/comm_params.h"

#include <algorithm>
#include <cstdio>

#include "core/app/app_paths.h"
#include "core/base/file_util.h"
#include "core/base/ip_address.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

namespace {

using enum CommKind;

// comm_field uses the enum value as an index into this table, so the assertions below stop the
// build when a row is missing or out of order. The empty default of IOLink_SelectDevice never
// reaches the editor: comm_editor_defaults replaces it, because the variant names are put together
// at run time.
constexpr CommField kFields[] = {
    {Comm::Eth_Conn_Device_Name, "Eth_Conn_Device_Name", "", 31, Text, false, 0xFF},
    {Comm::Eth_Conn_DHCP_Cable, "Eth_Conn_DHCP_Cable", "0", 0, Flag},
    {Comm::Eth_Conn_DHCP_WiFi, "Eth_Conn_DHCP_WiFi", "0", 0, Flag},
    {Comm::Eth_Conn_Enable_DNS, "Eth_Conn_Enable_DNS", "0", 0, Flag},
    {Comm::Eth_Conn_Primary_DNS1, "Eth_Conn_Primary_DNS1", "8", 0, Number},
    {Comm::Eth_Conn_Primary_DNS2, "Eth_Conn_Primary_DNS2", "8", 0, Number},
    {Comm::Eth_Conn_Primary_DNS3, "Eth_Conn_Primary_DNS3", "8", 0, Number},
    {Comm::Eth_Conn_Primary_DNS4, "Eth_Conn_Primary_DNS4", "8", 0, Number},
    {Comm::Eth_Conn_Secondary_DNS1, "Eth_Conn_Secondary_DNS1", "8", 0, Number},
    {Comm::Eth_Conn_Secondary_DNS2, "Eth_Conn_Secondary_DNS2", "8", 0, Number},
    {Comm::Eth_Conn_Secondary_DNS3, "Eth_Conn_Secondary_DNS3", "4", 0, Number},
    {Comm::Eth_Conn_Secondary_DNS4, "Eth_Conn_Secondary_DNS4", "4", 0, Number},
    {Comm::IOLink_SelectDevice, "IOLink_SelectDevice", "", 0, Variant},  // the first variant
    {Comm::Modbus_TCP_Slave_IP1, "Modbus_TCP_Slave_IP1", "192", 0, Number},
    {Comm::Modbus_TCP_Slave_IP2, "Modbus_TCP_Slave_IP2", "168", 0, Number},
    {Comm::Modbus_TCP_Slave_IP3, "Modbus_TCP_Slave_IP3", "0", 0, Number},
    {Comm::Modbus_TCP_Slave_IP4, "Modbus_TCP_Slave_IP4", "5", 0, Number},
    {Comm::Modbus_TCP_Slave_SM1, "Modbus_TCP_Slave_SM1", "255", 0, Number},
    {Comm::Modbus_TCP_Slave_SM2, "Modbus_TCP_Slave_SM2", "255", 0, Number},
    {Comm::Modbus_TCP_Slave_SM3, "Modbus_TCP_Slave_SM3", "255", 0, Number},
    {Comm::Modbus_TCP_Slave_SM4, "Modbus_TCP_Slave_SM4", "0", 0, Number},
    {Comm::Modbus_TCP_Slave_GAT1, "Modbus_TCP_Slave_GAT1", "192", 0, Number},
    {Comm::Modbus_TCP_Slave_GAT2, "Modbus_TCP_Slave_GAT2", "168", 0, Number},
    {Comm::Modbus_TCP_Slave_GAT3, "Modbus_TCP_Slave_GAT3", "0", 0, Number},
    {Comm::Modbus_TCP_Slave_GAT4, "Modbus_TCP_Slave_GAT4", "1", 0, Number},
    {Comm::Modbus_TCP_Slave_EN_GAT, "Modbus_TCP_Slave_EN_GAT", "0", 0, Flag},
    {Comm::Modbus_TCP_Slave_Port, "Modbus_TCP_Slave_Port", "502", 0, Number},
    {Comm::Modbus_TCP_Slave_Read_Input_Register, "Modbus_TCP_Slave_Read_Input_Register", "0", 0, Flag},
    // The gateway's login compares bytes: printable ASCII only, as typed on any keyboard.
    {Comm::WebServer_Username, "WebServer_Username", "", 7, Text, false, 0x7E},
    {Comm::WebServer_Password, "WebServer_Password", "", 7, Text, true, 0x7E},
};
static_assert(std::size(kFields) == kCommCount);

constexpr bool fields_in_enum_order() {
  for (int i = 0; i < kCommCount; ++i)
    if (static_cast<int>(kFields[i].field) != i) return false;
  return true;
}
static_assert(fields_in_enum_order(), "one row per element, in file order");

bool octet_ok(const std::string& text) {
  const auto v = parse_int64(text);
  return v && *v >= 0 && *v <= 255;
}

}  // namespace

const CommField& comm_field(Comm c) { return kFields[static_cast<int>(c)]; }

const char* comm_element(Comm c) { return comm_field(c).element; }

std::optional<Comm> comm_from_element(const std::string& element) {
  for (const CommField& f : kFields)
    if (element == f.element) return f.field;
  return std::nullopt;
}

bool comm_is_flag(Comm c) { return comm_field(c).kind == Flag; }

int comm_max_length(Comm c) { return comm_field(c).max_length; }

CommParams comm_editor_defaults() {
  CommParams p;
  for (const CommField& f : kFields) p[f.field] = f.editor_default;
  p[Comm::IOLink_SelectDevice] = device_variants().front();
  return p;
}

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. Its order is that of kDeviceVariants, which lets port_layout take a
// position found by device_variant_index. A name such as "-A1-4A" is only a suffix and gets the
// device code in front, while a row with own_name is taken as it stands.
const std::vector<std::string>& device_variants() {
  static const std::vector<std::string> variants = [] {
    std::vector<std::string> names;
    for (const DeviceVariant& v : kDeviceVariants)
      names.push_back(v.own_name ? v.name : std::string(ProductIdentity::device_code) + v.name);
    return names;
  }();
  return variants;
}

int device_variant_index(const std::string& text) {
  const auto& v = device_variants();
  for (std::size_t i = 0; i < v.size(); ++i)
    if (equals_ignore_case(v[i], text)) return static_cast<int>(i);
  return -1;
}

// The range check also catches the -1 that device_variant_index returns for an unknown text.
// Position 2, for example, gives 4 ports: 2 of class A and 2 of class B.
PortLayout port_layout(int variant_index) {
  if (variant_index < 0 || variant_index >= static_cast<int>(std::size(kDeviceVariants))) return PortLayout{};
  return kDeviceVariants[variant_index].layout;
}

ParGenFile read_par_gen(const std::filesystem::path& file) {
  ParGenFile r;
  pugi::xml_document doc;
  r.status = load_xml_file(file, doc);
  if (!r.status) return r;
  const pugi::xml_node root = first_element(doc);
  // An element that is there but holds no text is stored as an empty string, not as nothing.
  // editor_values relies on the difference: it keeps the default only for a missing element.
  for (int i = 0; i < kCommCount; ++i)
    if (const pugi::xml_node e = root.child(kFields[i].element))
      r.elements[static_cast<std::size_t>(i)] = e.child_value();
  return r;
}

CommParams editor_values(const ParGenFile& file) {
  CommParams p = comm_editor_defaults();
  for (int i = 0; i < kCommCount; ++i) {
    const Comm c = static_cast<Comm>(i);
    if (!file[c]) continue;
    // A check box text other than "1", such as "true" or an empty one, becomes "0", so flags leave
    // here with one of two texts.
    p[c] = comm_is_flag(c) ? (*file[c] == "1" ? "1" : "0") : *file[c];
  }
  // Set after the loop, so that a "1" stored in the file cannot win.
  p[Comm::Eth_Conn_DHCP_WiFi] = "0";
  const int variant = device_variant_index(p[Comm::IOLink_SelectDevice]);
  p[Comm::IOLink_SelectDevice] = device_variants()[static_cast<std::size_t>(variant < 0 ? 0 : variant)];
  return p;
}

std::optional<Message> write_par_gen(const std::filesystem::path& file, const CommParams& params) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Par_Gen");
  // Appended to the document after the root, so it stands behind the root's closing tag.
  // read_par_gen is not disturbed by it, because it starts from the first element.
  doc.append_child(pugi::node_comment).set_value(ProductIdentity::version_comment);
  for (int i = 0; i < kCommCount; ++i) {
    const Comm c = static_cast<Comm>(i);
    // The conditional yields a temporary string in both cases; binding it to a const reference
    // keeps it alive to the end of the loop body.
    const std::string& value = c == Comm::Eth_Conn_DHCP_WiFi ? std::string("0") : params[c];
    pugi::xml_node e = root.append_child(kFields[i].element);
    if (!value.empty()) e.text().set(value.c_str());
  }
  return save_xml_file(doc, file);
}

namespace {

// The rows whose four numbered elements form one address: Modbus_TCP_Slave_IP for IP1 … IP4.
constexpr Comm kAddressRows[] = {Comm::Modbus_TCP_Slave_IP1, Comm::Modbus_TCP_Slave_SM1, Comm::Modbus_TCP_Slave_GAT1,
                                 Comm::Eth_Conn_Primary_DNS1, Comm::Eth_Conn_Secondary_DNS1};

// Works because each entry of kAddressRows is a first octet, whose element name ends in a single
// digit: Modbus_TCP_Slave_IP1 gives Modbus_TCP_Slave_IP.
std::string address_row_name(Comm first) {
  std::string name = comm_element(first);
  name.pop_back();  // the octet's number
  return name;
}

}  // namespace

std::vector<std::string> comm_address_rows() {
  std::vector<std::string> names;
  for (const Comm first : kAddressRows) names.push_back(address_row_name(first));
  return names;
}

namespace {

// The first character of `value` its field of the image does not hold, as "'x' (U+0078)".
std::optional<std::string> unheld_character(const CommField& f, std::string_view value) {
  if (f.highest_character == 0) return std::nullopt;
  for (std::size_t at = 0; at < value.size();) {
    // At least one byte is consumed even where no valid sequence starts; a length of 0 would keep
    // the loop at the same place forever.
    const std::size_t n = std::max<std::size_t>(utf8_length_at(value, at), 1);
    const char32_t c = utf8_code_point(value.substr(at, n));
    // For the device name the limit is 0xFF: an e with an acute accent (U+00E9) passes, the euro
    // sign (U+20AC) is reported. For the login fields, limited to 0x7E, both are reported.
    if (c < 0x20 || c > f.highest_character) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      return "'" + std::string(value.substr(at, n)) + "' (" + code + ")";
    }
    at += n;
  }
  return std::nullopt;
}

// In no language's words: it stands in every language's sentence.
std::string held_range(const CommField& f) {
  char range[32];
  std::snprintf(range, sizeof range, "U+0020\xE2\x80\x93U+%04X", static_cast<unsigned>(f.highest_character));
  return range;
}

}  // namespace

std::optional<Message> stored_communication_refusal(const ParGenFile& file) {
  if (!file.status) return std::nullopt;
  // The check runs on the values as the editor would show them, so a missing element counts with
  // its default: a file without a port is judged as if it held 502.
  return check_communication(editor_values(file));
}

std::vector<Message> unheld_character_warnings(const ParGenFile& file) {
  std::vector<Message> out;
  for (const CommField& f : kFields)
    if (const auto& value = file[f.field])
      if (const auto unheld = unheld_character(f, *value))
        out.push_back(warning_message(ui::kCommCharacterStored, {std::string(f.element), *unheld, held_range(f)}));
  return out;
}

std::optional<Message> comm_value_problem(const CommField& f, const std::string& value) {
  // Every value goes into ParGen.xml, which cannot carry control characters, and into a
  // field of bank 1 that holds so many characters.
  const std::string element = f.element;
  if (auto problem = typed_text_problem(element, value)) return problem;
  // The limit counts UTF-16 units, so a character beyond U+FFFF uses up two of them: a limit of 7
  // holds three such characters and one plain one.
  if (f.max_length > 0 && utf16_length(value) > static_cast<std::size_t>(f.max_length))
    return error_message(ui::kCommTooLong, {element, std::int64_t{f.max_length}});
  if (const auto unheld = unheld_character(f, value))
    return error_message(ui::kCommCharacterNotHeld, {element, *unheld, held_range(f)});
  return std::nullopt;
}

std::optional<Message> apply_comm_value(CommParams& params, const std::string& element, const std::string& value) {
  // A whole address in one value: its four octets, each checked as if given alone.
  for (const Comm first : kAddressRows) {
    if (!equals_ignore_case(element, address_row_name(first))) continue;
    const auto octets = split_ip(value);
    if (!octets) return error_message(ui::kCommFourOctets, {address_row_name(first), value});
    // The four octets of an address are consecutive in Comm, so first + i reaches each of them.
    // The recursion goes one level deep, because the numbered element names match none of the
    // address row names.
    for (int i = 0; i < 4; ++i)
      if (auto refusal = apply_comm_value(params, comm_element(static_cast<Comm>(static_cast<int>(first) + i)),
                                          (*octets)[static_cast<std::size_t>(i)]))
        return refusal;
    return std::nullopt;
  }
  // Element names as listed, in any case.
  std::optional<Comm> c = comm_from_element(element);
  for (int i = 0; !c && i < kCommCount; ++i)
    if (equals_ignore_case(element, comm_element(static_cast<Comm>(i)))) c = static_cast<Comm>(i);
  if (!c) return error_message(ui::kCommUnknownElement, {element});
  const CommField& f = comm_field(*c);
  if (auto problem = comm_value_problem(f, value)) return problem;
  if (*c == Comm::Eth_Conn_DHCP_WiFi && value != "0") return error_message(ui::kCommWifiDhcpAlwaysOff);
  if (f.kind == Flag && value != "0" && value != "1") return error_message(ui::kCommFlagValue, {element});
  if (f.kind == Variant) {
    const int variant = device_variant_index(value);
    if (variant < 0) return error_message(ui::kCommUnknownVariant, {value});
    params[*c] = device_variants()[static_cast<std::size_t>(variant)];
    return std::nullopt;
  }
  // A number is stored as typed, without a range check: a port of 70000 is taken here and refused
  // later by check_communication.
  params[*c] = value;
  return std::nullopt;
}

std::optional<Message> check_communication(const CommParams& p) {
  struct OctetRule {
    Comm first;                        // four octets from here, in field order
    ui::TextRun errors;                // one message per octet
    std::optional<Comm> applies_when;  // a check box; always when none
  };
  static constexpr OctetRule kRules[] = {
      {Comm::Eth_Conn_Primary_DNS1, ui::kPrimaryDnsOctetInvalid, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Secondary_DNS1, ui::kSecondaryDnsOctetInvalid, Comm::Eth_Conn_Enable_DNS},
      {Comm::Modbus_TCP_Slave_IP1, ui::kSlaveIpOctetInvalid, std::nullopt},
      {Comm::Modbus_TCP_Slave_SM1, ui::kSlaveMaskOctetInvalid, std::nullopt},
      {Comm::Modbus_TCP_Slave_GAT1, ui::kSlaveGatewayOctetInvalid, Comm::Modbus_TCP_Slave_EN_GAT},
  };
  for (const OctetRule& r : kRules) {
    // A group whose check box is off is skipped: with Modbus_TCP_Slave_EN_GAT at "0", a gateway
    // octet of "300" is not refused.
    if (r.applies_when && !p.flag(*r.applies_when)) continue;
    for (int i = 0; i < 4; ++i)
      if (!octet_ok(p[static_cast<Comm>(static_cast<int>(r.first) + i)])) return error_message(r.errors[i]);
  }
  // The gateway keeps port 10000 for its own update service (bank 1 stores it at 0x034).
  const auto port = parse_int64(p[Comm::Modbus_TCP_Slave_Port]);
  if (!port || *port < 0 || *port > 65535 || *port == 10000) return error_message(ui::kSlavePortInvalid);
  // Every value goes into ParGen.xml, which cannot carry control characters.
  for (const CommField& f : kFields)
    if (auto problem = typed_text_problem(f.element, p[f.field])) return problem;
  return std::nullopt;
}

bool reads_input_registers(const ParGenFile& file) {
  // Looks at the stored element directly. editor_values would fill a missing one with the editor
  // default "0" and turn the answer round.
  const auto& mode = file[Comm::Modbus_TCP_Slave_Read_Input_Register];
  return !(mode && *mode == "0");
}

}  // namespace cf
