#include "comm/par_gen_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/app_paths.h"
#include "common/hooks.h"
#include "common/widgets.h"

using cf::Comm;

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

void CollapsibleSection::setExpanded(bool expanded) {
  header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  body_->setVisible(expanded);
}

namespace {

QLabel* caption_label(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

QLineEdit* TFParGen::add_edit(Comm c, const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (const int max = cf::comm_max_length(c)) e->setMaxLength(max);
  edits_[c] = e;
  return e;
}

QCheckBox* TFParGen::add_check(Comm c, const char* name, QWidget* parent) {
  auto* b = new QCheckBox(parent);
  b->setObjectName(name);
  checks_[c] = b;
  return b;
}

QWidget* TFParGen::octet_row(QWidget* parent, const std::vector<Comm>& fields, const std::vector<const char*>& names) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) layout->addWidget(new QLabel(".", row));
    QLineEdit* e = add_edit(fields[i], names[i], row);
    e->setFixedWidth(44);
    e->installEventFilter(this);
    layout->addWidget(e);
  }
  layout->addStretch();
  return row;
}

TFParGen::TFParGen(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFParGen");
  QVBoxLayout* outer = make_dialog_frame(this, &L_SW_Code, &L_SW_Desc);

  CPG = new QScrollArea(this);
  CPG->setObjectName("CPG");
  CPG->setWidgetResizable(true);
  auto* group = new QWidget(CPG);
  auto* sections = new QVBoxLayout(group);
  CPG->setWidget(group);
  outer->addWidget(CPG, 1);

  auto section = [&](const char* name, const char* number, int title) {
    // Section titles are set once, in the language active when the dialog is created.
    auto* s = new CollapsibleSection(QString(number) + state_.text(title), group);
    s->setObjectName(name);
    sections->addWidget(s);
    auto* form = new QFormLayout(s->body());
    form->setContentsMargins(12, 6, 12, 12);
    return std::make_pair(s, form);
  };

  // 1. Ethernet connection
  auto [eth, eth_form] = section("CP_Ethernet_Connection", "1. ", 1085);
  QWidget* b = eth->body();
  auto* l_name = caption_label("L_EthConn_Device_Name", b);
  eth_form->addRow(l_name, add_edit(Comm::Eth_Conn_Device_Name, "E_EthConn_Device_Name", b));
  eth_form->addRow(add_check(Comm::Eth_Conn_DHCP_Cable, "CB_EthConn_En_DHCP_Cable", b));
  eth_form->addRow(add_check(Comm::Eth_Conn_DHCP_WiFi, "CB_EthConn_En_DHCP_WiFi", b));
  eth_form->addRow(add_check(Comm::Eth_Conn_Enable_DNS, "CB_EthConn_Enable_DNS", b));
  auto* l_pri = caption_label("L_EthConn_Pri_DNS", b);
  eth_form->addRow(l_pri, octet_row(b,
                                    {Comm::Eth_Conn_Primary_DNS1, Comm::Eth_Conn_Primary_DNS2,
                                     Comm::Eth_Conn_Primary_DNS3, Comm::Eth_Conn_Primary_DNS4},
                                    {"E_EthConn_Pri_DNS_IP1", "E_EthConn_Pri_DNS_IP2", "E_EthConn_Pri_DNS_IP3",
                                     "E_EthConn_Pri_DNS_IP4"}));
  auto* l_sec = caption_label("L_EthConn_Sec_DNS", b);
  eth_form->addRow(l_sec, octet_row(b,
                                    {Comm::Eth_Conn_Secondary_DNS1, Comm::Eth_Conn_Secondary_DNS2,
                                     Comm::Eth_Conn_Secondary_DNS3, Comm::Eth_Conn_Secondary_DNS4},
                                    {"E_EthConn_Sec_DNS_IP1", "E_EthConn_Sec_DNS_IP2", "E_EthConn_Sec_DNS_IP3",
                                     "E_EthConn_Sec_DNS_IP4"}));

  // 2. IO-Link device variant
  auto [iol, iol_form] = section("CP_IOLink", "2. ", 1040);
  auto* l_sel = caption_label("L_IOLink_SelectDevice", iol->body());
  select_device_ = new QComboBox(iol->body());
  select_device_->setObjectName("CB_IOLink_SelectDevice");
  for (const std::string& v : cf::device_variants()) select_device_->addItem(qs(v));
  select_device_->setCurrentIndex(0);
  select_device_->installEventFilter(this);
  iol_form->addRow(l_sel, select_device_);

  // 3. Modbus TCP slave
  auto [mb, mb_form] = section("CP_Modbus_TCP_Slave", "3. ", 599);
  b = mb->body();
  auto* l_ip = caption_label("L_ModbusTCPSlave_IP", b);
  mb_form->addRow(l_ip, octet_row(b,
                                  {Comm::Modbus_TCP_Slave_IP1, Comm::Modbus_TCP_Slave_IP2, Comm::Modbus_TCP_Slave_IP3,
                                   Comm::Modbus_TCP_Slave_IP4},
                                  {"E_ModbusTCPSlave_IP1", "E_ModbusTCPSlave_IP2", "E_ModbusTCPSlave_IP3",
                                   "E_ModbusTCPSlave_IP4"}));
  auto* l_sm = caption_label("L_ModbusTCPSlave_SM", b);
  mb_form->addRow(l_sm, octet_row(b,
                                  {Comm::Modbus_TCP_Slave_SM1, Comm::Modbus_TCP_Slave_SM2, Comm::Modbus_TCP_Slave_SM3,
                                   Comm::Modbus_TCP_Slave_SM4},
                                  {"E_ModbusTCPSlave_SM1", "E_ModbusTCPSlave_SM2", "E_ModbusTCPSlave_SM3",
                                   "E_ModbusTCPSlave_SM4"}));
  QCheckBox* en_gat = add_check(Comm::Modbus_TCP_Slave_EN_GAT, "CB_ModbusTCPSlave_En_GAT", b);
  mb_form->addRow(en_gat, octet_row(b,
                                    {Comm::Modbus_TCP_Slave_GAT1, Comm::Modbus_TCP_Slave_GAT2,
                                     Comm::Modbus_TCP_Slave_GAT3, Comm::Modbus_TCP_Slave_GAT4},
                                    {"E_ModbusTCPSlave_GAT1", "E_ModbusTCPSlave_GAT2", "E_ModbusTCPSlave_GAT3",
                                     "E_ModbusTCPSlave_GAT4"}));
  auto* l_port = caption_label("L_ModbusTCPSlave_Port", b);
  QLineEdit* port = add_edit(Comm::Modbus_TCP_Slave_Port, "E_ModbusTCPSlave_Port", b);
  port->setFixedWidth(80);
  mb_form->addRow(l_port, port);
  mb_form->addRow(add_check(Comm::Modbus_TCP_Slave_Read_Input_Register, "CB_ModbusTCPSlave_ReadInput", b));

  // 4. Web server
  auto [web, web_form] = section("CP_WebServer", "4. ", 1070);
  b = web->body();
  auto* l_user = caption_label("L_WebServer_Username", b);
  web_form->addRow(l_user, add_edit(Comm::WebServer_Username, "E_WebServer_Username", b));
  auto* l_pass = caption_label("L_WebServer_Password", b);
  QLineEdit* pass = add_edit(Comm::WebServer_Password, "E_WebServer_Password", b);
  pass->setEchoMode(QLineEdit::Password);  // never shown on screen; stored as the gateway needs it
  web_form->addRow(l_pass, pass);
  sections->addStretch();

  // "." walks the octet chains: DNS primary -> secondary; IP -> mask -> gateway.
  const std::vector<std::vector<Comm>> chains = {
      {Comm::Eth_Conn_Primary_DNS1, Comm::Eth_Conn_Primary_DNS2, Comm::Eth_Conn_Primary_DNS3,
       Comm::Eth_Conn_Primary_DNS4, Comm::Eth_Conn_Secondary_DNS1, Comm::Eth_Conn_Secondary_DNS2,
       Comm::Eth_Conn_Secondary_DNS3, Comm::Eth_Conn_Secondary_DNS4},
      {Comm::Modbus_TCP_Slave_IP1, Comm::Modbus_TCP_Slave_IP2, Comm::Modbus_TCP_Slave_IP3, Comm::Modbus_TCP_Slave_IP4,
       Comm::Modbus_TCP_Slave_SM1, Comm::Modbus_TCP_Slave_SM2, Comm::Modbus_TCP_Slave_SM3, Comm::Modbus_TCP_Slave_SM4,
       Comm::Modbus_TCP_Slave_GAT1, Comm::Modbus_TCP_Slave_GAT2, Comm::Modbus_TCP_Slave_GAT3,
       Comm::Modbus_TCP_Slave_GAT4}};
  for (const auto& chain : chains)
    for (std::size_t i = 0; i < chain.size(); ++i)
      dot_next_[edits_.at(chain[i])] = i + 1 < chain.size() ? edits_.at(chain[i + 1]) : nullptr;

  // The wheel scrolls the whole group, wherever the mouse is over it.
  CPG->viewport()->installEventFilter(this);
  for (QWidget* w : group->findChildren<QWidget*>()) w->installEventFilter(this);

  add_button_band(this, outer, &Btn_OK, &Btn_Cancel);
  connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(checks_.at(Comm::Eth_Conn_DHCP_Cable), &QCheckBox::clicked, this, &TFParGen::Move_GroupBoxs);
  connect(checks_.at(Comm::Eth_Conn_DHCP_WiFi), &QCheckBox::clicked, this, &TFParGen::Move_GroupBoxs);

  captions_ = {{l_name, 1086}, {l_pri, 1094}, {l_sec, 1099},  {l_sel, 1041}, {l_ip, 600},
               {l_sm, 605},    {l_port, 616}, {l_user, 1071}, {l_pass, 1073}};
  hints_ = {{edits_.at(Comm::Eth_Conn_Device_Name), 1087},
            {select_device_, 1042},
            {port, 617},
            {edits_.at(Comm::WebServer_Username), 1072},
            {pass, 1074}};
  const std::pair<Comm, int> caption_hint_checks[] = {{Comm::Eth_Conn_DHCP_Cable, 1088},
                                                      {Comm::Eth_Conn_DHCP_WiFi, 1090},
                                                      {Comm::Eth_Conn_Enable_DNS, 1092},
                                                      {Comm::Modbus_TCP_Slave_EN_GAT, 610},
                                                      {Comm::Modbus_TCP_Slave_Read_Input_Register, 1075}};
  for (const auto& [c, text] : caption_hint_checks) {
    captions_.push_back({checks_.at(c), text});
    hints_.push_back({checks_.at(c), text + 1});
  }
  const std::pair<Comm, int> octet_hints[] = {{Comm::Eth_Conn_Primary_DNS1, 1095},
                                              {Comm::Eth_Conn_Secondary_DNS1, 1100},
                                              {Comm::Modbus_TCP_Slave_IP1, 601},
                                              {Comm::Modbus_TCP_Slave_SM1, 606},
                                              {Comm::Modbus_TCP_Slave_GAT1, 612}};
  for (const auto& [first, text] : octet_hints)
    for (int i = 0; i < 4; ++i) hints_.push_back({edits_.at(static_cast<Comm>(static_cast<int>(first) + i)), text + i});

  resize(460, 700);
  setMinimumWidth(460);
  setMaximumWidth(460);
  Move_GroupBoxs();
  Set_Lang();
}

void TFParGen::Set_Lang() {
  setWindowTitle(state_.text(400));
  L_SW_Desc->setText(state_.text(401));
  Btn_OK->setText(state_.text(402));
  Btn_Cancel->setText(state_.text(403));
  Btn_OK->setToolTip(state_.text(404));
  Btn_Cancel->setToolTip(state_.text(405));
  for (const auto& [w, index] : captions_) {
    if (auto* l = qobject_cast<QLabel*>(w))
      l->setText(state_.text(index));
    else if (auto* c = qobject_cast<QCheckBox*>(w))
      c->setText(state_.text(index));
  }
  for (const auto& [w, index] : hints_) w->setToolTip(state_.text(index));
}

void TFParGen::Move_GroupBoxs() {
  checks_.at(Comm::Eth_Conn_DHCP_WiFi)->setEnabled(false);
  const bool fixed_address = !checks_.at(Comm::Eth_Conn_DHCP_Cable)->isChecked();
  for (int i = static_cast<int>(Comm::Modbus_TCP_Slave_IP1); i <= static_cast<int>(Comm::Modbus_TCP_Slave_GAT4); ++i)
    edits_.at(static_cast<Comm>(i))->setEnabled(fixed_address);
  checks_.at(Comm::Modbus_TCP_Slave_EN_GAT)->setEnabled(fixed_address);
}

std::filesystem::path TFParGen::file() const { return cf::AppPaths::par_gen_file(state_.project.folder); }

std::optional<cf::Message> TFParGen::Load() {
  const cf::ParGenFile f = cf::read_par_gen(file());
  if (f.status == cf::ParGenFile::Status::Malformed) return cf::malformed_file_message(file(), f.reason);
  show_values(cf::editor_values(f));
  Move_GroupBoxs();
  return std::nullopt;
}

int TFParGen::Open() {
  if (const auto refusal = Load()) {
    show_message(parentWidget(), state_, *refusal);
    return QDialog::Rejected;
  }
  return exec();
}

void TFParGen::show_values(const cf::CommParams& p) {
  for (auto& [c, e] : edits_) {
    const QString text = qs(p[c]);
    // A longer text from a hand-edited file is kept as it is; only typing is limited.
    if (const int limit = cf::comm_max_length(c)) e->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    e->setText(text);
  }
  for (auto& [c, b] : checks_) b->setChecked(p.flag(c));
  select_device_->setCurrentIndex(cf::device_variant_index(p[Comm::IOLink_SelectDevice]));
}

cf::CommParams TFParGen::values() const {
  cf::CommParams p;
  for (const auto& [c, e] : edits_) p[c] = e->text().toStdString();
  for (const auto& [c, b] : checks_) p[c] = std::string(1, b->isChecked() ? '1' : '0');
  p[Comm::IOLink_SelectDevice] = select_device_->currentText().toStdString();
  return p;
}

bool TFParGen::Controllo_Dati() {
  if (const auto failure = cf::Controllo_Dati(values())) {
    show_message(this, state_, *failure);
    return false;
  }
  return true;
}

void TFParGen::Btn_OKClick() {
  if (!Controllo_Dati()) return;
  std::string error;
  if (!cf::write_par_gen(file(), values(), &error)) {
    show_message(this, state_, cf::write_failed_message(file(), error));
    return;  // the user's values stay in the dialog
  }
  accept();
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto it = dot_next_.find(watched);
    if (it != dot_next_.end() && static_cast<QKeyEvent*>(event)->text() == ".") {
      QLineEdit* next = it->second;
      if (next && next->isEnabled() && next->isVisible()) next->setFocus();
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
