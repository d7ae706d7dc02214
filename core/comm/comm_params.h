#pragma once
// The gateway's communication parameters: the thirty text values of ParGen.xml,
// the device variants and the validation the editor runs before saving.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/load_status.h"
#include "core/base/message.h"

namespace cf {

// The elements of ParGen.xml in the order they are written.
enum class Comm : int {
  Eth_Conn_Device_Name,
  Eth_Conn_DHCP_Cable,
  Eth_Conn_DHCP_WiFi,
  Eth_Conn_Enable_DNS,
  Eth_Conn_Primary_DNS1,
  Eth_Conn_Primary_DNS2,
  Eth_Conn_Primary_DNS3,
  Eth_Conn_Primary_DNS4,
  Eth_Conn_Secondary_DNS1,
  Eth_Conn_Secondary_DNS2,
  Eth_Conn_Secondary_DNS3,
  Eth_Conn_Secondary_DNS4,
  IOLink_SelectDevice,
  Modbus_TCP_Slave_IP1,
  Modbus_TCP_Slave_IP2,
  Modbus_TCP_Slave_IP3,
  Modbus_TCP_Slave_IP4,
  Modbus_TCP_Slave_SM1,
  Modbus_TCP_Slave_SM2,
  Modbus_TCP_Slave_SM3,
  Modbus_TCP_Slave_SM4,
  Modbus_TCP_Slave_GAT1,
  Modbus_TCP_Slave_GAT2,
  Modbus_TCP_Slave_GAT3,
  Modbus_TCP_Slave_GAT4,
  Modbus_TCP_Slave_EN_GAT,
  Modbus_TCP_Slave_Port,
  Modbus_TCP_Slave_Read_Input_Register,
  WebServer_Username,
  WebServer_Password,
};
constexpr int kCommCount = static_cast<int>(Comm::WebServer_Password) + 1;

// What a field holds, and so how it is edited and printed: a number (an octet, a port) or a
// name in a text box, "1" or "0" in a check box, or a device variant from its list.
enum class CommKind { Number, Text, Flag, Variant };

// One row per element of ParGen.xml, in file order.
struct CommField {
  Comm field;
  const char* element;
  const char* editor_default;  // what the editor shows where the file has nothing
  int max_length;              // most UTF-16 units the edit box takes (0: no limit)
  CommKind kind;
  bool secret = false;  // shown only when asked for, never in a log
  // The image keeps one byte of each character: the highest it holds as typed (from
  // U+0020 up); 0 for a field the image does not keep as text.
  char32_t highest_character = 0;
};
const CommField& comm_field(Comm c);
// The rules a value typed for a field keeps, on the command line or in the editor: UTF-8,
// no control characters, at most its length, and only characters its field of the image
// holds. A value written into the file by hand is kept while nobody changes it.
std::optional<Message> comm_value_problem(const CommField& f, const std::string& value);

const char* comm_element(Comm c);
// The names that set a whole address at once (A.B.C.D): "Modbus_TCP_Slave_IP", …
std::vector<std::string> comm_address_rows();
std::optional<Comm> comm_from_element(const std::string& element);
// True for the five check boxes: their text is "1" or "0".
bool comm_is_flag(Comm c);
// Most UTF-16 units the editor's edit box takes (0: no limit).
int comm_max_length(Comm c);

struct CommParams {
  std::array<std::string, kCommCount> values;

  std::string& operator[](Comm c) { return values[static_cast<std::size_t>(c)]; }
  const std::string& operator[](Comm c) const { return values[static_cast<std::size_t>(c)]; }
  bool flag(Comm c) const { return (*this)[c] == "1"; }
  bool operator==(const CommParams&) const = default;
};

// What the editor shows where the file or an element is missing.
CommParams comm_editor_defaults();

struct PortLayout {
  int ports = 8;
  int class_a = 8;
  int class_b = 0;
};

// The gateway's variants, one row each: its name after the device code (a name of its own
// where `own_name`), and its ports. The class B ports come first.
struct DeviceVariant {
  const char* name;
  PortLayout layout;
  bool own_name = false;
};
inline constexpr DeviceVariant kDeviceVariants[] = {
    {"-A1-4A", {4, 4, 0}},
    {"-A1-2A", {2, 2, 0}},
    {"-A1-2A-2B", {4, 2, 2}},
    {"-A1-2B", {2, 0, 2}},
    {"-A1-4B", {4, 0, 4}},
    {"-A1-4A-4B", {8, 4, 4}},
    {"-A1-8A", {8, 8, 0}},
    {"-A1-6A", {6, 6, 0}},
    {"-A1-2A-4B", {6, 2, 4}},
    {"-A1-4A-2B", {6, 4, 2}},
    {"RV31KTP-4-M", {8, 8, 0}, true},
};
constexpr bool layouts_add_up() {
  for (const DeviceVariant& v : kDeviceVariants)
    if (v.layout.class_a + v.layout.class_b != v.layout.ports) return false;
  return true;
}
static_assert(layouts_add_up(), "a variant's class A and class B ports are all its ports");

// The most ports a variant has.
constexpr int max_ports() {
  int most = 0;
  for (const DeviceVariant& v : kDeviceVariants) most = v.layout.ports > most ? v.layout.ports : most;
  return most;
}

// The variants' names, in list order.
const std::vector<std::string>& device_variants();
// Position of a variant text, letter case ignored; -1 when not a variant.
int device_variant_index(const std::string& text);
// Ports of a variant position; anything else (not found, no file) is 8 class A ports.
PortLayout port_layout(int variant_index);

// ParGen.xml as read: every element's text, or nothing where it is missing.
struct ParGenFile {
  LoadStatus status = LoadStatus::missing_file({});
  std::array<std::optional<std::string>, kCommCount> elements;

  const std::optional<std::string>& operator[](Comm c) const { return elements[static_cast<std::size_t>(c)]; }
};

// One reader for every user: the first top-level element is the root, each element
// is looked up by name (the first of that name wins).
ParGenFile read_par_gen(const std::filesystem::path& file);
// What `set` and Set Communication would refuse in a stored file (a value edited in by
// hand): the image would carry other bytes, so the build and the check refuse it too.
// Nothing for a file that is not there.
std::optional<Message> stored_communication_refusal(const ParGenFile& file);
// A warning for each stored value that holds characters its field of the image cannot:
// it is built as it is, one byte of each character, and the gateway gets other text.
std::vector<Message> unheld_character_warnings(const ParGenFile& file);

// What the editor shows for a file: missing elements take the editor defaults,
// check boxes are on only for "1", the Wi-Fi box is always off, and the variant is
// the list entry that matches (entry 0 when none does).
CommParams editor_values(const ParGenFile& file);

// The gateway's read mode: data through input registers and discrete inputs unless the
// stored text is exactly "0" (a missing element keeps them on, as the image does).
bool reads_input_registers(const ParGenFile& file);

// Rewrites the whole file: root Par_Gen, the version comment, the thirty elements.
// The Wi-Fi DHCP element is always written "0".
std::optional<Message> write_par_gen(const std::filesystem::path& file, const CommParams& params);

// Sets one value by its element name, as the editor's controls would allow it: known
// elements only, check boxes "1" or "0", the Wi-Fi box off, a variant from the list
// (any letter case; stored as the list writes it), texts within the edit limits.
// The refusal, or nothing when the value was taken. check_communication still runs on OK.
std::optional<Message> apply_comm_value(CommParams& params, const std::string& element, const std::string& value);

// The checks of OK in the editor, in order; the first failing rule's message.
std::optional<Message> check_communication(const CommParams& params);

}  // namespace cf
