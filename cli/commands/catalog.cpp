// The catalog: list and add, and one description decoded.
#include "cli/commands/groups.h"

#include <algorithm>

#include "cli/commands/common.h"
#include "cli/iodd_describe.h"
#include "core/actions/catalog_add.h"
#include "core/base/text_ids.h"
#include "core/iodd/catalog.h"
#include "core/iodd/iodd_model.h"

namespace cf {

namespace fs = std::filesystem;

// Filters the catalog by the search text, sorts what is left and writes it as one JSON document or
// as one line per file. An unreadable file is still listed, with its problem, and the status is 0
// even when nothing matches.
int cmd_catalog_list(Context& c, const CommandArgs& a) {
  const CatalogSearch search(a.search);
  std::optional<Message> notice;
  // `listed` owns the entries and the pointers collected below refer into it, so it must neither
  // change nor go out of scope before the output is written.
  const std::vector<CatalogEntry> listed = list_catalog(c.paths, nullptr, &notice);
  // Sorted by file name: the entries stay where they are.
  std::vector<const CatalogEntry*> entries;
  entries.reserve(listed.size());
  for (const CatalogEntry& e : listed)
    if (search.matches(e)) entries.push_back(&e);
  // The notice goes to `err`, which keeps the JSON on `out` a single document.
  if (notice) c.err << c.texts.render(*notice) << '\n';
  // The comparison is by bytes, so case counts: "B.xml" comes before "a.xml".
  std::sort(entries.begin(), entries.end(),
            [](const CatalogEntry* x, const CatalogEntry* y) { return x->file < y->file; });
  if (a.json) {
    // A negative id means that none is known and becomes an empty Json value; 0 is written as a
    // number.
    const auto id = [](std::int64_t n) { return n < 0 ? Json() : Json(n); };
    const auto texts = [](const std::vector<std::string>& list) {
      return json_array_of(
          list, [](const std::string& t) { return Json(t); }, Json::Layout::Line);
    };
    c.out << json_document(
        Json::object(Json::Layout::Lines).add("files", json_array_of(entries, [&](const CatalogEntry* listed_entry) {
                                                const CatalogEntry& e = *listed_entry;
                                                return Json::object()
                                                    .add("file", e.file)
                                                    .add("path", json_path(e.path()))
                                                    .add("readable", e.problem.empty())
                                                    .add("problem", e.problem.empty() ? Json() : Json(e.problem))
                                                    .add("vendor", e.vendor)
                                                    .add("device", e.device)
                                                    .add("vendor_id", id(e.vendor_id))
                                                    .add("device_id", id(e.device_id))
                                                    .add("product_ids", texts(e.product_ids))
                                                    .add("revision", e.revision)
                                                    .add("pictures", texts(e.pictures));
                                              })));
    return 0;
  }
  for (const CatalogEntry* listed_entry : entries) {
    const CatalogEntry& e = *listed_entry;
    c.out << e.file;
    // For an unreadable file only the name and the reason are printed, since the description's
    // fields are of no use then.
    if (!e.problem.empty()) {
      c.out << "  (cannot be read: " << e.problem << ")\n";
      continue;
    }
    c.out << "  " << e.vendor << " - " << e.device << "  (IODD " << e.revision;
    if (e.vendor_id >= 0) c.out << "; vendor id " << e.vendor_id;
    if (e.device_id >= 0) c.out << ", device id " << e.device_id;
    c.out << "; pictures: ";
    for (std::size_t i = 0; i < e.pictures.size(); ++i) c.out << (i ? ", " : "") << e.pictures[i];
    // Closes the parenthesis opened before "IODD": revision 1.1, vendor 888, device 5 and no
    // pictures end in "(IODD 1.1; vendor id 888, device id 5; pictures: none)".
    c.out << (e.pictures.empty() ? "none)\n" : ")\n");
  }
  return 0;
}

// An existing file is replaced only with --overwrite; otherwise nothing is copied.
int cmd_catalog_add(Context& c, const CommandArgs& a) {
  const CatalogAddResult r = add_to_catalog(
      c.paths, utf8_path(a.file),
      [&](const Message&, const fs::path& existing) {
        if (a.overwrite) return Answer::Yes;
        c.err << path_utf8(existing) << " is already in the catalog; nothing was copied (--overwrite replaces)\n";
        return Answer::Cancel;
      },
      kCommandLockWait);
  // A nonzero status ends the command here, so the counts below are reported only for an add that
  // went through.
  if (const int status = c.finish(r.outcome)) return status;
  std::string added = c.texts.render(
      Message{ui::kCliCatalogAdded,
              {path_utf8(c.paths.iodd_catalog()), std::int64_t{r.descriptions}, std::int64_t{r.pictures}},
              Severity::Warning});
  // Unchanged files get a second sentence on the same line, left out when there are none.
  if (r.unchanged > 0)
    added += " " + c.texts.render(Message{ui::kCliCatalogUnchanged, {std::int64_t{r.unchanged}}, Severity::Warning});
  c.out << added << '\n';
  return 0;
}

int cmd_iodd(Context& c, const CommandArgs& a) {
  Iodd iodd;
  // The folder of standard definitions is set before the description is read into the same object;
  // the program's own folder serves when none is given.
  iodd.standard_definitions = a.standard_dir.empty() ? c.paths.iolink_stadef() : utf8_path(a.standard_dir);
  const LoadStatus decoded = iodd.read_description(utf8_path(a.file), false);
  // Asked before the general failure, so a missing file is reported with the path as the user
  // typed it. Both cases return kRefused.
  if (decoded.is_missing()) {
    c.err << "No such file: " << a.file << '\n';
    return kRefused;
  }
  if (!decoded) {
    c.err << decoded.what() << '\n';
    return kRefused;
  }
  describe_iodd(iodd, c.out);
  return 0;
}

}  // namespace cf
