#pragma once
// Names of the UiTexts entries the program uses, from the text table (text_table.inc),
// which also gives their built-in English. Where a run of entries is a table
// (eight step labels, four octet hints) it is a TextRun: a named first entry and a
// count, so `run[i]` is the only arithmetic on an index.
#include <cassert>

namespace cf::ui {

#define CF_TEXT(name, index, english) inline constexpr int name = index;
#define CF_ADDED(name, index, english) inline constexpr int name = index;
#define CF_TEXT_UNNAMED(index, english)
#define CF_ADDED_UNNAMED(index, english)
#include "core/base/text_table.inc"
#undef CF_TEXT
#undef CF_ADDED
#undef CF_TEXT_UNNAMED
#undef CF_ADDED_UNNAMED

struct TextRun {
  int first;
  int count;
  constexpr int operator[](int i) const {
    assert(i >= 0 && i < count);
    return first + i;
  }
};

// Main window
inline constexpr TextRun kStepLabels{1, 8};  // "Step 1" ... "Step 8"

// Set Communication: sections, captions and hints
inline constexpr TextRun kSlaveIpOctetHints{601, 4};
inline constexpr TextRun kSlaveMaskOctetHints{606, 4};
inline constexpr TextRun kSlaveGatewayOctetHints{612, 4};
inline constexpr TextRun kPrimaryDnsOctetHints{1095, 4};
inline constexpr TextRun kSecondaryDnsOctetHints{1100, 4};
// Set Communication: refusals of OK, one per octet in field order
inline constexpr TextRun kSlaveIpOctetInvalid{895, 4};
inline constexpr TextRun kSlaveMaskOctetInvalid{899, 4};
inline constexpr TextRun kSlaveGatewayOctetInvalid{903, 4};
inline constexpr TextRun kPrimaryDnsOctetInvalid{1113, 4};
inline constexpr TextRun kSecondaryDnsOctetInvalid{1117, 4};

// The same four checks for each side of the process data.
struct ProcessDataChecks {
  int gradient;
  int offset;
  int position;
  int start_bit;
};
inline constexpr ProcessDataChecks kProcessDataInChecks{1283, 1284, 1286, 1287};
inline constexpr ProcessDataChecks kProcessDataOutChecks{1288, 1289, 1291, 1292};

// IODD catalog
inline constexpr TextRun kCatalogHeaders{1308, 3};  // vendor, device name, file name

// IO-Link Set Access: frame
inline constexpr TextRun kIdentityLabels{1228, 7};   // vendor id ... device family
inline constexpr TextRun kVariantHeaders{1236, 3};   // product id, name, description
inline constexpr TextRun kTransportLabels{1239, 4};  // bit rate ... M-sequence capability
// The process data grids: Id, SubIndex, Name, Type, Length, Gradient, Offset, then (after
// an unused entry) Position and Start Bit.
inline constexpr TextRun kProcessDataInHeaders{1251, 7};
inline constexpr TextRun kProcessDataInPlaceHeaders{1259, 2};
inline constexpr TextRun kProcessDataOutHeaders{1261, 7};
inline constexpr TextRun kProcessDataOutPlaceHeaders{1269, 2};
// The events grid: Enable, Code, Name, Type, TimeOut, Position, Start Bit, Mnemonic.
inline constexpr TextRun kEventHeaders{1717, 8};
// The variables grid headers, in column order (Enable, Index, SubIndex ... Description).
inline constexpr int kVariableHeaders[23] = {1247, 1218, 1219, 1220, 1221, 1222, 1223, 1224, 1294, 1295, 1296, 1225,
                                             1226, 1271, 1272, 1273, 1274, 1275, 1276, 1734, 1737, 1729, 1227};
// The I/O options grid: name, access, position, start bit, invert, then input type and mnemonic.
inline constexpr TextRun kIoOptionsHeaders{1710, 5};

// The register map export of the channel editor
inline constexpr TextRun kExportRegisterMapFilters{1744, 3};

// The update dialog
inline constexpr TextRun kUpdateOptions{1415, 3};
inline constexpr TextRun kUpdateIpHints{1421, 4};

}  // namespace cf::ui
