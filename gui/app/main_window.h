/*
 * Keeps the one AppState of the GUI and hands it to the dialogs, which read and change it in
 * place. Construction first builds the widgets and loads settings, language and the last
 * configuration, and only then creates the dialogs, since they take their texts when constructed.
 * After a step changes the active configuration, show_texts() brings the window in line with it.
 */
#pragma once
// The main window: a column of numbered steps, each opening one modal dialog.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <filesystem>

#include "gui/common/app_state.h"

class NewConfigurationDialog;
class OpenConfigurationDialog;
class CommunicationDialog;

class CatalogDialog;
class ChannelEditorDialog;
class UpdateDialog;
class OptionsDialog;
class AboutDialog;
class LiveDataWindow;
class VersionCheck;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // A portable program folder.
  explicit MainWindow(const std::filesystem::path& program_folder, QWidget* parent = nullptr);
  explicit MainWindow(const cf::AppPaths& paths, QWidget* parent = nullptr);
  // QWidget would delete its children only after state_ is gone, so the child dialogs are deleted
  // here first.
  ~MainWindow() override;

  AppState& state() { return state_; }
  QTimer& update_timer() { return timer_update_; }

  void show_texts();
  // Re-applies the texts of every dialog after a language change.
  void language_changed();
  // Stores the active project's name as the one to reopen, then writes the settings; a failure is
  // shown to the user.
  void save_settings();

  NewConfigurationDialog* newProjectDialog() const { return new_project_; }
  OpenConfigurationDialog* openConfDialog() const { return open_conf_; }
  CommunicationDialog* parGenDialog() const { return par_gen_; }
  CatalogDialog* catalogDialog() const { return catalog_; }
  ChannelEditorDialog* setAccessDialog() const { return set_access_; }
  UpdateDialog* bootDialog() const { return boot_; }
  OptionsDialog* optionsDialog() const { return options_; }
  AboutDialog* aboutDialog() const { return about_; }
  LiveDataWindow* live_data_window() const { return live_; }
  void timer_fired();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_widgets();
  void create_title_band();
  void create_steps();
  void start();
  void create_new_configuration();
  void open_project();
  void update_device_clicked();
  void show_communication();
  void show_channel_editor();
  void show_info();
  void show_options();
  void show_live_data();
  void maker_link_clicked();
  void restart_timer();
  void version_checked(bool newer);
  // The left edge is never below 140: with the info button at 516, a link 200 wide starts at 308,
  // and one 400 wide at 140, not 108.
  void place_update_link();

  QPushButton* step_button(const char* name, int left, int top, void (MainWindow::*step)());
  // Steps 2 to 4 work on the open configuration; without one the user is told.
  bool configuration_open();
  QLabel* grey_label(const char* name, int left, int top, bool bold);

  AppState state_;
  QTimer timer_update_;

  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
  QLabel* update_link = nullptr;
  QToolButton* info_button = nullptr;
  QToolButton* options_button = nullptr;
  QToolButton* close_button = nullptr;
  QLabel* begin_label = nullptr;
  QLabel* configuration_label = nullptr;
  QLabel* configuration_hint = nullptr;
  // Labels 4 to 7 stay hidden; show_texts() fills the first kStepLabels.count, which must not
  // exceed 8.
  QLabel* step_labels[8] = {};
  QPushButton* new_button = nullptr;
  QPushButton* open_button = nullptr;
  QPushButton* communication_button = nullptr;
  QPushButton* set_access_button = nullptr;
  QPushButton* update_device_button = nullptr;
  QPushButton* live_data_button = nullptr;
  QLabel* site_label = nullptr;

  // Null while build_widgets() runs, so start() may call show_texts() but not language_changed().
  NewConfigurationDialog* new_project_ = nullptr;
  OpenConfigurationDialog* open_conf_ = nullptr;
  CommunicationDialog* par_gen_ = nullptr;
  CatalogDialog* catalog_ = nullptr;
  ChannelEditorDialog* set_access_ = nullptr;
  UpdateDialog* boot_ = nullptr;
  OptionsDialog* options_ = nullptr;
  AboutDialog* about_ = nullptr;
  LiveDataWindow* live_ = nullptr;
  VersionCheck* version_check_ = nullptr;
};
