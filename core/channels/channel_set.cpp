#include "core/channels/channel_set.h"

#include "core/iodd/catalog.h"
#include "core/iodd/device_language.h"
#include "core/iodd/package.h"
#include "core/platform/platform.h"

#include <algorithm>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/channels/channel_file.h"
#include "core/comm/comm_params.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Descriptions this large are a plant's generated libraries, not one device's.
constexpr std::size_t kManyVariables = 20000;

}  // namespace
namespace xml = set_access_xml;

ChannelSet::ChannelSet(const AppPaths& paths, fs::path configuration_folder)
    : paths_(paths), folder_(std::move(configuration_folder)) {}

ChannelSet::~ChannelSet() = default;

LoadStatus ChannelSet::create_channels() {
  PortLayout layout;
  const ParGenFile par_gen = read_par_gen(AppPaths::par_gen_file(folder_));
  if (par_gen.status && par_gen[Comm::IOLink_SelectDevice])
    layout = port_layout(device_variant_index(*par_gen[Comm::IOLink_SelectDevice]));
  port_count = layout.ports;
  class_a_ports = layout.class_a;
  class_b_ports = layout.class_b;
  ports_.clear();
  ports_.resize(static_cast<std::size_t>(port_count));
  for (int i = 0; i < port_count; ++i) {
    channel(i).mode = PortMode::Disable;
    channel(i).class_a = i >= class_b_ports;
  }
  return par_gen.status;
}

// Compares whole contents, not times, so a file rewritten with the same bytes counts as unchanged.
bool ChannelSet::changed_on_disk() const { return file_bytes(file()) != opened_bytes_; }

LoadStatus ChannelSet::open() {
  par_gen_status_ = create_channels();
  load_configuration();
  return file_status_;
}

std::vector<Message> ChannelSet::device_messages() const {
  std::vector<Message> messages;
  for (const Port& p : ports_)
    if (p.problem) messages.push_back(*p.problem);
  return messages;
}

std::unique_ptr<Iodd> ChannelSet::decode(int c, const fs::path& file, std::optional<Message>& problem,
                                         std::optional<std::string_view> bytes, const fs::path& language_folder,
                                         std::vector<std::string>* pictures) const {
  auto d = std::make_unique<Iodd>();
  d->standard_definitions = paths_.iolink_stadef();
  d->Language_Folder = language_folder;
  const LoadStatus decoded =
      bytes ? d->read_bytes(*bytes, file, false, Iodd::Parse::Whole, pictures) : d->read_description(file, false);
  // The tree of a very large description is several times its bytes and gone now: handed
  // back before the port's items are made, so that they do not add to it.
  if (d->ProfileBody.DeviceFunction.VariableCollection.variables.size() >= kManyVariables)
    platform::hand_back_freed_memory();
  // Bound without them, the port would lack the standard variables and events it names.
  const auto standard = decoded ? d->unread_standard_definitions() : std::nullopt;
  if (decoded && !standard) return d;
  const std::string reason = standard               ? "it uses the IO-Link standard definitions, and " + *standard
                             : decoded.is_missing() ? decoded.description()
                                                    : decoded.what();
  problem = error_message(ui::kIoddUnreadable, {std::int64_t{c + 1}, path_utf8(file.filename()), reason});
  return nullptr;
}

const IoddProcessData* ChannelSet::selected_process_data(int c) const {
  const Iodd* d = iodd(c);
  if (!d) return nullptr;
  const auto& list = d->ProfileBody.DeviceFunction.ProcessDataCollection.process_data;
  const int k = channel(c).condition;
  if (k < 0 || static_cast<std::size_t>(k) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(k)].get();
}

std::optional<Message> ChannelSet::bind(int c, const std::string& catalog_file_name) {
  const auto not_in_catalog = [&] {
    return error_message(ui::kIoddNotInCatalog, {catalog_file_name, path_utf8(paths_.iodd_catalog())});
  };
  if (c < 0 || c >= port_count) return not_in_catalog();
  // Its copy in the configuration would go with the next writer's stale temporaries.
  if (is_temporary_name(catalog_file_name)) return error_message(ui::kNameOfTemporary, {catalog_file_name});
  const auto found = catalog_file(paths_, catalog_file_name);
  if (!found) return not_in_catalog();
  const fs::path source = *found;

  const fs::path target = iodd_folder() / utf8_path(catalog_file_name);
  // Binding a stale copy would map a device the user did not choose.
  const auto not_copied = [&](const std::string& reason) {
    return error_message(ui::kIoddNotCopied, {std::int64_t{c + 1}, catalog_file_name, reason});
  };
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  if (const LoadStatus read = read_whole_file(source, bytes, size); !read) return not_copied(read.description());
  // A file that is no description leaves the channel as it was.
  std::optional<Message> problem;
  std::vector<std::string> pictures;
  auto d = decode(c, target, problem, std::string_view(bytes.get(), size), source.parent_path(), &pictures);
  if (!d) return problem;
  // Its pictures travel with it, so a configuration moved elsewhere still shows them;
  // never under the name of a description some port binds.
  const auto is_bound_description = [&](const std::string& name) {
    const std::string u = upper(name);
    if (u == upper(catalog_file_name)) return true;
    for (const Port& p : ports_)
      if (upper(p.channel.device_file) == u) return true;
    for (const auto& [pending, copy] : pending_copies_)
      if (upper(pending) == u && upper(copy.description) == u) return true;
    return false;
  };
  // The one copy kept until the save: the read buffer goes before the items are made.
  std::string description(bytes.get(), size);
  bytes.reset();
  // Only files themselves travel with it: a link would copy whatever it points to.
  std::map<std::string, PendingCopy> companions;
  std::string companion;
  for (const std::string& picture : pictures) {
    if (is_bound_description(picture)) continue;
    const CompanionRead read = read_companion_file(source.parent_path() / utf8_path(picture), companion);
    if (read == CompanionRead::Link) return error_message(ui::kCompanionIsLink, {picture, catalog_file_name});
    if (read == CompanionRead::Read) companions[picture] = {std::move(companion), catalog_file_name};
  }
  // So do its language files: every language, whichever the user reads now.
  for (const fs::path& language : language_files_beside(source)) {
    const std::string name = path_utf8(language.filename());
    if (is_bound_description(name)) continue;
    const CompanionRead read = read_companion_file(language, companion);
    if (read == CompanionRead::Link) return error_message(ui::kCompanionIsLink, {name, catalog_file_name});
    if (read == CompanionRead::Read) companions[name] = {std::move(companion), catalog_file_name};
  }
  pending_copies_[catalog_file_name] = {std::move(description), catalog_file_name};
  for (auto& [name, copy] : companions) pending_copies_[name] = std::move(copy);

  Channel& ch = channel(c);
  forget_kept_items(c);
  ports_[static_cast<std::size_t>(c)].device = std::move(d);
  ch.clear_items();
  ch.device_file = catalog_file_name;
  place_new_device(c);
  return std::nullopt;
}

void ChannelSet::remove_device(int c) {
  if (c < 0 || c >= port_count) return;
  ports_[static_cast<std::size_t>(c)].device.reset();
  forget_kept_items(c);
  Channel& ch = channel(c);
  ch.device_file.clear();
  ch.clear_items();
}

void ChannelSet::forget_kept_items(int c) {
  ports_[static_cast<std::size_t>(c)].kept_items.reset();
  ports_[static_cast<std::size_t>(c)].problem.reset();
}

std::optional<Message> ChannelSet::bind_io_link(int c, const std::string& catalog_file_name) {
  if (auto refusal = bind(c, catalog_file_name)) return refusal;
  set_mode(c, PortMode::IoLink);
  return std::nullopt;
}

void ChannelSet::unbind(int c) {
  if (c < 0 || c >= port_count) return;
  remove_device(c);
  Channel& ch = channel(c);
  if (ch.mode == PortMode::IoLink) ch.mode = PortMode::Disable;
}

bool ChannelSet::set_mode(int c, PortMode mode) {
  if (c < 0 || c >= port_count) return false;
  channel(c).mode = mode;
  return true;
}

bool ChannelSet::select_variant(int c, int index) {
  if (c < 0 || c >= port_count || !iodd(c)) return false;
  const auto& variants = iodd(c)->ProfileBody.DeviceFunction.ProcessDataCollection.process_data;
  if (index < 0 || static_cast<std::size_t>(index) >= variants.size()) return false;
  Channel& ch = channel(c);
  ch.condition = index;
  ch.erase_process_data();
  make_process_data_in_items(c, 0);
  make_process_data_out_items(c, 0);
  return true;
}

namespace {

// The elements that write_items makes. One missing here would be lost when a port with an
// unreadable description is saved.
constexpr const char* kItemElements[] = {xml::kVariables, xml::kProcessData, xml::kEvents};

}  // namespace

void ChannelSet::load_configuration() {
  ChannelFile stored;
  read_channel_file(file(), static_cast<std::size_t>(port_count), stored);
  file_status_ = stored.status;
  // What was opened, to tell at saving whether another program changed the file since.
  opened_bytes_ = file_status_.is_missing() ? std::nullopt : std::optional<std::string>(std::move(stored.bytes));
  if (!file_status_) return;
  int counter = 0;  // provisional positions, over the bound channels in order
  for (std::size_t i = 0; i < stored.channels.size(); ++i)
    load_channel(static_cast<int>(i), stored.channels[i], counter);
}

void ChannelSet::load_channel(int c, const StoredChannel& stored, int& counter) {
  Channel& ch = channel(c);
  ch.device_file.clear();
  const pugi::xml_node f = stored.file;
  if (!f) return;
  ch.device_file = stored_text(f, field_row(PinField::File).attribute, "");
  int s_in = 0;
  int s_out = 0;
  const bool bound = load_device(c, counter, s_in, s_out);
  read_pins(f, ch);
  if (!bound) {
    if (ports_[static_cast<std::size_t>(c)].problem) {
      // The mapping of a device that cannot be read now is kept as stored, to be saved back.
      auto kept = std::make_unique<pugi::xml_document>();
      for (const char* name : kItemElements)
        if (const pugi::xml_node n = stored.element.child(name)) kept->append_copy(n);
      ports_[static_cast<std::size_t>(c)].kept_items = std::move(kept);
    }
    return;
  }
  apply_stored_variables(stored.variables, ch);
  if (stored.process_data) apply_stored_process_data(c, stored.process_data, s_in, s_out, counter);
  apply_stored_events(stored.events, ch);
}

// Decodes the stored description of channel c and builds its items at the provisional
// positions; false when the channel has none or it cannot be read (then noted).
bool ChannelSet::load_device(int c, int& counter, int& s_in, int& s_out) {
  const std::string& name = channel(c).device_file;
  if (name.empty()) return false;
  std::optional<Message>& problem = ports_[static_cast<std::size_t>(c)].problem;
  // A stored name must never lead outside the configuration's IODD folder.
  if (!is_plain_name(name)) {
    problem = error_message(ui::kIoddUnreadable, {std::int64_t{c + 1}, name, "not a file name"});
    return false;
  }
  auto d = decode(c, iodd_folder() / utf8_path(name), problem);
  if (!d) return false;
  ports_[static_cast<std::size_t>(c)].device = std::move(d);
  make_variable_items(c);
  s_in = counter;
  counter = make_process_data_in_items(c, counter);
  s_out = counter;
  counter = make_process_data_out_items(c, counter);
  counter = make_event_items(c, counter);
  return true;
}

// The stored variant is rebuilt from the channel's provisional starts, then in records
// are matched by position and out records by (VariableId, SubIndex): the stored in
// records carry no key that every file writes the same way.
void ChannelSet::apply_stored_process_data(int c, pugi::xml_node pd, int s_in, int s_out, int& counter) {
  Channel& ch = channel(c);
  const auto condition = parse_int32(pd.child(xml::kProcessDataCondition).child_value());
  ch.condition = condition ? *condition : 0;
  ch.erase_process_data();
  make_process_data_in_items(c, s_in);
  counter = make_process_data_out_items(c, s_out);
  std::size_t n = 0;
  for_each_element(pd.child(xml::kProcessDataIn), [&](pugi::xml_node r) {
    // Extra in records have no item to go to.
    if (ch.process_data_in && n < ch.process_data_in->size()) apply_stored_pd(r, (*ch.process_data_in)[n]);
    ++n;
  });
  for_each_element(pd.child(xml::kProcessDataOut), [&](pugi::xml_node r) {
    const int k = ch.pd_item_index(false, stored_text(r, field_row(ProcessDataField::VariableId).attribute, ""),
                                   stored_text(r, field_row(ProcessDataField::SubIndex).attribute, ""));
    if (k >= 0) apply_stored_pd(r, (*ch.process_data_out)[static_cast<std::size_t>(k)]);
  });
}

std::string ChannelSet::contents() const {
  ChannelFileWriter writer;
  for (const Port& p : ports_) writer.channel(p.channel, p.kept_items.get());
  return std::move(writer).finish(ProductIdentity::version_comment);
}

std::optional<std::string> ChannelSet::iodd_file(const std::string& name) const {
  // Queued copies come first, since until the save the folder may hold an older file of that name
  // or none.
  if (const auto it = pending_copies_.find(name); it != pending_copies_.end()) return it->second.bytes;
  if (!is_plain_name(name)) return std::nullopt;
  return file_bytes(iodd_folder() / utf8_path(name));
}

// Each copy replaces the configuration's file in one step (a link there is replaced, not
// written through), so a crash never leaves a cut-off description; the channel file that
// names them is written after them.
std::optional<Message> ChannelSet::write_pending_copies() {
  for (const auto& pending : pending_copies_) {
    const std::string& name = pending.first;
    const PendingCopy& copy = pending.second;
    int port = -1;
    for (int c = 0; c < port_count && port < 0; ++c)
      if (channel(c).device_file == copy.description) port = c;
    if (port < 0) continue;  // unbound again before the save
    const auto not_copied = [&](const std::string& reason) {
      return error_message(ui::kIoddNotCopied, {std::int64_t{port + 1}, name, reason});
    };
    std::error_code ec;
    fs::create_directories(iodd_folder(), ec);
    if (ec) return not_copied(ec.message());
    if (const auto reason = replace_file(iodd_folder() / utf8_path(name), copy.bytes)) return not_copied(*reason);
  }
  pending_copies_.clear();
  return std::nullopt;
}

std::optional<Message> ChannelSet::save_channel_file() {
  if (auto failure = write_pending_copies()) return failure;
  std::string written;
  if (auto failure = save_xml_text(contents(), file(), &written)) return failure;
  file_status_ = LoadStatus::success(file());
  opened_bytes_ = std::move(written);
  return std::nullopt;
}

}  // namespace cf
