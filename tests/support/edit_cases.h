#pragma once
// One table of channel edits, made once in the editor and once on the command line: both
// must leave the same channel file. Each step is one user action; binding port 2 after
// port 3 and port 1 after both make the later ports follow.
#include <string>
#include <utility>
#include <vector>

namespace cf::test {

struct EditStep {
  enum class Kind { Bind, Unbind, Mode, Variant, Place, ProcessData };
  Kind kind;
  int port;                                                 // from 1
  std::string value;                                        // catalog file, mode, variant number (from 1)
  std::string item;                                         // process data: the row, "#N"
  std::vector<std::pair<std::string, std::string>> fields;  // pins of a mode, cells of a process data row
  bool moves = false;                                       // later ports are placed again, the moves said
};

inline const std::vector<EditStep>& edit_steps() {
  using K = EditStep::Kind;
  static const std::vector<EditStep> steps = {
      {K::Bind, 3, "Demo-Devices-PS200-20261212-IODD1.1.xml", "", {}, false},
      {K::Bind, 2, "Demo-Devices-AH4-20261212-IODD1.1.xml", "", {}, true},
      {K::Variant, 3, "2", "", {}, false},  // moves only disabled events
      {K::Mode, 5, "DIn", "", {{"pin4-position", "40"}, {"pin4-bit", "3"}}, false},
      {K::ProcessData, 2, "in", "#1", {{"gradient", "0.5"}, {"offset", "-10"}}, false},
      {K::Bind, 1, "Demo-Devices-PS200-20261212-IODD1.1.xml", "", {}, true},
      {K::ProcessData, 3, "in", "#2", {{"position", "200"}, {"gradient", "2"}}, false},
      {K::Place, 2, "", "", {}, true},  // port 3's item back beside the others
      {K::Unbind, 1, "", "", {}, false},
  };
  return steps;
}

// The command line that makes the step on configuration `name`.
inline std::vector<std::string> cli_args(const EditStep& s, const std::string& name) {
  using K = EditStep::Kind;
  const std::string port = std::to_string(s.port);
  std::vector<std::string> args;
  switch (s.kind) {
    case K::Bind:
      args = {"bind", name, port, s.value};
      break;
    case K::Unbind:
      args = {"unbind", name, port};
      break;
    case K::Mode:
      args = {"mode", name, port, s.value};
      break;
    case K::Variant:
      args = {"variant", name, port, s.value};
      break;
    case K::Place:
      args = {"place", name, port};
      break;
    case K::ProcessData:
      args = {"pd", name, port, s.value, s.item};
      break;
  }
  for (const auto& [field, value] : s.fields) args.push_back(field + "=" + value);
  return args;
}

}  // namespace cf::test
