// The images: build, inspect and diff.
#include "cli/commands/groups.h"

#include <span>
#include <utility>

#include "cli/commands/common.h"
#include "core/actions/build_update.h"
#include "core/base/file_util.h"
#include "core/base/text_ids.h"
#include "core/image/image_report.h"

namespace cf {

namespace fs = std::filesystem;

void print_built(Context& c, const fs::path& folder, const BuildResult& b) {
  c.say(ui::kCliBuilt, {path_utf8(folder / "bin" / "bank1.bin"), static_cast<std::int64_t>(b.bank1_bytes),
                        path_utf8(folder / "bin" / "bank2.bin"), static_cast<std::int64_t>(b.bank2_bytes)});
}

int cmd_build(Context& c, const CommandArgs& a) {
  const auto folder = configuration(c, a.name);
  if (!folder) return kRefused;
  const BuildResult b = build_configuration(c.paths, *folder, kWait);
  if (b.refusal) return c.refuse(*b.refusal);
  if (b.notice) c.err << c.texts.render(*b.notice) << '\n';
  print_built(c, *folder, b);
  return 0;
}

// A file, or a configuration's name: then both of its images, bank 1 first.
int cmd_inspect(Context& c, const CommandArgs& a) {
  std::error_code ec;
  const fs::path given = utf8_path(a.file);
  if (!fs::exists(given, ec) && fs::is_directory(c.paths.configuration_folder(a.file), ec)) {
    const fs::path bin = c.paths.configuration_folder(a.file) / "bin";
    bool consistent = true;
    // Both reports at the depth they have on their own, under the configuration's name.
    Json both = Json::object(Json::Layout::Flush);
    both.add("configuration", a.file).add("folder", json_path(bin.parent_path()));
    for (const char* bank : {"bank1", "bank2"}) {
      const fs::path file = bin / (std::string(bank) + ".bin");
      const ImageReport r = inspect_image_file(file);
      consistent = consistent && r.problems.empty();
      if (a.json)
        both.add(bank, report_json(r));
      else
        c.out << "== " << path_utf8(fs::absolute(file).lexically_normal()) << '\n' << report_text(r);
    }
    if (a.json) c.out << json_document(both);
    return consistent ? 0 : kRefused;
  }
  const ImageReport r = inspect_image_file(given);
  c.out << (a.json ? json_document(report_json(r)) : report_text(r));
  return r.problems.empty() ? 0 : kRefused;
}

int cmd_diff(Context& c, const CommandArgs& a) {
  const ImageReport ra = inspect_image_file(utf8_path(a.file));
  const ImageReport rb = inspect_image_file(utf8_path(a.second_file));
  for (const ImageReport* r : {&ra, &rb})
    for (const std::string& p : r->problems) c.err << "PROBLEM: " << p << '\n';
  // A file that could not be read has no kind: the problem above says why.
  for (const auto& [report, file] : {std::pair{&ra, &a.file}, {&rb, &a.second_file}})
    if (report->kind.empty()) {
      c.err << "Cannot compare " << *file << ": it is no image that can be read (the problem above says why)\n";
      return kRefused;
    }
  // A bank 1 and a bank 2 share no field: every line would differ.
  if (ra.kind != rb.kind) {
    c.err << "Cannot compare a " << ra.kind << " image with a " << rb.kind << " image: " << a.file << " and "
          << a.second_file << " hold different banks\n";
    return kRefused;
  }
  std::vector<std::string> lines = diff_reports(ra, rb);
  std::vector<Json> json = diff_reports_json(ra, rb);
  // Bytes no field tells of (a reserved byte, the padding): never "identical" while any differs.
  if (lines.empty()) {
    const auto bytes = [](const std::string& file) { return file_bytes(utf8_path(file)).value_or(std::string()); };
    const std::string x = bytes(a.file), y = bytes(a.second_file);
    const auto span_of = [](const std::string& s) {
      return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    ByteDifferences bytes_differ = byte_differences(span_of(x), span_of(y));
    lines = std::move(bytes_differ.lines);
    json = std::move(bytes_differ.json);
  }
  if (a.json) {
    std::vector<std::string> problems = ra.problems;
    problems.insert(problems.end(), rb.problems.begin(), rb.problems.end());
    c.out << json_document(Json::object(Json::Layout::Lines)
                               .add("a", json_path(utf8_path(a.file)))
                               .add("b", json_path(utf8_path(a.second_file)))
                               .add("kind", ra.kind)
                               .add("identical", lines.empty())
                               .add("differences", json_array_of(json, [](const Json& d) { return d; }))
                               .add("problems", json_array_of(problems, [](const std::string& p) { return Json(p); })));
  } else {
    for (const std::string& l : lines) c.out << l << '\n';
    if (lines.empty()) c.say(ui::kCliIdentical, {});
    // The same bytes, but not an image the gateway takes: the exit status says so, and this line why.
    if (lines.empty() && !(ra.problems.empty() && rb.problems.empty()))
      c.err << "The images are the same but not sound: see the problems above\n";
  }
  return lines.empty() && ra.problems.empty() && rb.problems.empty() ? 0 : kRefused;
}

}  // namespace cf
