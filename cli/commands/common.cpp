#include "cli/commands/common.h"

#include "core/actions/configuration.h"

namespace cf {

namespace fs = std::filesystem;

// The folder of an existing configuration, or the refusal a step gives without one.
std::optional<fs::path> configuration(Context& c, const std::string& name) {
  ActiveProject project;
  if (const auto said = open_configuration(c.paths, name, project)) {
    c.err << c.texts.render(*said) << '\n';
    if (!project.active()) {
      c.err << "No configuration named '" << name << "': cf52816-cli list shows them\n";
      return std::nullopt;
    }
  }
  return project.folder;
}

Json json_path(const fs::path& p) { return Json(path_utf8(fs::absolute(p).lexically_normal())); }

void json_option(CLI::App& app, CommandArgs& a) {
  app.add_flag("--json", a.json, "Print JSON (its schema: docs/json/)");
}

void name_and_json(CLI::App& app, CommandArgs& a) {
  name_option(app, a);
  json_option(app, a);
}

void name_option(CLI::App& app, CommandArgs& a) { app.add_option("NAME", a.name, "Configuration name")->required(); }

void port_options(CLI::App& app, CommandArgs& a) {
  name_option(app, a);
  app.add_option("PORT", a.port, "Port, from 1")->required();
}

}  // namespace cf
