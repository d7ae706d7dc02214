#include "gui/comm/par_gen_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/app/app_paths.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"

using cf::Comm;

void CollapsibleSection::setTitle(const QString& title) { header_->setText(title); }

// The signal is connected last, when body_ exists, because setExpanded uses it. The checked state
// and the arrow are set by hand to agree with a body that starts visible.
CollapsibleSection::CollapsibleSection(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new QToolButton(this);
  header_->setObjectName("Header");
  header_->setText(title);
  header_->setCheckable(true);
  header_->setChecked(true);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setArrowType(Qt::DownArrow);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  body_ = new QWidget(this);
  layout->addWidget(header_);
  layout->addWidget(body_);
  connect(header_, &QToolButton::toggled, this, &CollapsibleSection::setExpanded);
}

// Runs from the header's toggled signal and does not set the checked state itself, so code that
// folds a section should toggle header().
void CollapsibleSection::setExpanded(bool expanded) {
  header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  body_->setVisible(expanded);
}

namespace {

// The dialog keeps its width in every language: a caption longer than its share of
// it takes two lines. A row's caption shares the width with four octet boxes; a check
// box's caption has the row, past the sections' margins, the box and the scroll bar.
constexpr int kRowCaptionWidth = 160;
constexpr int kCheckCaptionWidth = 390;

QLabel* caption_label(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

QLineEdit* CommunicationDialog::add_edit(Comm c, const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (const int max = cf::comm_max_length(c)) e->setMaxLength(max);
  // A character past the limit is not taken silently: the limit is said where it was typed.
  connect(e, &QLineEdit::inputRejected, this, [this, e, c] {
    if (e->text().size() < e->maxLength()) return;  // a rejected '.' or the like, not the length
    // Named by the caption the user reads beside the box, and shown below it, not over it.
    QString shown_name = qs(std::string(cf::comm_element(c)));
    if (auto* form = qobject_cast<QFormLayout*>(e->parentWidget()->layout()))
      if (auto* label = qobject_cast<QLabel*>(form->labelForField(e)))
        shown_name = label->text().remove('&').trimmed().remove(QRegularExpression("[:\\s]+$"));
    const std::string said = cf::format_text(state_.texts.get(cf::ui::kCommTooLong),
                                             {shown_name.toStdString(), std::int64_t{e->maxLength()}});
    QToolTip::showText(e->mapToGlobal(QPoint(0, e->height() + 6)), qs(said), e);
  });
  edits_[c] = e;
  return e;
}

QCheckBox* CommunicationDialog::add_check(Comm c, const char* name, QWidget* parent) {
  auto* b = new QCheckBox(parent);
  b->setObjectName(name);
  checks_[c] = b;
  return b;
}

// A row of four octet edits separated by dots; each octet gets its hint from `hints`.
QWidget* CommunicationDialog::octet_row(QWidget* parent, cf::Comm first, const char* name_prefix,
                                        cf::ui::TextRun hints) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) layout->addWidget(new QLabel(".", row));
    const std::string name = name_prefix + std::to_string(i + 1);
    QLineEdit* e = add_edit(static_cast<Comm>(static_cast<int>(first) + i), name.c_str(), row);
    e->setFixedWidth(44);
    make_octet_edit(e);
    e->installEventFilter(this);
    hints_.push_back({e, hints[i]});
    layout->addWidget(e);
  }
  layout->addStretch();
  return row;
}

QLabel* CommunicationDialog::caption(const char* name, int text, QWidget* parent) {
  QLabel* l = caption_label(name, parent);
  captions_.push_back({l, text});
  return l;
}

QCheckBox* CommunicationDialog::captioned_check(Comm c, const char* name, int text, int hint, QWidget* parent) {
  QCheckBox* b = add_check(c, name, parent);
  captions_.push_back({b, text});
  hints_.push_back({b, hint});
  return b;
}

QFormLayout* CommunicationDialog::add_section(QWidget* group, const char* name, const char* number, int title) {
  // Titled in show_texts, like every other text: a language chosen later reaches them too.
  auto* s = new CollapsibleSection(QString(number) + state_.text(title), group);
  s->setObjectName(name);
  section_titles_.push_back({s, QString(number), title});
  group->layout()->addWidget(s);
  auto* form = new QFormLayout(s->body());
  form->setContentsMargins(12, 6, 12, 12);
  return form;
}

CommunicationDialog::CommunicationDialog(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFParGen");
  QVBoxLayout* outer = make_dialog_frame(this, &title_label, &subtitle_label);

  CPG = new QScrollArea(this);
  CPG->setObjectName("CPG");
  CPG->setWidgetResizable(true);
  auto* group = new QWidget(CPG);
  auto* sections = new QVBoxLayout(group);
  CPG->setWidget(group);
  outer->addWidget(CPG, 1);

  build_ethernet_section(group);
  build_iolink_section(group);
  build_modbus_section(group);
  build_webserver_section(group);
  sections->addStretch();
  link_octet_chains();

  // The wheel scrolls the whole group, wherever the mouse is over it.
  CPG->viewport()->installEventFilter(this);
  for (QWidget* w : group->findChildren<QWidget*>()) w->installEventFilter(this);

  add_button_band(this, outer, &ok_button, &cancel_button);
  connect(ok_button, &QPushButton::clicked, this, &CommunicationDialog::accept_clicked);
  connect(cancel_button, &QPushButton::clicked, this, &CommunicationDialog::cancel_by_user);
  connect(checks_.at(Comm::Eth_Conn_DHCP_Cable), &QCheckBox::clicked, this, &CommunicationDialog::place_group_boxes);
  connect(checks_.at(Comm::Eth_Conn_DHCP_WiFi), &QCheckBox::clicked, this, &CommunicationDialog::place_group_boxes);

  resize(460, 700);
  setMinimumWidth(460);
  setMaximumWidth(460);
  place_group_boxes();
  show_texts();
}

void CommunicationDialog::build_ethernet_section(QWidget* group) {
  using namespace cf::ui;
  QFormLayout* form = add_section(group, "CP_Ethernet_Connection", "1. ", kEthernetSection);
  QWidget* b = form->parentWidget();
  QLineEdit* name = add_edit(Comm::Eth_Conn_Device_Name, "E_EthConn_Device_Name", b);
  hints_.push_back({name, kDeviceNameHint});
  form->addRow(caption("L_EthConn_Device_Name", kDeviceNameCaption, b), name);
  form->addRow(
      captioned_check(Comm::Eth_Conn_DHCP_Cable, "CB_EthConn_En_DHCP_Cable", kDhcpCableCaption, kDhcpCableHint, b));
  form->addRow(
      captioned_check(Comm::Eth_Conn_DHCP_WiFi, "CB_EthConn_En_DHCP_WiFi", kDhcpWifiCaption, kDhcpWifiHint, b));
  form->addRow(
      captioned_check(Comm::Eth_Conn_Enable_DNS, "CB_EthConn_Enable_DNS", kEnableDnsCaption, kEnableDnsHint, b));
  form->addRow(caption("L_EthConn_Pri_DNS", kPrimaryDnsCaption, b),
               octet_row(b, Comm::Eth_Conn_Primary_DNS1, "E_EthConn_Pri_DNS_IP", kPrimaryDnsOctetHints));
  form->addRow(caption("L_EthConn_Sec_DNS", kSecondaryDnsCaption, b),
               octet_row(b, Comm::Eth_Conn_Secondary_DNS1, "E_EthConn_Sec_DNS_IP", kSecondaryDnsOctetHints));
}

void CommunicationDialog::build_iolink_section(QWidget* group) {
  using namespace cf::ui;
  QFormLayout* form = add_section(group, "CP_IOLink", "2. ", kIOLinkSection);
  QWidget* b = form->parentWidget();
  select_device_ = new QComboBox(b);
  select_device_->setObjectName("CB_IOLink_SelectDevice");
  for (const std::string& v : cf::device_variants()) select_device_->addItem(qs(v));
  select_device_->setCurrentIndex(0);
  select_device_->installEventFilter(this);
  hints_.push_back({select_device_, kSelectDeviceHint});
  form->addRow(caption("L_IOLink_SelectDevice", kSelectDeviceCaption, b), select_device_);
}

void CommunicationDialog::build_modbus_section(QWidget* group) {
  using namespace cf::ui;
  QFormLayout* form = add_section(group, "CP_Modbus_TCP_Slave", "3. ", kModbusSlaveSection);
  QWidget* b = form->parentWidget();
  form->addRow(caption("L_ModbusTCPSlave_IP", kSlaveIpCaption, b),
               octet_row(b, Comm::Modbus_TCP_Slave_IP1, "E_ModbusTCPSlave_IP", kSlaveIpOctetHints));
  form->addRow(caption("L_ModbusTCPSlave_SM", kSlaveMaskCaption, b),
               octet_row(b, Comm::Modbus_TCP_Slave_SM1, "E_ModbusTCPSlave_SM", kSlaveMaskOctetHints));
  form->addRow(captioned_check(Comm::Modbus_TCP_Slave_EN_GAT, "CB_ModbusTCPSlave_En_GAT", kSlaveGatewayCaption,
                               kSlaveGatewayHint, b),
               octet_row(b, Comm::Modbus_TCP_Slave_GAT1, "E_ModbusTCPSlave_GAT", kSlaveGatewayOctetHints));
  QLineEdit* port = add_edit(Comm::Modbus_TCP_Slave_Port, "E_ModbusTCPSlave_Port", b);
  port->setFixedWidth(80);
  hints_.push_back({port, kSlavePortHint});
  form->addRow(caption("L_ModbusTCPSlave_Port", kSlavePortCaption, b), port);
  form->addRow(captioned_check(Comm::Modbus_TCP_Slave_Read_Input_Register, "CB_ModbusTCPSlave_ReadInput",
                               kReadInputRegisterCaption, kReadInputRegisterHint, b));
}

void CommunicationDialog::build_webserver_section(QWidget* group) {
  using namespace cf::ui;
  QFormLayout* form = add_section(group, "CP_WebServer", "4. ", kWebServerSection);
  QWidget* b = form->parentWidget();
  QLineEdit* user = add_edit(Comm::WebServer_Username, "E_WebServer_Username", b);
  hints_.push_back({user, kUsernameHint});
  form->addRow(caption("L_WebServer_Username", kUsernameCaption, b), user);
  QLineEdit* pass = add_edit(Comm::WebServer_Password, "E_WebServer_Password", b);
  pass->setEchoMode(QLineEdit::Password);  // hidden unless the user asks to see it
  hints_.push_back({pass, kPasswordHint});
  show_password_ = pass->addAction(eye_icon(), QLineEdit::TrailingPosition);
  show_password_->setObjectName("A_ShowPassword");
  show_password_->setCheckable(true);
  connect(show_password_, &QAction::toggled, this, [this, pass](bool shown) {
    pass->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    show_password_->setIcon(eye_icon(shown));
    show_password_->setToolTip(state_.text(shown ? cf::ui::kHidePassword : cf::ui::kShowPassword));
  });
  form->addRow(caption("L_WebServer_Password", kPasswordCaption, b), pass);
}

// "." walks the octet chains: DNS primary -> secondary; IP -> mask -> gateway.
void CommunicationDialog::link_octet_chains() {
  const std::pair<Comm, Comm> chains[] = {{Comm::Eth_Conn_Primary_DNS1, Comm::Eth_Conn_Secondary_DNS4},
                                          {Comm::Modbus_TCP_Slave_IP1, Comm::Modbus_TCP_Slave_GAT4}};
  for (const auto& [first, last] : chains)
    for (int i = static_cast<int>(first); i <= static_cast<int>(last); ++i)
      dot_next_[edits_.at(static_cast<Comm>(i))] =
          i < static_cast<int>(last) ? edits_.at(static_cast<Comm>(i + 1)) : nullptr;
}

void CommunicationDialog::show_texts() {
  setWindowTitle(state_.text(cf::ui::kParGenTitle));
  subtitle_label->setText(state_.text(cf::ui::kParGenDescription));
  ok_button->setText(state_.text(cf::ui::kParGenOk));
  cancel_button->setText(state_.text(cf::ui::kParGenCancel));
  ok_button->setToolTip(state_.text(cf::ui::kParGenOkHint));
  cancel_button->setToolTip(state_.text(cf::ui::kParGenCancelHint));
  for (const auto& [w, index] : captions_) {
    if (auto* l = qobject_cast<QLabel*>(w))
      l->setText(wrap_to_width(state_.text(index), l->fontMetrics(), kRowCaptionWidth));
    else if (auto* c = qobject_cast<QCheckBox*>(w))
      c->setText(wrap_to_width(state_.text(index), c->fontMetrics(), kCheckCaptionWidth));
  }
  for (const auto& [w, index] : hints_) w->setToolTip(state_.text(index));
  for (const SectionTitle& t : section_titles_) t.section->setTitle(t.number + state_.text(t.title));
  show_password_->setToolTip(state_.text(show_password_->isChecked() ? cf::ui::kHidePassword : cf::ui::kShowPassword));
}

void CommunicationDialog::place_group_boxes() {
  checks_.at(Comm::Eth_Conn_DHCP_WiFi)->setEnabled(false);
  const bool fixed_address = !checks_.at(Comm::Eth_Conn_DHCP_Cable)->isChecked();
  for (int i = static_cast<int>(Comm::Modbus_TCP_Slave_IP1); i <= static_cast<int>(Comm::Modbus_TCP_Slave_GAT4); ++i)
    edits_.at(static_cast<Comm>(i))->setEnabled(fixed_address);
  checks_.at(Comm::Modbus_TCP_Slave_EN_GAT)->setEnabled(fixed_address);
}

std::optional<cf::Message> CommunicationDialog::load() {
  if (auto refusal = cf::open_communication(state_.project.folder, cf::kEditorLockWait, loaded_)) return refusal;
  show_values(loaded_.values);
  shown_ = values();
  place_group_boxes();
  return std::nullopt;
}

int CommunicationDialog::run() {
  if (const auto refusal = load()) {
    show_message(parentWidget(), state_, *refusal);
    return QDialog::Rejected;
  }
  return exec();
}

void CommunicationDialog::show_values(const cf::CommParams& p) {
  for (auto& [c, e] : edits_) {
    const QString text = qs(p[c]);
    // A longer text from a hand-edited file is kept as it is; only typing is limited.
    const int limit = cf::comm_max_length(c) ? cf::comm_max_length(c) : e->validator() ? 3 : 0;  // 3: an octet
    if (limit) e->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    e->setText(text);
  }
  for (auto& [c, b] : checks_) b->setChecked(p.flag(c));
  select_device_->setCurrentIndex(cf::device_variant_index(p[Comm::IOLink_SelectDevice]));
}

cf::CommParams CommunicationDialog::values() const {
  cf::CommParams p;
  for (const auto& [c, e] : edits_) p[c] = e->text().toStdString();
  for (const auto& [c, b] : checks_) p[c] = std::string(1, b->isChecked() ? '1' : '0');
  p[Comm::IOLink_SelectDevice] = select_device_->currentText().toStdString();
  return p;
}

// The user's values stay in the dialog whenever they are not saved.
void CommunicationDialog::accept_clicked() {
  const cf::Outcome saved =
      cf::save_communication(state_.project.folder, values(), loaded_, cf::kEditorLockWait, prompts(this, state_));
  if (!show_outcome(this, state_, saved)) return;
  shown_ = values();
  accept();
}

void CommunicationDialog::cancel_by_user() {
  if (values() != shown_ && !confirm_discard(this, state_)) return;
  reject();
}

void CommunicationDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return cancel_by_user();
  QDialog::keyPressEvent(event);
}

void CommunicationDialog::closeEvent(QCloseEvent* event) {
  if (isVisible() && values() != shown_ && !confirm_discard(this, state_)) return event->ignore();
  QDialog::closeEvent(event);
}

bool CommunicationDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto it = dot_next_.find(watched);
    if (it != dot_next_.end() && static_cast<QKeyEvent*>(event)->text() == ".") {
      QLineEdit* next = it->second;
      // The next octet's text is selected, so what is typed replaces it.
      if (next && next->isEnabled() && next->isVisible()) {
        next->setFocus(Qt::TabFocusReason);
        next->selectAll();
      }
      return true;
    }
  } else if (event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QScrollBar* bar = CPG->verticalScrollBar();
    const int lines = QApplication::wheelScrollLines() * bar->singleStep();
    bar->setValue(bar->value() + (wheel->angleDelta().y() > 0 ? -lines : lines));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
