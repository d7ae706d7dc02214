#pragma once
// The channel editor's model without widgets: the ports of the configured device
// variant, their channels and bound device descriptions, the automatic placement of
// a device's items in the data areas, and IOLink_SetAccess.xml.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/message.h"
#include "channels/channel_model.h"
#include "iodd/iodd_model.h"

namespace cf {

// Highest byte position of the gateway's input and output data areas.
constexpr int kMaxDataPosition = 1438;

class ChannelSet {
 public:
  ChannelSet(const AppPaths& paths, std::filesystem::path configuration_folder);
  ~ChannelSet();

  // Set from the device variant when the editor opens; no ports before that.
  int Num_Channels = 0;
  int NChannelsA = 0;
  int NChannelsB = 0;
  std::vector<TChannel_IOLink> Channels;
  std::vector<std::unique_ptr<TIODD>> IODD_List;  // parallel to Channels; empty: no device

  // Opening the editor: ports from ParGen.xml, then Load_Configuration. Returns what
  // the user must be told (a file that is not well-formed, an IODD that cannot be read).
  std::vector<Message> open();
  // True when IOLink_SetAccess.xml could not be read and must not be overwritten unasked.
  bool file_unreadable() const { return file_unreadable_; }

  // Binds a catalog file to channel c: copy into the IODD folder, decode, rebuild and
  // place the items. Nothing when the file is not in the catalog; the refusal otherwise.
  enum class BindResult { Bound, NotInCatalog, Failed };
  BindResult bind(int c, const std::string& catalog_file_name, std::optional<Message>* failure = nullptr);
  // Removes the device of channel c; mode, pins and time-out stay.
  void remove_device(int c);
  // Chooses another process data variant of a bound channel: positions restart at 0.
  bool select_variant(int c, int index);

  // Names and type texts of every item of every bound channel, filled before saving.
  void fill_names();
  // Writes IOLink_SetAccess.xml; false and the reason on failure.
  bool Save_Configuration(std::string* error = nullptr);

  // The placement steps, usable on their own.
  void Find_First_Address_Data_Free(int RowInUse, int& Num_In, int& Num_Out) const;
  void Create_List_Variables(int c);
  int Create_List_ProcessDataIn(int c, int add_Data);
  int Create_List_ProcessDataOut(int c, int add_Data);
  int Insert_ProcessData(int c, const TProcessDataInOut& aProccData, bool ProcessDataIN, const TIODD& iodd,
                         int add_Data);
  int Create_List_Event(int c, int add_Data);

  const TIODD* iodd(int c) const { return IODD_List[static_cast<std::size_t>(c)].get(); }
  std::filesystem::path iodd_folder() const { return folder_ / "IODD"; }
  std::filesystem::path file() const { return AppPaths::set_access_file(folder_); }
  // The process data entry in use, or none.
  const TProcessData* selected_process_data(int c) const;

 private:
  void create_channels();
  void Load_Configuration(std::vector<Message>& messages);
  std::unique_ptr<TIODD> decode(int c, const std::filesystem::path& file, std::vector<Message>& messages) const;
  void place_new_device(int c);

  const AppPaths& paths_;
  std::filesystem::path folder_;
  bool file_unreadable_ = false;
};

// Integer reading of the model's texts: decimal only.
std::optional<std::int64_t> text_int(std::string_view text);

}  // namespace cf
