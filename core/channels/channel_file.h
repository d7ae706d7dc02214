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
#include "core/channels/item_fields.h"

namespace cf {

// The file's elements; the attributes of its records are named by their field tables.
namespace set_access_xml {
inline constexpr const char* kChannel = "Channel";
inline constexpr const char* kEvent = "Event";
inline constexpr const char* kEvents = "Events";
inline constexpr const char* kRoot = "IO-Link";
inline constexpr const char* kChannelList = "IO-Link_Channels";
inline constexpr const char* kIODDFile = "IODD_File";
inline constexpr const char* kPDRecord = "PD_Record";
inline constexpr const char* kProcessData = "ProcessData";
inline constexpr const char* kProcessDataIn = "ProcessDataIn";
inline constexpr const char* kProcessDataOut = "ProcessDataOut";
inline constexpr const char* kVariable = "Variable";
inline constexpr const char* kVariables = "Variables";
inline constexpr const char* kProcessDataCondition = "processDataCondition";
}  // namespace set_access_xml

// One Channel element of the file, in file order.
struct StoredChannel {
  pugi::xml_node element;       // the whole Channel
  pugi::xml_node file;          // device_file: the device file, mode, pins and time-out; absent: an empty port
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
  void end_empty() { out_ += " />\n"; }
  void end_start() { out_ += ">\n"; }
  void close(int depth, const char* name);
  template <class Record, class Id, std::size_t N>
  void record(int depth, const char* element, const ItemField<Record, Id> (&fields)[N], const Record& r);
  void items(const Channel& ch);

  std::string out_;
  bool any_channel_ = false;
};

}  // namespace cf
