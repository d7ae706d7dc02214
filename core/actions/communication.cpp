#include "core/actions/communication.h"

#include "core/app/app_paths.h"
#include "core/app/configuration_lock.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Under a lock the caller holds.
std::optional<Message> read_communication(const fs::path& configuration, CommunicationFile& out) {
  // A missing file is not malformed: the values then come from what read_par_gen gives for it, and
  // `bytes` stays empty. The caller's lock keeps the two reads of the file, parsed and raw, on the
  // same content.
  const fs::path file = AppPaths::par_gen_file(configuration);
  const ParGenFile f = read_par_gen(file);
  if (f.status.is_malformed()) return malformed_file_message(f.status);
  out.values = editor_values(f);
  out.bytes = file_bytes(file);
  return std::nullopt;
}

}  // namespace

std::optional<Message> open_communication(const fs::path& configuration, std::chrono::milliseconds wait,
                                          CommunicationFile& out) {
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) return busy;
  return read_communication(configuration, out);
}

Outcome save_communication(const fs::path& configuration, const CommParams& values, CommunicationFile& opened,
                           std::chrono::milliseconds wait, const Prompts& prompts) {
  // What the user changed keeps the rules of a typed value, as `set` keeps them.
  for (int i = 0; i < kCommCount; ++i) {
    const CommField& f = comm_field(static_cast<Comm>(i));
    if (values[f.field] != opened.values[f.field])
      if (auto problem = comm_value_problem(f, values[f.field])) return Outcome::refused(*problem);
  }
  if (auto failure = check_communication(values)) return Outcome::refused(*failure);
  ConfigurationLock lock(configuration);
  const fs::path file = AppPaths::par_gen_file(configuration);
  for (;;) {
    // Asked before the lock is taken: nobody waits on a person. The answer holds for the
    // bytes on disk as they were when asked; changed again meanwhile, it is asked again.
    const std::optional<std::string> asked_about = file_bytes(file);
    if (asked_about != opened.bytes) {
      const Message question{ui::kFileChangedOnDisk, {path_utf8(file)}, Severity::Question};
      if (prompts.ask(question) != Answer::Yes) return Outcome::declined();
    }
    if (auto busy = lock.acquire(wait)) return Outcome::refused(*busy);
    if (file_bytes(file) == asked_about) break;
    lock.release();
  }
  if (auto failure = write_par_gen(file, values)) return Outcome::refused(*failure);
  opened.values = values;
  opened.bytes = file_bytes(file);
  return Outcome::done();
}

std::optional<Message> set_communication(const fs::path& configuration,
                                         const std::vector<std::pair<std::string, std::string>>& assignments,
                                         std::chrono::milliseconds wait) {
  ConfigurationLock lock(configuration);
  if (auto busy = lock.acquire(wait)) return busy;
  CommunicationFile f;
  if (auto refusal = read_communication(configuration, f)) return refusal;
  for (const auto& [element, value] : assignments)
    if (auto refusal = apply_comm_value(f.values, element, value)) return refusal;
  if (auto failure = check_communication(f.values)) return failure;
  return write_par_gen(AppPaths::par_gen_file(configuration), f.values);
}

}  // namespace cf
