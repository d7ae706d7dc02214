#pragma once
// IOLink_SetAccess.xml as stored: one reader for the channel editor and the bank-2
// builder, each applying its own defaults to what is missing, and the names of the
// file's elements and attributes, written once for the writer and both readers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/base/load_status.h"
#include "core/channels/channel_model.h"

namespace cf {

namespace set_access_xml {
inline constexpr const char* kAccess = "Access";
inline constexpr const char* kBit = "Bit";
inline constexpr const char* kBitLength = "BitLength";
inline constexpr const char* kBitOffset = "BitOffset";
inline constexpr const char* kBitoffset = "Bit_offset";
inline constexpr const char* kChannel = "Channel";
inline constexpr const char* kCode = "Code";
inline constexpr const char* kEnable = "Enable";
inline constexpr const char* kEvent = "Event";
inline constexpr const char* kEvents = "Events";
inline constexpr const char* kFileName = "FileName";
inline constexpr const char* kGradient = "Gradient";
inline constexpr const char* kRoot = "IO-Link";
inline constexpr const char* kChannelList = "IO-Link_Channels";
inline constexpr const char* kIODDFile = "IODD_File";
inline constexpr const char* kIndex = "Index";
inline constexpr const char* kLength = "Length";
inline constexpr const char* kMnemonic = "Mnemonic";
inline constexpr const char* kName = "Name";
inline constexpr const char* kOffset = "Offset";
inline constexpr const char* kOnCMD = "On_CMD";
inline constexpr const char* kOnChange = "On_Change";
inline constexpr const char* kOnTimer = "On_Timer";
inline constexpr const char* kPDRecord = "PD_Record";
inline constexpr const char* kPin2Bit = "Pin2Bit";
inline constexpr const char* kPin2InType = "Pin2InType";
inline constexpr const char* kPin2Inv = "Pin2Inv";
inline constexpr const char* kPin2Mne = "Pin2Mne";
inline constexpr const char* kPin2Pos = "Pin2Pos";
inline constexpr const char* kPin4Bit = "Pin4Bit";
inline constexpr const char* kPin4Inv = "Pin4Inv";
inline constexpr const char* kPin4Mne = "Pin4Mne";
inline constexpr const char* kPin4Mode = "Pin4Mode";
inline constexpr const char* kPin4Pos = "Pin4Pos";
inline constexpr const char* kPosition = "Position";
inline constexpr const char* kProcessData = "ProcessData";
inline constexpr const char* kProcessDataIn = "ProcessDataIn";
inline constexpr const char* kProcessDataOut = "ProcessDataOut";
inline constexpr const char* kReadBit = "ReadBit";
inline constexpr const char* kReadPin2 = "ReadPin2";
inline constexpr const char* kReadPos = "ReadPos";
inline constexpr const char* kReadTime = "ReadTime";
inline constexpr const char* kSubIndex = "SubIndex";
inline constexpr const char* kSubindexAccessSupported = "SubindexAccessSupported";
inline constexpr const char* kTime = "Time";
inline constexpr const char* kTimeOut = "TimeOut";
inline constexpr const char* kTotalbitlength = "Total_bit_length";
inline constexpr const char* kUnitCode = "UnitCode";
inline constexpr const char* kValue = "Value";
inline constexpr const char* kVarType = "VarType";
inline constexpr const char* kVariable = "Variable";
inline constexpr const char* kVariableId = "VariableId";
inline constexpr const char* kVariables = "Variables";
inline constexpr const char* kProcessDataCondition = "processDataCondition";
}  // namespace set_access_xml

// One attribute of a record as the editor's model holds it: the text, flag or number it
// carries. What the user sets has a fallback, the text a missing attribute reads as, and is
// read back onto the device's item; the rest comes from the description and is written
// for the images and the other readers of the file only.
template <class Record>
struct StoredAttribute {
  const char* name;
  std::string Record::*text = nullptr;
  bool Record::*flag = nullptr;  // "True" or "False"
  std::int32_t Record::*number = nullptr;
  const char* fallback = nullptr;
  PortMode Record::*mode = nullptr;  // a name that is no mode reads as Disable
};

// Every record's attributes, in the order they are written.
extern const StoredAttribute<Channel> kPinAttributes[13];
extern const StoredAttribute<VariableItem> kVariableAttributes[20];
extern const StoredAttribute<ProcessDataItem> kProcessDataAttributes[11];
extern const StoredAttribute<EventItem> kEventAttributes[7];

// One Channel element of the file, in file order.
struct StoredChannel {
  pugi::xml_node element;       // the whole Channel
  pugi::xml_node file;          // IODD_File: the device file, mode, pins and time-out; absent: an empty port
  pugi::xml_node variables;     // Variable records
  pugi::xml_node process_data;  // processDataCondition and the In / Out records
  pugi::xml_node events;        // Event records
};

struct ChannelFile {
  LoadStatus status = LoadStatus::missing_file({});
  std::string bytes;               // as read, to tell later whether another program changed the file
  std::unique_ptr<char[]> parsed;  // the document's texts: parsed in place
  pugi::xml_document doc;
  std::vector<StoredChannel> channels;
};

enum class ChannelReading {
  Whole,      // the editor: every record, and the bytes kept as read
  ForImages,  // the images: disabled variables and events may be left out, no bytes kept
};

// The first `limit` Channel elements of the file (the first top-level element is the root).
void read_channel_file(const std::filesystem::path& file, std::size_t limit, ChannelFile& out,
                       ChannelReading reading = ChannelReading::Whole);

// Takes out of the text the Variable and Event records of the channels' Variables and
// Events lists that are written plainly, close themselves and are disabled (their first
// Enable is "False"); anything unusual stays for the parse to judge, and a document type
// stops it. The text's new size; `text[size]` is a zero, as files are read.
std::size_t drop_disabled_records(char* text, std::size_t size);

// An attribute's text as stored, `fallback` when it is missing.
std::string_view stored_text(pugi::xml_node n, const char* name, const char* fallback);

// The channel editor's reading of a stored channel into its model, with the editor's
// defaults for what is missing: the pins, then the stored values of the items the
// device gave (variables by Index and SubIndex, events by code, one process data record).
void read_pins(pugi::xml_node file, Channel& ch);
void apply_stored_variables(pugi::xml_node variables, Channel& ch);
void apply_stored_events(pugi::xml_node events, Channel& ch);
void apply_stored_pd(pugi::xml_node record, ProcessDataItem& item);

// Writing: the file's text, laid out as pugixml lays out a tree ("  " indents, no
// declaration), written record by record: a configuration of large devices holds a hundred
// thousand records, and a tree of them would cost several times the file.
class ChannelFileWriter {
 public:
  ChannelFileWriter();
  // A channel: its pins, then a bound device's items, or the items kept as they were read
  // when its description cannot be read now.
  void channel(const Channel& ch, const pugi::xml_document* kept_items);
  // The whole text, the version comment after the root.
  std::string finish(std::string_view version_comment) &&;

 private:
  void start(int depth, const char* name);
  void attribute(const char* name, std::string_view value);
  void flag(const char* name, bool value);
  void end_empty() { out_ += " />\n"; }
  void end_start() { out_ += ">\n"; }
  void close(int depth, const char* name);
  template <class Record, std::size_t N>
  void record(int depth, const char* element, const StoredAttribute<Record> (&attributes)[N], const Record& r);
  void items(const Channel& ch);

  std::string out_;
  bool any_channel_ = false;
};

}  // namespace cf
