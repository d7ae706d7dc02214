#pragma once
// A description of a device with `n` variables, each with its own data type and name text:
// the demo device grown to the size of the largest libraries a plant may bind.
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/file_util.h"

namespace cf::bench {

inline std::string generated_description(int n) {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  cf::read_whole_file(std::filesystem::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-AH4-20261212-IODD1.1.xml",
                      data, size);
  std::string s(data.get(), size);
  std::string types, vars, texts;
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    types += "<Datatype id=\"D_Big" + k + "\" xsi:type=\"UIntegerT\" bitLength=\"16\"/>";
    vars += "<Variable id=\"V_Big" + k + "\" index=\"" + std::to_string(1000 + i) +
            "\" accessRights=\"rw\"><DatatypeRef datatypeId=\"D_Big" + k + "\"/><Name textId=\"TN_Big" + k +
            "\"/></Variable>";
    texts += "<Text id=\"TN_Big" + k + "\" value=\"Big " + k + "\"/>";
  }
  s.insert(s.find("</DatatypeCollection>"), types);
  s.insert(s.find("</VariableCollection>"), vars);
  s.insert(s.find("</PrimaryLanguage>"), texts);
  return s;
}

}  // namespace cf::bench
