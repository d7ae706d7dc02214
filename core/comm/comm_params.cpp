#include "comm/comm_params.h"

#include "app/app_paths.h"
#include "app/file_util.h"
#include "app/text_util.h"

namespace cf {

namespace {

constexpr const char* kElements[kCommCount] = {
    "Eth_Conn_Device_Name",    "Eth_Conn_DHCP_Cable",
    "Eth_Conn_DHCP_WiFi",      "Eth_Conn_Enable_DNS",
    "Eth_Conn_Primary_DNS1",   "Eth_Conn_Primary_DNS2",
    "Eth_Conn_Primary_DNS3",   "Eth_Conn_Primary_DNS4",
    "Eth_Conn_Secondary_DNS1", "Eth_Conn_Secondary_DNS2",
    "Eth_Conn_Secondary_DNS3", "Eth_Conn_Secondary_DNS4",
    "IOLink_SelectDevice",     "Modbus_TCP_Slave_IP1",
    "Modbus_TCP_Slave_IP2",    "Modbus_TCP_Slave_IP3",
    "Modbus_TCP_Slave_IP4",    "Modbus_TCP_Slave_SM1",
    "Modbus_TCP_Slave_SM2",    "Modbus_TCP_Slave_SM3",
    "Modbus_TCP_Slave_SM4",    "Modbus_TCP_Slave_GAT1",
    "Modbus_TCP_Slave_GAT2",   "Modbus_TCP_Slave_GAT3",
    "Modbus_TCP_Slave_GAT4",   "Modbus_TCP_Slave_EN_GAT",
    "Modbus_TCP_Slave_Port",   "Modbus_TCP_Slave_Read_Input_Register",
    "WebServer_Username",      "WebServer_Password",
};

// Messages added to the original texts.
constexpr int kMalformedFile = 1125;
constexpr int kWriteFailed = 1126;

bool octet_ok(const std::string& text) {
  const auto v = parse_int64(text);
  return v && *v >= 0 && *v <= 255;
}

}  // namespace

const char* comm_element(Comm c) { return kElements[static_cast<int>(c)]; }

std::optional<Comm> comm_from_element(const std::string& element) {
  for (int i = 0; i < kCommCount; ++i)
    if (element == kElements[i]) return static_cast<Comm>(i);
  return std::nullopt;
}

bool comm_is_flag(Comm c) {
  return c == Comm::Eth_Conn_DHCP_Cable || c == Comm::Eth_Conn_DHCP_WiFi || c == Comm::Eth_Conn_Enable_DNS ||
         c == Comm::Modbus_TCP_Slave_EN_GAT || c == Comm::Modbus_TCP_Slave_Read_Input_Register;
}

int comm_max_length(Comm c) {
  switch (c) {
    case Comm::Eth_Conn_Device_Name:
      return 31;
    case Comm::WebServer_Username:
    case Comm::WebServer_Password:
      return 7;
    default:
      return 0;
  }
}

CommParams comm_editor_defaults() {
  CommParams p;
  const char* defaults[kCommCount] = {"",  "0",   "0",   "0",   "8",   "8", "8",   "8",   "8",   "8",
                                      "4", "4",   "",    "192", "168", "0", "5",   "255", "255", "255",
                                      "0", "192", "168", "0",   "1",   "0", "502", "0",   "",    ""};
  for (int i = 0; i < kCommCount; ++i) p.values[static_cast<std::size_t>(i)] = defaults[i];
  p[Comm::IOLink_SelectDevice] = device_variants().front();
  return p;
}

const std::vector<std::string>& device_variants() {
  static const std::vector<std::string> variants = [] {
    const std::string code = ProductIdentity::device_code;
    return std::vector<std::string>{code + "-A1-4A",    code + "-A1-2A",    code + "-A1-2A-2B", code + "-A1-2B",
                                    code + "-A1-4B",    code + "-A1-4A-4B", code + "-A1-8A",    code + "-A1-6A",
                                    code + "-A1-2A-4B", code + "-A1-4A-2B", "RV31KTP-4-M"};
  }();
  return variants;
}

int device_variant_index(const std::string& text) {
  const auto& v = device_variants();
  for (std::size_t i = 0; i < v.size(); ++i)
    if (equals_ignore_case(v[i], text)) return static_cast<int>(i);
  return -1;
}

PortLayout port_layout(int variant_index) {
  static constexpr PortLayout kLayouts[] = {
      {4, 4, 0}, {2, 2, 0}, {4, 2, 2}, {2, 0, 2}, {4, 0, 4}, {8, 4, 4},
      {8, 8, 0}, {6, 6, 0}, {6, 2, 4}, {6, 4, 2}, {8, 8, 0},
  };
  if (variant_index < 0 || variant_index >= static_cast<int>(std::size(kLayouts))) return PortLayout{};
  return kLayouts[variant_index];
}

ParGenFile read_par_gen(const std::filesystem::path& file) {
  ParGenFile r;
  pugi::xml_document doc;
  const XmlLoad load = load_xml_file(file, doc);
  if (load.status == XmlLoadStatus::Missing) return r;
  if (load.status == XmlLoadStatus::Malformed) {
    r.status = ParGenFile::Status::Malformed;
    r.reason = load.reason;
    return r;
  }
  r.status = ParGenFile::Status::Ok;
  const pugi::xml_node root = first_element(doc);
  for (int i = 0; i < kCommCount; ++i)
    if (const pugi::xml_node e = root.child(kElements[i])) r.elements[static_cast<std::size_t>(i)] = e.child_value();
  return r;
}

CommParams editor_values(const ParGenFile& file) {
  CommParams p = comm_editor_defaults();
  for (int i = 0; i < kCommCount; ++i) {
    const Comm c = static_cast<Comm>(i);
    if (!file[c]) continue;
    p[c] = comm_is_flag(c) ? (*file[c] == "1" ? "1" : "0") : *file[c];
  }
  p[Comm::Eth_Conn_DHCP_WiFi] = "0";
  const int variant = device_variant_index(p[Comm::IOLink_SelectDevice]);
  p[Comm::IOLink_SelectDevice] = device_variants()[static_cast<std::size_t>(variant < 0 ? 0 : variant)];
  return p;
}

bool write_par_gen(const std::filesystem::path& file, const CommParams& params, std::string* error) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Par_Gen");
  doc.append_child(pugi::node_comment).set_value(ProductIdentity::version_comment);
  for (int i = 0; i < kCommCount; ++i) {
    const Comm c = static_cast<Comm>(i);
    const std::string& value = c == Comm::Eth_Conn_DHCP_WiFi ? std::string("0") : params[c];
    pugi::xml_node e = root.append_child(kElements[i]);
    if (!value.empty()) e.text().set(value.c_str());
  }
  return save_xml_file(doc, file, error);
}

std::optional<Message> Controllo_Dati(const CommParams& p) {
  struct Rule {
    Comm field;
    int message;
    Comm applies_when;  // a check box, or the field itself for "always"
  };
  static constexpr Rule kRules[] = {
      {Comm::Eth_Conn_Primary_DNS1, 1113, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Primary_DNS2, 1114, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Primary_DNS3, 1115, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Primary_DNS4, 1116, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Secondary_DNS1, 1117, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Secondary_DNS2, 1118, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Secondary_DNS3, 1119, Comm::Eth_Conn_Enable_DNS},
      {Comm::Eth_Conn_Secondary_DNS4, 1120, Comm::Eth_Conn_Enable_DNS},
      {Comm::Modbus_TCP_Slave_IP1, 895, Comm::Modbus_TCP_Slave_IP1},
      {Comm::Modbus_TCP_Slave_IP2, 896, Comm::Modbus_TCP_Slave_IP2},
      {Comm::Modbus_TCP_Slave_IP3, 897, Comm::Modbus_TCP_Slave_IP3},
      {Comm::Modbus_TCP_Slave_IP4, 898, Comm::Modbus_TCP_Slave_IP4},
      {Comm::Modbus_TCP_Slave_SM1, 899, Comm::Modbus_TCP_Slave_SM1},
      {Comm::Modbus_TCP_Slave_SM2, 900, Comm::Modbus_TCP_Slave_SM2},
      {Comm::Modbus_TCP_Slave_SM3, 901, Comm::Modbus_TCP_Slave_SM3},
      {Comm::Modbus_TCP_Slave_SM4, 902, Comm::Modbus_TCP_Slave_SM4},
      {Comm::Modbus_TCP_Slave_GAT1, 903, Comm::Modbus_TCP_Slave_EN_GAT},
      {Comm::Modbus_TCP_Slave_GAT2, 904, Comm::Modbus_TCP_Slave_EN_GAT},
      {Comm::Modbus_TCP_Slave_GAT3, 905, Comm::Modbus_TCP_Slave_EN_GAT},
      {Comm::Modbus_TCP_Slave_GAT4, 906, Comm::Modbus_TCP_Slave_EN_GAT},
  };
  for (const Rule& r : kRules) {
    const bool applies = r.applies_when == r.field || p.flag(r.applies_when);
    if (applies && !octet_ok(p[r.field])) return error_message(r.message);
  }
  const auto port = parse_int64(p[Comm::Modbus_TCP_Slave_Port]);
  if (!port || *port < 0 || *port > 65535 || *port == 10000) return error_message(907);
  return std::nullopt;
}

Message malformed_file_message(const std::filesystem::path& file, const std::string& reason) {
  return error_message(kMalformedFile, {path_utf8(file), reason});
}

Message write_failed_message(const std::filesystem::path& file, const std::string& reason) {
  return error_message(kWriteFailed, {path_utf8(file), reason});
}

}  // namespace cf
