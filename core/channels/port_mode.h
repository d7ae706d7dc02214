#pragma once
// The mode of a port, and the one table of what each mode is called in the channel file
// and on the command line, its text in the editor and its code in the gateway's image;
// the input types of pin 2.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/text_ids.h"

namespace cf {

enum class PortMode { Disable, IoLink, DigitalIn, DigitalOut };

struct PortModeInfo {
  PortMode mode;
  const char* stored;  // "Disable", "IO-Link", "DIn", "DOut"
  int text;            // in the user's language
  int image_code;      // bank 2's channel mode; -1: a disabled port has no header
};

// In list order, one row a mode, in the order of the enum.
inline constexpr PortModeInfo kPortModes[] = {
    {PortMode::Disable, "Disable", ui::kPortModeDisable, -1},
    {PortMode::IoLink, "IO-Link", ui::kPortModeIoLink, 0},
    {PortMode::DigitalIn, "DIn", ui::kPortModeDigitalIn, 1},
    {PortMode::DigitalOut, "DOut", ui::kPortModeDigitalOut, 2},
};

constexpr const PortModeInfo& port_mode_info(PortMode m) { return kPortModes[static_cast<int>(m)]; }
constexpr const char* stored_name(PortMode m) { return port_mode_info(m).stored; }

// The mode a stored name gives (exactly as written); none for a name that is no mode.
constexpr std::optional<PortMode> port_mode_named(std::string_view stored) {
  for (const PortModeInfo& m : kPortModes)
    if (stored == m.stored) return m.mode;
  return std::nullopt;
}

// The mode bank 2 writes as `code`; none for a code that is no mode.
constexpr const PortModeInfo* port_mode_of_image_code(std::uint64_t code) {
  for (const PortModeInfo& m : kPortModes)
    if (m.image_code >= 0 && static_cast<std::uint64_t>(m.image_code) == code) return &m;
  return nullptr;
}

constexpr bool is_digital(PortMode m) { return m == PortMode::DigitalIn || m == PortMode::DigitalOut; }

// What pin 2 of a class A port reads, by its stored name; the image carries its place in
// the list.
enum class Pin2Input { None, Pnp, Npn };
inline constexpr const char* kPin2InputTypes[] = {"None", "PNP (Pull Down)", "NPN (Pull UP)"};
constexpr const char* stored_name(Pin2Input p) { return kPin2InputTypes[static_cast<int>(p)]; }
// The input type a stored name gives (exactly as written); none for another text.
constexpr std::optional<Pin2Input> pin2_input_named(std::string_view stored) {
  for (int k = 0; k < 3; ++k)
    if (stored == kPin2InputTypes[k]) return static_cast<Pin2Input>(k);
  return std::nullopt;
}

}  // namespace cf
