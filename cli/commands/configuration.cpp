// The configurations: new and list.
#include "cli/commands/groups.h"

#include "cli/commands/common.h"
#include "core/actions/configuration.h"
#include "core/app/configurations.h"
#include "core/base/text_ids.h"

namespace cf {

int cmd_new(Context& c, const CommandArgs& a) {
  ActiveProject project;
  if (const auto refusal = new_configuration(c.paths, a.name, project)) return c.refuse(*refusal);
  c.say(ui::kCliCreated, {a.name, path_utf8(c.paths.configuration_folder(a.name))});
  return 0;
}

int cmd_list(Context& c, const CommandArgs& a) {
  const std::vector<std::string> names = list_configurations(c.paths);
  if (a.json) {
    c.out << json_document(Json::object(Json::Layout::Lines)
                               .add("projects", json_path(c.paths.projects()))
                               .add("configurations", json_array_of(names, [&](const std::string& n) {
                                      return Json::object().add("name", n).add(
                                          "folder", json_path(c.paths.configuration_folder(n)));
                                    })));
    return 0;
  }
  for (const std::string& name : names) c.out << name << '\n';
  if (names.empty())
    c.err << "No configurations yet in " << path_utf8(c.paths.projects()) << ": cf52816-cli new NAME makes one\n";
  return 0;
}

}  // namespace cf
