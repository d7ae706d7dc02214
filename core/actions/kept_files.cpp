#include "core/actions/kept_files.h"

#include <string>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/update/job_file.h"

namespace cf {

namespace fs = std::filesystem;

namespace {

// Compared without case: Windows takes "pargen.xml" for "ParGen.xml".
bool same_path(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return upper(path_utf8(fs::weakly_canonical(a, ec).lexically_normal())) ==
         upper(path_utf8(fs::weakly_canonical(b, ec).lexically_normal()));
}

bool named(const fs::path& p, std::string_view name) { return equals_ignore_case(path_utf8(p.filename()), name); }

bool kept(const AppPaths& paths, const fs::path& file) {
  // Our locks and records, wherever they lie, start so.
  if (upper(path_utf8(file.filename())).starts_with(".CF52816")) return true;
  const fs::path folder = file.parent_path();
  if (same_path(folder, paths.program_folder()))
    for (const fs::path& own :
         {paths.settings_file(), paths.update_addresses_file(), paths.window_state_file(), job_file(paths)})
      if (named(file, path_utf8(own.filename()))) return true;
  // The catalog index with its journal.
  if (same_path(folder, paths.catalog_index().parent_path()) &&
      upper(path_utf8(file.filename())).starts_with(upper(path_utf8(paths.catalog_index().filename()))))
    return true;
  // A configuration's own files; a new file beside them is the user's.
  if (same_path(folder.parent_path(), paths.projects()))
    return named(file, "ParGen.xml") || named(file, "IOLink_SetAccess.xml");
  // Its images and description copies: every file of bin/ and IODD/.
  if (same_path(folder.parent_path().parent_path(), paths.projects()) &&
      (named(folder, "bin") || named(folder, "IODD")))
    return true;
  return false;
}

}  // namespace

std::optional<Message> kept_file_refusal(const AppPaths& paths, const fs::path& target) {
  std::string why;
  const std::optional<fs::path> followed = followed_links(target, why);
  if (!followed) return write_failed_message(target, why);
  std::error_code ec;
  const fs::path absolute = fs::absolute(*followed, ec);
  if (!kept(paths, target) && !kept(paths, absolute)) return std::nullopt;
  return error_message(ui::kExportOverKeptFile, {path_utf8(target)});
}

}  // namespace cf
