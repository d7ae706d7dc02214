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
inline constexpr TextRun kStepLabels{kStep1Label, 8};  // "Step 1" ... "Step 8"

// Set Communication: sections, captions and hints
inline constexpr TextRun kSlaveIpOctetHints{kSlaveIpOctet1Hint, 4};
inline constexpr TextRun kSlaveMaskOctetHints{kSlaveMaskOctet1Hint, 4};
inline constexpr TextRun kSlaveGatewayOctetHints{kSlaveGatewayOctet1Hint, 4};
inline constexpr TextRun kPrimaryDnsOctetHints{kPrimaryDnsOctet1Hint, 4};
inline constexpr TextRun kSecondaryDnsOctetHints{kSecondaryDnsOctet1Hint, 4};
// Set Communication: refusals of OK, one per octet in field order
inline constexpr TextRun kSlaveIpOctetInvalid{kSlaveIpOctet1Invalid, 4};
inline constexpr TextRun kSlaveMaskOctetInvalid{kSlaveMaskOctet1Invalid, 4};
inline constexpr TextRun kSlaveGatewayOctetInvalid{kSlaveGatewayOctet1Invalid, 4};
inline constexpr TextRun kPrimaryDnsOctetInvalid{kPrimaryDnsOctet1Invalid, 4};
inline constexpr TextRun kSecondaryDnsOctetInvalid{kSecondaryDnsOctet1Invalid, 4};

// The same four checks for each side of the process data.
struct ProcessDataChecks {
  int gradient;
  int offset;
  int position;
  int start_bit;
};
inline constexpr ProcessDataChecks kProcessDataInChecks{kProcessDataInGradientInvalid, kProcessDataInOffsetInvalid,
                                                        kProcessDataInPositionInvalid, kProcessDataInStartBitInvalid};
inline constexpr ProcessDataChecks kProcessDataOutChecks{kProcessDataOutGradientInvalid, kProcessDataOutOffsetInvalid,
                                                         kProcessDataOutPositionInvalid,
                                                         kProcessDataOutStartBitInvalid};

// IODD catalog
inline constexpr TextRun kCatalogHeaders{kCatalogVendorHeader, 3};  // vendor, device name, file name

// IO-Link Set Access: frame
inline constexpr TextRun kIdentityLabels{kIdentityVendorIdLabel, 7};   // vendor id ... device family
inline constexpr TextRun kVariantHeaders{kVariantProductIdHeader, 3};  // product id, name, description
inline constexpr TextRun kTransportLabels{kTransportBitRateLabel, 4};  // bit rate ... M-sequence capability
// The I/O options grid: name, access, position, start bit, invert, then input type and mnemonic.
inline constexpr TextRun kIoOptionsHeaders{kIoOptionsNameHeader, 5};

// The register map export of the channel editor
inline constexpr TextRun kExportRegisterMapFilters{kExportCsvCommaFilter, 3};

// The update dialog
inline constexpr TextRun kUpdateOptions{kUpdateAllOption, 3};
inline constexpr TextRun kUpdateIpHints{kUpdateIpOctet1Hint, 4};

}  // namespace cf::ui
