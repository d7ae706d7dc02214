#pragma once
// Step 2: the gateway's communication parameters (ParGen.xml of the configuration).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <map>
#include <optional>
#include <vector>

#include "core/actions/communication.h"
#include "core/base/text_ids.h"
#include "core/comm/comm_params.h"
#include "gui/common/app_state.h"

// A titled section that the user can fold away.
class CollapsibleSection : public QWidget {
  Q_OBJECT
 public:
  CollapsibleSection(const QString& title, QWidget* parent);
  QWidget* body() const { return body_; }
  QToolButton* header() const { return header_; }
  void setExpanded(bool expanded);
  void setTitle(const QString& title);

 private:
  QToolButton* header_;
  QWidget* body_;
};

class CommunicationDialog : public QDialog {
  Q_OBJECT
 public:
  CommunicationDialog(AppState& state, QWidget* parent);

  // Loads ParGen.xml of the active configuration and shows the dialog modally. A file
  // that is not well-formed is reported and the dialog does not open.
  int run();
  // Fills the controls from the file; the refusal when it cannot be parsed.
  std::optional<cf::Message> load();
  void show_texts();

  QLineEdit* edit(cf::Comm c) const { return edits_.at(c); }
  QCheckBox* check(cf::Comm c) const { return checks_.at(c); }
  QComboBox* variant_box() const { return select_device_; }

 public slots:
  void accept_clicked();
  // Cancel, Escape and the close box: the values are discarded, asked first when edited.
  void cancel_by_user();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void place_group_boxes();
  cf::CommParams values() const;
  void show_values(const cf::CommParams& p);
  QLineEdit* add_edit(cf::Comm c, const char* name, QWidget* parent);
  QCheckBox* add_check(cf::Comm c, const char* name, QWidget* parent);
  QWidget* octet_row(QWidget* parent, cf::Comm first, const char* name_prefix, cf::ui::TextRun hints);
  QLabel* caption(const char* name, int text, QWidget* parent);
  QCheckBox* captioned_check(cf::Comm c, const char* name, int text, int hint, QWidget* parent);
  QFormLayout* add_section(QWidget* group, const char* name, const char* number, int title);
  void build_ethernet_section(QWidget* group);
  void build_iolink_section(QWidget* group);
  void build_modbus_section(QWidget* group);
  void build_webserver_section(QWidget* group);
  void link_octet_chains();

  AppState& state_;
  cf::CommunicationFile loaded_;
  cf::CommParams shown_;
  QAction* show_password_ = nullptr;  // what the controls showed when loaded or saved  // the values and the file as
                                      // they were when loaded or saved
  std::map<cf::Comm, QLineEdit*> edits_;
  std::map<cf::Comm, QCheckBox*> checks_;
  std::map<QObject*, QLineEdit*> dot_next_;  // "." moves along the octet chains
  std::vector<std::pair<QWidget*, int>> hints_;
  std::vector<std::pair<QWidget*, int>> captions_;
  struct SectionTitle {
    CollapsibleSection* section;
    QString number;  // "1. "
    int title;
  };
  std::vector<SectionTitle> section_titles_;
  QComboBox* select_device_ = nullptr;
  QScrollArea* CPG = nullptr;
  QLabel* title_label = nullptr;
  QLabel* subtitle_label = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;
};
