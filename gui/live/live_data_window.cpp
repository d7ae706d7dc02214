#include "gui/live/live_data_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QTime>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>
#include <optional>

#include "core/actions/configuration.h"
#include "core/app/configuration_lock.h"
#include "core/lang/text_ids.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRefresh = std::chrono::milliseconds(500);
constexpr auto kTimeout = std::chrono::milliseconds(1000);
constexpr auto kHighlight = std::chrono::milliseconds(1200);

enum Column { kPort, kSide, kItem, kValue, kName, kColumns };  // values beside what names them

}  // namespace

// What the reading thread and the window share: the stop flag and the write asked for.
struct TFLiveData::Reader {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::optional<cf::LiveWrite> write;
};

TFLiveData::TFLiveData(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("TFLiveData");
  resize(760, 520);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* address = new QLabel(this);
  address->setObjectName("L_Address");
  E_Address = new QLineEdit(this);
  E_Address->setObjectName("E_Address");
  E_Address->setMaximumWidth(140);
  E_Port = new QLineEdit(this);
  E_Port->setObjectName("E_Port");
  E_Port->setMaximumWidth(60);
  Btn_Connect = new QPushButton(this);
  Btn_Connect->setObjectName("Btn_Connect");
  L_Status = new QLabel(this);
  L_Status->setObjectName("L_Status");
  L_Status->setWordWrap(true);
  top->addWidget(address);
  top->addWidget(E_Address);
  top->addWidget(E_Port);
  top->addWidget(Btn_Connect);
  top->addWidget(L_Status, 1);
  layout->addLayout(top);
  Grid_Items = new QTableWidget(this);
  Grid_Items->setObjectName("Grid_Items");
  Grid_Items->setColumnCount(kColumns);
  Grid_Items->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid_Items->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid_Items->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_Items->verticalHeader()->hide();
  Grid_Items->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(Grid_Items, 1);
  auto* bottom = new QHBoxLayout;
  E_Value = new QLineEdit(this);
  E_Value->setObjectName("E_Value");
  Btn_Write = new QPushButton(this);
  Btn_Write->setObjectName("Btn_Write");
  bottom->addWidget(E_Value, 1);
  bottom->addWidget(Btn_Write);
  layout->addLayout(bottom);

  // Return in the value box writes; it must never also press Connect / Disconnect.
  Btn_Connect->setAutoDefault(false);
  Btn_Write->setAutoDefault(false);
  connect(Btn_Connect, &QPushButton::clicked, this, &TFLiveData::connect_or_disconnect);
  connect(Btn_Write, &QPushButton::clicked, this, &TFLiveData::write_selected);
  for (QLineEdit* e : {E_Address, E_Port})  // Return in the address connects
    connect(e, &QLineEdit::returnPressed, this, [this] {
      if (!connected()) connect_or_disconnect();
    });
  connect(E_Value, &QLineEdit::returnPressed, this, &TFLiveData::write_selected);
  connect(Grid_Items, &QTableWidget::itemSelectionChanged, this, &TFLiveData::selection_changed);
  connect(E_Value, &QLineEdit::textChanged, this, &TFLiveData::selection_changed);
  fade_.setInterval(200);
  connect(&fade_, &QTimer::timeout, this, &TFLiveData::fade_highlights);
  Set_Lang();
}

TFLiveData::~TFLiveData() {
  stop_reading();
  for (std::thread& t : threads_) t.join();  // at most one request's time-out
}

void TFLiveData::Set_Lang() {
  findChild<QLabel*>("L_Address")->setText(state_.text(cf::ui::kLiveAddressCaption));
  Btn_Connect->setText(state_.text(connected() ? cf::ui::kLiveDisconnect : cf::ui::kLiveConnect));
  Btn_Write->setText(state_.text(cf::ui::kLiveWriteButton));
  E_Value->setPlaceholderText(state_.text(cf::ui::kLiveNewValue));
  E_Port->setToolTip(state_.text(cf::ui::kSlavePortCaption));
  Grid_Items->setHorizontalHeaderLabels({state_.text(cf::ui::kSlavePortCaption), state_.text(cf::ui::kLiveSideHeader),
                                         state_.text(cf::ui::kLiveItemHeader), state_.text(cf::ui::kLiveValueHeader),
                                         state_.text(1221)});
  if (!connected()) L_Status->setText(state_.text(cf::ui::kLiveNotConnected));
  if (!live_.name.empty())
    setWindowTitle(qs(state_.texts.render(cf::warning_message(cf::ui::kLiveDataTitle, {live_.name}))));
}

void TFLiveData::Open() {
  stop_reading();
  cf::LiveConfiguration live;
  if (const auto refusal = cf::read_live_configuration(state_.paths, state_.project.folder, cf::ByteOrder::HighFirst,
                                                       cf::kEditorLockWait, live)) {
    show_message(parentWidget(), state_, *refusal);
    return;
  }
  const bool same = live.name == live_.name;
  live_ = std::move(live);
  if (!same || E_Address->text().isEmpty()) {
    E_Address->setText(qs(live_.ip));
    E_Port->setText(QString::number(live_.modbus_port));
  }
  fill_items();
  Set_Lang();
  show();
  raise();
  activateWindow();
}

void TFLiveData::fill_items() {
  const auto& rows = live_.map.rows;
  Grid_Items->clearContents();
  Grid_Items->setRowCount(static_cast<int>(rows.size()));
  shown_.assign(rows.size(), QString());
  changed_at_.assign(rows.size(), Clock::time_point{});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const cf::RegisterRow& r = rows[i];
    const int row = static_cast<int>(i);
    const QString cells[kColumns] = {QString::number(r.channel), r.area == cf::DataArea::Input ? "in" : "out",
                                     qs(cf::live_item_name(r)), "-", qs(r.name)};
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == kValue) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      Grid_Items->setItem(row, c, item);
    }
  }
  Grid_Items->resizeColumnsToContents();
  Grid_Items->setColumnWidth(kValue, std::max(Grid_Items->columnWidth(kValue), 160));
  selection_changed();
}

void TFLiveData::connect_or_disconnect() {
  if (connected()) {
    stop_reading();
    L_Status->setText(state_.text(cf::ui::kLiveNotConnected));
  } else {
    start_reading();
  }
  Set_Lang();
  selection_changed();
}

void TFLiveData::start_reading() {
  const std::string address = E_Address->text().trimmed().toStdString();
  bool ok = false;
  const int port = E_Port->text().trimmed().toInt(&ok);
  if (!ok || port < 1 || port > 65535) {
    show_message(this, state_,
                 cf::error_message(cf::ui::kModbusFailed, {address, std::int64_t{port}, std::string("no TCP port")}));
    return;
  }
  reader_ = std::make_shared<Reader>();
  endpoint_ = qs(address) + ":" + QString::number(port);
  L_Status->setText(
      qs(state_.texts.render(cf::warning_message(cf::ui::kLiveConnecting, {address, std::int64_t{port}}))));
  // The thread owns its connection; it hands results to the window through its event queue.
  threads_.emplace_back([reader = reader_, live = live_, address, port, window = QPointer<TFLiveData>(this)] {
    cf::ModbusClient client(address, port, kTimeout);
    const auto post = [&](auto&& show) {
      if (!reader->stop)
        QMetaObject::invokeMethod(window.data(), std::forward<decltype(show)>(show), Qt::QueuedConnection);
    };
    while (!reader->stop) {
      const Clock::time_point next = Clock::now() + kRefresh;
      std::optional<cf::LiveWrite> write;
      {
        std::lock_guard<std::mutex> lock(reader->mutex);
        write.swap(reader->write);
      }
      if (write)
        if (auto failure = cf::write_live_item(client, live, *write))
          post([window, m = *failure] {
            if (window) window->show_failure(m);
          });
      cf::LiveValues values;
      if (auto failure = cf::read_live_values(client, live, values))
        post([window, m = *failure] {
          if (window) window->show_failure(m);
        });
      else
        post([window, values = std::move(values)] {
          if (window) window->show_values(values);
        });
      while (!reader->stop && Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  fade_.start();
}

void TFLiveData::stop_reading() {
  if (reader_) reader_->stop = true;
  reader_.reset();
  fade_.stop();
  for (std::size_t i = 0; i < changed_at_.size(); ++i) {
    if (changed_at_[i] != Clock::time_point{}) Grid_Items->item(static_cast<int>(i), kValue)->setBackground(QBrush());
    changed_at_[i] = {};
  }
}

void TFLiveData::show_values(const cf::LiveValues& values) {
  if (!connected()) return;
  const auto& rows = live_.map.rows;
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < rows.size() && i < values.raw.size(); ++i) {
    const QString text = values.raw[i] ? qs(cf::live_value_text(rows[i], *values.raw[i])) : QString("-");
    if (text == shown_[i]) continue;
    QTableWidgetItem* cell = Grid_Items->item(static_cast<int>(i), kValue);
    cell->setText(text);
    if (!shown_[i].isEmpty()) {  // not the first reading: a change, shown for a moment
      cell->setBackground(QColor(255, 236, 140));
      changed_at_[i] = now;
    }
    shown_[i] = text;
  }
  const QString when = QTime::currentTime().toString("HH:mm:ss");
  L_Status->setText(qs(state_.texts.render(cf::warning_message(
      cf::ui::kLiveRefreshLine,
      {E_Address->text().trimmed().toStdString(), std::int64_t{E_Port->text().toInt()},
       static_cast<std::int64_t>(rows.size()), static_cast<std::int64_t>(values.requests), when.toStdString()}))));
  L_Status->setStyleSheet(QString());
}

void TFLiveData::show_failure(const cf::Message& m) {
  if (!connected()) return;
  L_Status->setText(qs(state_.texts.render(m)));
  L_Status->setStyleSheet("color: #b00000;");
}

void TFLiveData::fade_highlights() {
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < changed_at_.size(); ++i)
    if (changed_at_[i] != Clock::time_point{} && now - changed_at_[i] > kHighlight) {
      Grid_Items->item(static_cast<int>(i), kValue)->setBackground(QBrush());
      changed_at_[i] = {};
    }
}

void TFLiveData::selection_changed() {
  const QList<QTableWidgetItem*> selected = Grid_Items->selectedItems();
  const int row = selected.isEmpty() ? -1 : selected.front()->row();
  const bool output = row >= 0 && live_.map.rows[static_cast<std::size_t>(row)].area == cf::DataArea::Output;
  E_Value->setEnabled(output);
  Btn_Write->setEnabled(output && connected() && !E_Value->text().trimmed().isEmpty());
}

void TFLiveData::write_selected() {
  const QList<QTableWidgetItem*> selected = Grid_Items->selectedItems();
  if (selected.isEmpty() || !connected()) return;
  const cf::RegisterRow& row = live_.map.rows[static_cast<std::size_t>(selected.front()->row())];
  cf::LiveWrite w;
  if (const auto problem =
          cf::plan_live_write(live_, row.channel, cf::live_item_name(row), E_Value->text().toStdString(), w)) {
    show_message(this, state_, *problem);
    return;
  }
  const std::string address = E_Address->text().trimmed().toStdString();
  const cf::Message ask = cf::question_message(
      cf::ui::kLiveWriteConfirm, {cf::live_item_name(row), std::int64_t{row.channel}, cf::live_value_text(row, w.raw),
                                  address, std::int64_t{E_Port->text().toInt()}, state_.texts.render(w.how)});
  if (show_message(this, state_, ask, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  if (!reader_) return;  // disconnected meanwhile
  std::lock_guard<std::mutex> lock(reader_->mutex);
  reader_->write = std::move(w);
}

void TFLiveData::done(int result) {
  stop_reading();
  Set_Lang();
  QDialog::done(result);
}
