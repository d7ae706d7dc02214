#pragma once
// The channel editor's model without widgets: the ports of the configured device
// variant, each a Port (its channel, bound device, problem and kept items). Its jobs
// live apart: the items a description gives in device_items, their automatic placement
// in placement.cpp, the file's reader and writer in channel_file.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/app/app_paths.h"
#include "core/base/load_status.h"
#include "core/base/message.h"
#include "core/channels/channel_model.h"
#include "core/channels/device_items.h"
#include "core/channels/field_limits.h"
#include "core/iodd/iodd_model.h"

namespace cf {

struct StoredChannel;

// Highest byte position of the gateway's input and output data areas.
constexpr int kMaxDataPosition = static_cast<int>(kLastDataByte);

// One port as the editor holds it: what is stored for it and the device bound to it.
struct Port {
  Channel channel;
  std::unique_ptr<Iodd> device;  // none: no device, or its description cannot be read
  // The 1244 when the stored description cannot be read; such a port keeps its stored
  // items exactly as read until it is bound again or unbound.
  std::optional<Message> problem;
  std::unique_ptr<pugi::xml_document> kept_items;
};

class ChannelSet {
 public:
  ChannelSet(const AppPaths& paths, std::filesystem::path configuration_folder);
  ~ChannelSet();

  // Set from the device variant when the editor opens; no ports before that.
  int port_count = 0;
  int class_a_ports = 0;
  int class_b_ports = 0;
  const std::vector<Port>& ports() const { return ports_; }
  const AppPaths& paths() const { return paths_; }
  Channel& channel(int c) { return ports_[static_cast<std::size_t>(c)].channel; }
  const Channel& channel(int c) const { return ports_[static_cast<std::size_t>(c)].channel; }

  // Opening the editor: ports from ParGen.xml (8 class A ports when it is missing or
  // cannot be read), then load_configuration. The status of IOLink_SetAccess.xml: a
  // malformed file must not be overwritten unasked.
  LoadStatus open();
  // How ParGen.xml read: a command that would save over wrong ports refuses on it.
  const LoadStatus& par_gen_status() const { return par_gen_status_; }
  const LoadStatus& file_status() const { return file_status_; }
  // True when IOLink_SetAccess.xml on disk is no longer what was opened or last saved:
  // another program changed it meanwhile.
  bool changed_on_disk() const;
  // What the user must be told about the bound devices after opening: 1244 for every
  // channel whose description cannot be read.
  std::vector<Message> device_messages() const;
  // The 1244 of channel c when its stored description cannot be read; such a channel
  // keeps its stored items exactly as read until it is bound again or unbound.
  const std::optional<Message>& device_problem(int c) const { return ports_[static_cast<std::size_t>(c)].problem; }

  // Binds a catalog file to channel c: decode, rebuild and place the items. The mode
  // stays as it is. The refusal, or nothing when bound. The description and its
  // pictures reach the configuration's IODD folder only with the next save, so a bind
  // that is refused or cancelled leaves the folder as it was.
  std::optional<Message> bind(int c, const std::string& catalog_file_name);
  // Removes the device of channel c; mode, pins and time-out stay.
  void remove_device(int c);
  // One step of the command line: bind and make the port an IO-Link port.
  std::optional<Message> bind_io_link(int c, const std::string& catalog_file_name);
  // One step of the command line: remove the device; an IO-Link port becomes
  // disabled, since a port without a device cannot stay IO-Link.
  void unbind(int c);
  // The mode of a port; false when there is no such port.
  bool set_mode(int c, PortMode mode);

  // Chooses another process data variant of a bound channel: positions restart at 0.
  bool select_variant(int c, int index);

  // Places a bound channel's process data, pins and events again as binding does, after
  // the ports before it; scaling and event settings stay. The bytes it used: input from
  // `input` up to `input_end`, output from `output` up to `output_end` (ends exclusive).
  struct Placed {
    int input = 0, input_end = 0, output = 0, output_end = 0;
  };
  Placed place_automatically(int c);

  // Writes the descriptions bound since the last save (with their pictures) into the
  // IODD folder, then IOLink_SetAccess.xml; the refusal when it cannot be written. The
  // items carry their name and type texts from the moment they are made.
  std::optional<Message> save_channel_file();
  // The file as save_channel_file would write it now: compared with an earlier call to
  // tell whether anything was edited.
  std::string contents() const;

  // The placement steps, usable on their own.
  void first_free_addresses(int port, int& next_in, int& next_out) const;
  void make_variable_items(int c);
  int make_process_data_in_items(int c, int add_Data);
  int make_process_data_out_items(int c, int add_Data);
  int insert_process_data(int c, const ProcessDataSide& process_data, bool ProcessDataIN, const Iodd& iodd,
                          int add_Data);
  int make_event_items(int c, int add_Data);

  const Iodd* iodd(int c) const { return ports_[static_cast<std::size_t>(c)].device.get(); }
  const std::filesystem::path& configuration_folder() const { return folder_; }
  std::filesystem::path iodd_folder() const { return folder_ / "IODD"; }
  // A file of the IODD folder as the next save leaves it (a picture to show, say): bound
  // since the last save, or on disk; none when neither.
  std::optional<std::string> iodd_file(const std::string& name) const;
  std::filesystem::path file() const { return AppPaths::set_access_file(folder_); }
  // The process data entry in use, or none.
  const IoddProcessData* selected_process_data(int c) const;

 private:
  LoadStatus create_channels();
  void load_configuration();
  void load_channel(int c, const StoredChannel& stored, int& counter);
  bool load_device(int c, int& counter, int& s_in, int& s_out);
  void apply_stored_process_data(int c, pugi::xml_node pd, int s_in, int s_out, int& counter);
  // The description at `file`, or from `bytes` read already under that name (then the
  // pictures it names go to `pictures` when given).
  // `language_folder`: where its language files are, when not beside `file` yet.
  std::unique_ptr<Iodd> decode(int c, const std::filesystem::path& file, std::optional<Message>& problem,
                               std::optional<std::string_view> bytes = std::nullopt,
                               const std::filesystem::path& language_folder = {},
                               std::vector<std::string>* pictures = nullptr) const;
  void place_new_device(int c);
  void forget_kept_items(int c);
  std::optional<Message> write_pending_copies();

  const AppPaths& paths_;
  std::filesystem::path folder_;
  LoadStatus file_status_ = LoadStatus::missing_file({});
  LoadStatus par_gen_status_ = LoadStatus::missing_file({});
  std::optional<std::string> opened_bytes_;  // the file as opened or last saved; none: no file
  std::vector<Port> ports_;
  // What a bind will copy into the IODD folder, by file name: the bytes and the
  // description it belongs to (written only while a port still binds that one).
  struct PendingCopy {
    std::string bytes;
    std::string description;
  };
  std::map<std::string, PendingCopy> pending_copies_;
};

}  // namespace cf
