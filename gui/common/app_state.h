#pragma once
// The program-wide records the main window owns and every dialog reads.
#include <QString>

#include "core/app/app_paths.h"
#include "core/app/settings.h"
#include "core/lang/ui_texts.h"

struct AppState {
  explicit AppState(cf::AppPaths p) : paths(std::move(p)) {}
  cf::AppPaths paths;
  cf::ActiveProject project;
  cf::Conf_Settings settings;
  // The settings as read or last saved: only what differs from them is saved.
  cf::Conf_Settings saved_settings;
  cf::UiTexts texts;

  QString text(int index) const;
};
