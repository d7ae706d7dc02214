#pragma once
// Names of the UiTexts entries the program uses. Where a run of entries is a table
// (eight step labels, four octet hints) it is a TextRun: a named first entry and a
// count, so `run[i]` is the only arithmetic on an index.
#include <cassert>

namespace cf::ui {

struct TextRun {
  int first;
  int count;
  constexpr int operator[](int i) const {
    assert(i >= 0 && i < count);
    return first + i;
  }
};

// Main window
inline constexpr int kBegin = 0;
inline constexpr TextRun kStepLabels{1, 8};  // "Step 1" ... "Step 8"
inline constexpr int kNoConfigurationLine1 = 9;
inline constexpr int kNoConfigurationLine2 = 10;
inline constexpr int kOpenedConfiguration = 11;  // followed by the configuration name
inline constexpr int kInfoHint = 12;
inline constexpr int kNewVersionLink = 19;
inline constexpr int kOptionsHint = 13;
inline constexpr int kCloseHint = 14;
inline constexpr int kNewConfigurationButton = 15;
inline constexpr int kOpenConfigurationButton = 16;
inline constexpr int kUpdateDeviceButton = 17;
inline constexpr int kProjectNotValid = 18;
inline constexpr int kSetCommunicationButton = 20;
inline constexpr int kIOLinkSetAccessButton = 21;
inline constexpr int kNewConfigurationHint = 22;
inline constexpr int kOpenConfigurationHint = 23;
inline constexpr int kSetCommunicationHint = 24;
inline constexpr int kIOLinkSetAccessHint = 25;
inline constexpr int kUpdateDeviceHint = 26;

// New Configuration
inline constexpr int kNewProjectTitle = 100;
inline constexpr int kNewProjectDescription = 101;
inline constexpr int kNewProjectNameCaption = 102;
inline constexpr int kNewProjectOk = 103;
inline constexpr int kNewProjectCancel = 104;
inline constexpr int kProjectNameNotValid = 105;
inline constexpr int kProjectNameExists = 106;
inline constexpr int kProjectNameEmpty = 107;
inline constexpr int kNewProjectNameHint = 108;
inline constexpr int kNewProjectOkHint = 109;
inline constexpr int kNewProjectCancelHint = 110;

// Open Configuration
inline constexpr int kOpenConfTitle = 200;
inline constexpr int kOpenConfDescription = 201;
inline constexpr int kOpenConfListCaption = 202;
inline constexpr int kOpenConfOk = 203;
inline constexpr int kOpenConfCancel = 204;
inline constexpr int kOpenConfListHint = 205;
inline constexpr int kOpenConfOkHint = 206;
inline constexpr int kOpenConfCancelHint = 207;

// Set Communication: frame
inline constexpr int kParGenTitle = 400;
inline constexpr int kParGenDescription = 401;
inline constexpr int kParGenOk = 402;
inline constexpr int kParGenCancel = 403;
inline constexpr int kParGenOkHint = 404;
inline constexpr int kParGenCancelHint = 405;
// Set Communication: sections, captions and hints
inline constexpr int kModbusSlaveSection = 599;
inline constexpr int kSlaveIpCaption = 600;
inline constexpr TextRun kSlaveIpOctetHints{601, 4};
inline constexpr int kSlaveMaskCaption = 605;
inline constexpr TextRun kSlaveMaskOctetHints{606, 4};
inline constexpr int kSlaveGatewayCaption = 610;
inline constexpr int kSlaveGatewayHint = 611;
inline constexpr TextRun kSlaveGatewayOctetHints{612, 4};
inline constexpr int kSlavePortCaption = 616;
inline constexpr int kSlavePortHint = 617;
inline constexpr int kIOLinkSection = 1040;
inline constexpr int kSelectDeviceCaption = 1041;
inline constexpr int kSelectDeviceHint = 1042;
inline constexpr int kWebServerSection = 1070;
inline constexpr int kUsernameCaption = 1071;
inline constexpr int kUsernameHint = 1072;
inline constexpr int kPasswordCaption = 1073;
inline constexpr int kPasswordHint = 1074;
inline constexpr int kReadInputRegisterCaption = 1075;
inline constexpr int kReadInputRegisterHint = 1076;
inline constexpr int kEthernetSection = 1085;
inline constexpr int kDeviceNameCaption = 1086;
inline constexpr int kDeviceNameHint = 1087;
inline constexpr int kDhcpCableCaption = 1088;
inline constexpr int kDhcpCableHint = 1089;
inline constexpr int kDhcpWifiCaption = 1090;
inline constexpr int kDhcpWifiHint = 1091;
inline constexpr int kEnableDnsCaption = 1092;
inline constexpr int kEnableDnsHint = 1093;
inline constexpr int kPrimaryDnsCaption = 1094;
inline constexpr TextRun kPrimaryDnsOctetHints{1095, 4};
inline constexpr int kSecondaryDnsCaption = 1099;
inline constexpr TextRun kSecondaryDnsOctetHints{1100, 4};
// Set Communication: refusals of OK, one per octet in field order
inline constexpr TextRun kSlaveIpOctetInvalid{895, 4};
inline constexpr TextRun kSlaveMaskOctetInvalid{899, 4};
inline constexpr TextRun kSlaveGatewayOctetInvalid{903, 4};
inline constexpr int kSlavePortInvalid = 907;
inline constexpr TextRun kPrimaryDnsOctetInvalid{1113, 4};
inline constexpr TextRun kSecondaryDnsOctetInvalid{1117, 4};
// Set Communication: refusals of a value set by name (the editor's controls cannot
// produce these; the command line can)
inline constexpr int kCommUnknownElement = 1121;
inline constexpr int kCommWifiDhcpAlwaysOff = 1122;
inline constexpr int kCommFlagValue = 1123;
inline constexpr int kCommUnknownVariant = 1124;
inline constexpr int kCommTooLong = 1127;

// Files
inline constexpr int kFileMalformed = 1125;
inline constexpr int kFileNotWritten = 1126;
inline constexpr int kConfigurationLocked = 1128;
inline constexpr int kFileChangedOnDisk = 1104;  // a question before overwriting
inline constexpr int kControlCharacter = 1105;

// IO-Link Set Access: the check of variable values
inline constexpr int kVariableNotFound = 1277;
inline constexpr int kVariableValueError = 1278;
inline constexpr int kVariableSubIndexNotFound = 1279;
inline constexpr int kVariableTypeEmpty = 1280;
inline constexpr int kChannelNotFound = 1281;
inline constexpr int kVariableValueEmpty = 1282;
// The same four checks for each side of the process data.
struct ProcessDataChecks {
  int gradient;
  int offset;
  int position;
  int start_bit;
};
inline constexpr ProcessDataChecks kProcessDataInChecks{1283, 1284, 1286, 1287};
inline constexpr ProcessDataChecks kProcessDataOutChecks{1288, 1289, 1291, 1292};
inline constexpr int kVariableAllOrNone = 1293;

// IO-Link Set Access: devices of the channels
inline constexpr int kIoddUnreadable = 1244;
inline constexpr int kIoddNotCopied = 1245;
inline constexpr int kIoddNotInCatalog = 1246;

// IODD catalog
inline constexpr int kCatalogTitle = 1300;
inline constexpr int kCatalogDescription = 1301;
inline constexpr int kCatalogOk = 1302;
inline constexpr int kCatalogCancel = 1303;
inline constexpr int kCatalogAdd = 1304;
inline constexpr int kCatalogOkHint = 1305;
inline constexpr int kCatalogCancelHint = 1306;
inline constexpr int kCatalogAddHint = 1307;
inline constexpr TextRun kCatalogHeaders{1308, 3};  // vendor, device name, file name
inline constexpr int kCatalogOverwrite = 1311;
inline constexpr int kCatalogCopyFailed = 1312;

// IO-Link Set Access: frame
inline constexpr int kSetAccessTitle = 1200;
inline constexpr int kSetAccessDescription = 1201;
inline constexpr int kSetAccessOk = 1202;
inline constexpr int kSetAccessCancel = 1203;
inline constexpr int kInsertIodd = 1204;
inline constexpr int kDeleteIodd = 1205;
inline constexpr int kSetAccessOkHint = 1206;
inline constexpr int kSetAccessCancelHint = 1207;
inline constexpr int kInsertIoddHint = 1208;
inline constexpr int kDeleteIoddHint = 1209;
inline constexpr int kPortListTitle = 1210;
inline constexpr int kPortChannelHeader = 1211;
inline constexpr int kPortVendorHeader = 1212;
inline constexpr int kPortDeviceHeader = 1213;
inline constexpr int kPortFileHeader = 1214;
inline constexpr int kPortModeHeader = 1297;
inline constexpr int kPortReadPin2Header = 1298;
inline constexpr int kPortTimeOutHeader = 1731;
inline constexpr int kVariablesTab = 1215;
inline constexpr int kIdentityTab = 1216;
inline constexpr int kTransportTab = 1217;
inline constexpr int kProcessDataTab = 1248;
inline constexpr int kProcessDataInTab = 1249;
inline constexpr int kProcessDataOutTab = 1250;
inline constexpr int kIoOptionsTab = 1709;
inline constexpr int kEventsTab = 1716;
inline constexpr TextRun kIdentityLabels{1228, 7};  // vendor id ... device family
inline constexpr int kVariantsTitle = 1235;
inline constexpr TextRun kVariantHeaders{1236, 3};   // product id, name, description
inline constexpr TextRun kTransportLabels{1239, 4};  // bit rate ... M-sequence capability
inline constexpr int kRemoveDeviceQuestion = 1243;
inline constexpr int kReplaceUnreadableChannelFile = 1299;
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
inline constexpr int kDataMapTab = 1738;
inline constexpr int kInputAreaTitle = 1739;
inline constexpr int kOutputAreaTitle = 1740;  // a question before overwriting
// The I/O options grid: name, access, position, start bit, invert, then input type and mnemonic.
inline constexpr TextRun kIoOptionsHeaders{1710, 5};
inline constexpr int kIoOptionsInputTypeHeader = 1733;
inline constexpr int kIoOptionsMnemonicHeader = 1715;

// The configuration check
inline constexpr int kNoIoddFile = 1700;
inline constexpr int kPin2PositionInvalid = 1701;
inline constexpr int kPin2BitInvalid = 1702;
inline constexpr int kPin4PositionInvalid = 1703;
inline constexpr int kPin4BitInvalid = 1704;
inline constexpr int kProcessDataInOverlap = 1705;
inline constexpr int kProcessDataOutOverlap = 1706;
inline constexpr int kProcessDataInTooLong = 1707;
inline constexpr int kProcessDataOutTooLong = 1708;
inline constexpr int kEventTimeOutInvalid = 1725;
inline constexpr int kEventPositionInvalid = 1726;
inline constexpr int kVariablePositionInvalid = 1727;
inline constexpr int kVariablePositionLow = 1728;
inline constexpr int kVariableReadTimeInvalid = 1730;
inline constexpr int kChannelTimeOutInvalid = 1732;
inline constexpr int kVariableReadPosInvalid = 1735;
inline constexpr int kVariableReadPosLow = 1736;

// The image build
inline constexpr int kTooManyParameters = 1440;
inline constexpr int kTooManyProcessDataIn = 1441;
inline constexpr int kTooManyProcessDataOut = 1442;
inline constexpr int kImageTooLarge = 1443;

// IODD packages
inline constexpr int kPackageUnreadable = 1313;
inline constexpr int kPackageRefused = 1314;
inline constexpr int kPackageWithoutIodd = 1315;
inline constexpr int kCatalogOverwriteFile = 1317;

// Options
inline constexpr int kOptionsCaption = 300;
inline constexpr int kOptionsDescription = 301;
inline constexpr int kOptionsLanguagePage = 302;
inline constexpr int kOptionsConnectionPage = 303;
inline constexpr int kOptionsSelectedLanguage = 304;
inline constexpr int kOptionsPage = 305;
inline constexpr int kOptionsPageOf = 306;
inline constexpr int kOptionsPrevious = 307;
inline constexpr int kOptionsNext = 308;
inline constexpr int kOptionsInternet = 309;
inline constexpr int kOptionsCheckAtStart = 310;
inline constexpr int kOptionsCheckNow = 311;
inline constexpr int kOptionsOk = 312;
inline constexpr int kOptionsCancel = 313;
inline constexpr int kOptionsNewVersion = 314;
inline constexpr int kOptionsNoUpdate = 315;
inline constexpr int kOptionsChangeFrom = 316;
inline constexpr int kOptionsChangeTo = 317;
inline constexpr int kOptionsChangeEnd = 318;
inline constexpr int kOptionsSettingsPage = 319;
inline constexpr int kOptionsEnterJumps = 320;
inline constexpr int kOptionsAutoSize = 321;

// The register map export of the channel editor
inline constexpr int kExportRegisterMap = 1741;
inline constexpr int kExportRegisterMapHint = 1742;
inline constexpr int kExportRegisterMapTitle = 1743;
inline constexpr TextRun kExportRegisterMapFilters{1744, 3};

// The update dialog
inline constexpr int kUpdateCaption = 1402;
inline constexpr int kUpdateDescription = 1403;
inline constexpr int kUpdateIpAddress = 1406;
inline constexpr int kUpdateOptionsLabel = 1414;
inline constexpr TextRun kUpdateOptions{1415, 3};
inline constexpr int kUpdateReadBack = 1418;
inline constexpr int kUpdateCancel = 1419;
inline constexpr int kUpdateExecute = 1420;
inline constexpr TextRun kUpdateIpHints{1421, 4};
inline constexpr int kUpdateOptionsHint = 1432;
inline constexpr int kUpdateReadBackHint = 1433;
inline constexpr int kUpdateCancelHint = 1434;
inline constexpr int kUpdateExecuteHint = 1435;
inline constexpr int kDeviceNotFound = 1436;
inline constexpr int kCheckIpAddress = 1437;
inline constexpr int kIcmpNotPermitted = 1444;
inline constexpr int kUpdaterNotStarted = 1445;
inline constexpr int kWaitingForDevice = 1446;
inline constexpr int kUpdaterRunning = 1447;

}  // namespace cf::ui
