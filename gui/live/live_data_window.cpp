/*
 * Shows a configuration's register rows in a grid and refreshes their values over Modbus while
 * connected, with one-off writes to output rows. open_for_configuration loads the rows,
 * start_reading launches a thread that polls in a loop, and the thread queues its values or
 * failures back to the window, which alone touches the widgets. The two sides share only a Reader:
 * the window sets its stop flag and leaves a write in it, the thread picks both up.
 * live_.map.rows, shown_, changed_at_ and the grid's rows run in parallel by index, so fill_items
 * sets them up together.
 */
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
#include "core/base/text_ids.h"
#include "gui/common/hooks.h"
#include "gui/common/widgets.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRefresh = std::chrono::milliseconds(500);
constexpr auto kTimeout = std::chrono::milliseconds(1000);
constexpr auto kHighlight = std::chrono::milliseconds(1200);

// kColumns is the count, so it stays last. The cells built in fill_items and the header labels in
// apply_texts are listed in this same order and must move with it.
enum Column { kPort, kSide, kItem, kValue, kName, kColumns };  // values beside what names them

}  // namespace

// What the reading thread and the window share: the stop flag and the write asked for.
struct LiveDataWindow::Reader {
  // Polled without the mutex, even in the middle of the wait between two readings.
  std::atomic<bool> stop{false};
  std::mutex mutex;
  // A single slot, guarded by the mutex: a second write confirmed before the thread takes the
  // first replaces it.
  std::optional<cf::LiveWrite> write;
};

LiveDataWindow::LiveDataWindow(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("LiveDataWindow");
  resize(760, 520);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  address_label = new QLabel(this);
  address_label->setObjectName("L_Address");
  address_edit = new QLineEdit(this);
  address_edit->setObjectName("E_Address");
  address_edit->setMaximumWidth(140);
  port_edit = new QLineEdit(this);
  port_edit->setObjectName("E_Port");
  port_edit->setMaximumWidth(60);
  connect_button = new QPushButton(this);
  connect_button->setObjectName("Btn_Connect");
  status_label = new QLabel(this);
  status_label->setObjectName("L_Status");
  status_label->setWordWrap(true);
  top->addWidget(address_label);
  top->addWidget(address_edit);
  top->addWidget(port_edit);
  top->addWidget(connect_button);
  top->addWidget(status_label, 1);
  layout->addLayout(top);
  items_grid = new QTableWidget(this);
  items_grid->setObjectName("Grid_Items");
  items_grid->setColumnCount(kColumns);
  items_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  items_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  items_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  items_grid->verticalHeader()->hide();
  items_grid->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(items_grid, 1);
  auto* bottom = new QHBoxLayout;
  value_edit = new QLineEdit(this);
  value_edit->setObjectName("E_Value");
  write_button = new QPushButton(this);
  write_button->setObjectName("Btn_Write");
  bottom->addWidget(value_edit, 1);
  bottom->addWidget(write_button);
  layout->addLayout(bottom);

  // Return in the value box writes; it must never also press Connect / Disconnect.
  connect_button->setAutoDefault(false);
  write_button->setAutoDefault(false);
  connect(connect_button, &QPushButton::clicked, this, &LiveDataWindow::connect_or_disconnect);
  connect(write_button, &QPushButton::clicked, this, &LiveDataWindow::write_selected);
  for (QLineEdit* e : {address_edit, port_edit})  // Return in the address connects
    connect(e, &QLineEdit::returnPressed, this, [this] {
      // The guard is needed because connect_or_disconnect toggles: without it, Return during a
      // connection would end it.
      if (!connected()) connect_or_disconnect();
    });
  connect(value_edit, &QLineEdit::returnPressed, this, &LiveDataWindow::write_selected);
  connect(items_grid, &QTableWidget::itemSelectionChanged, this, &LiveDataWindow::selection_changed);
  // The Write button depends on the text as well as on the row, so both signals lead to the same
  // check.
  connect(value_edit, &QLineEdit::textChanged, this, &LiveDataWindow::selection_changed);
  fade_.setInterval(200);
  connect(&fade_, &QTimer::timeout, this, &LiveDataWindow::fade_highlights);
  apply_texts();
}

// threads_ still holds the threads of earlier connections, since stop_reading only flags them.
// They are joined here, before the members go, because a running thread posts to this window.
LiveDataWindow::~LiveDataWindow() {
  stop_reading();
  for (std::thread& t : threads_) t.join();  // at most one request's time-out
}

void LiveDataWindow::apply_texts() {
  address_label->setText(state_.text(cf::ui::kLiveAddressCaption));
  connect_button->setText(state_.text(connected() ? cf::ui::kLiveDisconnect : cf::ui::kLiveConnect));
  write_button->setText(state_.text(cf::ui::kLiveWriteButton));
  value_edit->setPlaceholderText(state_.text(cf::ui::kLiveNewValue));
  port_edit->setToolTip(state_.text(cf::ui::kSlavePortCaption));
  items_grid->setHorizontalHeaderLabels({state_.text(cf::ui::kSlavePortCaption), state_.text(cf::ui::kLiveSideHeader),
                                         state_.text(cf::ui::kLiveItemHeader), state_.text(cf::ui::kLiveValueHeader),
                                         state_.text(cf::ui::kNameHeader)});
  if (!connected()) status_label->setText(state_.text(cf::ui::kLiveNotConnected));
  if (!live_.name.empty())
    setWindowTitle(qs(state_.texts.render(cf::warning_message(cf::ui::kLiveDataTitle, {live_.name}))));
}

void LiveDataWindow::open_for_configuration() {
  stop_reading();
  cf::LiveConfiguration live;
  if (const auto refusal = cf::read_live_configuration(state_.paths, state_.project.folder, cf::ByteOrder::HighFirst,
                                                       cf::kEditorLockWait, live)) {
    show_message(parentWidget(), state_, *refusal);
    return;
  }
  // Compared before the move below overwrites live_. Reopening the same configuration keeps an
  // address the user typed; another one brings its own.
  const bool same = live.name == live_.name;
  live_ = std::move(live);
  if (!same || address_edit->text().isEmpty()) {
    address_edit->setText(qs(live_.ip));
    port_edit->setText(QString::number(live_.modbus_port));
  }
  fill_items();
  apply_texts();
  show();
  raise();
  activateWindow();
}

void LiveDataWindow::fill_items() {
  const auto& rows = live_.map.rows;
  items_grid->clearContents();
  items_grid->setRowCount(static_cast<int>(rows.size()));
  // An empty text means nothing has been read yet, and a zero time point means not highlighted.
  // The grid shows "-" meanwhile, but shown_ stays empty so that the first reading does not count
  // as a change.
  shown_.assign(rows.size(), QString());
  changed_at_.assign(rows.size(), Clock::time_point{});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const cf::RegisterRow& r = rows[i];
    const int row = static_cast<int>(i);
    const QString cells[kColumns] = {QString::number(r.channel), cf::live_side_text(r.area), qs(cf::live_item_name(r)),
                                     "-", qs(r.name)};
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == kValue) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      items_grid->setItem(row, c, item);
    }
  }
  items_grid->resizeColumnsToContents();
  // The columns were just fitted while each value cell held only "-", so the value column gets a
  // minimum width for the readings to come.
  items_grid->setColumnWidth(kValue, std::max(items_grid->columnWidth(kValue), 160));
  selection_changed();
}

void LiveDataWindow::connect_or_disconnect() {
  if (connected()) {
    stop_reading();
    status_label->setText(state_.text(cf::ui::kLiveNotConnected));
  } else {
    start_reading();
  }
  apply_texts();
  selection_changed();
}

void LiveDataWindow::start_reading() {
  const std::string address = address_edit->text().trimmed().toStdString();
  bool ok = false;
  const int port = port_edit->text().trimmed().toInt(&ok);
  // Text such as "abc" fails the conversion, while "70000" converts but is out of range; both end
  // here before a thread is started.
  if (!ok || port < 1 || port > 65535) {
    show_message(this, state_,
                 cf::error_message(cf::ui::kModbusFailed, {address, std::int64_t{port}, std::string("no TCP port")}));
    return;
  }
  // Each connection gets a new Reader. A thread still finishing its last request keeps the old
  // one, whose stop flag remains set, so connecting again cannot revive it.
  reader_ = std::make_shared<Reader>();
  status_label->setText(
      qs(state_.texts.render(cf::warning_message(cf::ui::kLiveConnecting, {address, std::int64_t{port}}))));
  // The thread owns its connection; it hands results to the window through its event queue.
  threads_.emplace_back([reader = reader_, live = live_, address, port, window = QPointer<LiveDataWindow>(this)] {
    cf::ModbusClient client(address, port, kTimeout);
    // Runs `show` on the GUI thread through the event queue, or drops it once a stop was asked
    // for.
    const auto post = [&](auto&& show) {
      if (!reader->stop)
        QMetaObject::invokeMethod(window.data(), std::forward<decltype(show)>(show), Qt::QueuedConnection);
    };
    while (!reader->stop) {
      // Taken before the requests, so the interval runs from start to start: requests of 120 ms
      // leave a wait of about 380 ms, and ones longer than 500 ms are followed by the next round
      // at once.
      const Clock::time_point next = Clock::now() + kRefresh;
      std::optional<cf::LiveWrite> write;
      {
        // Held only for the swap, so the GUI thread never waits on the network to hand over a
        // write.
        std::lock_guard<std::mutex> lock(reader->mutex);
        write.swap(reader->write);
      }
      // The write goes before the reading, so the same round already reads the registers after it.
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

// Does not wait for the thread, so disconnecting never blocks the window on a request. Calling it
// with nothing running is harmless.
void LiveDataWindow::stop_reading() {
  if (reader_) reader_->stop = true;
  reader_.reset();
  fade_.stop();
  for (std::size_t i = 0; i < changed_at_.size(); ++i) {
    // With the fade timer stopped, nothing else would take these highlights away.
    if (changed_at_[i] != Clock::time_point{}) items_grid->item(static_cast<int>(i), kValue)->setBackground(QBrush());
    changed_at_[i] = {};
  }
}

void LiveDataWindow::show_values(const cf::LiveValues& values) {
  // A result queued just before a disconnect is delivered after it and must not replace the "not
  // connected" line.
  if (!connected()) return;
  const auto& rows = live_.map.rows;
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < rows.size() && i < values.raw.size(); ++i) {
    const QString text = values.raw[i] ? qs(cf::live_value_text(rows[i], *values.raw[i])) : QString("-");
    // An unchanged value leaves its time stamp alone, so a highlight runs out even while readings
    // continue.
    if (text == shown_[i]) continue;
    QTableWidgetItem* cell = items_grid->item(static_cast<int>(i), kValue);
    cell->setText(text);
    // For readings of none, 5, 5, 6 the cell goes "-" plain, 5 highlighted, 5 skipped, 6
    // highlighted.
    if (!shown_[i].isEmpty()) {  // not the first reading: a change, shown for a moment
      cell->setBackground(QColor(255, 236, 140));
      changed_at_[i] = now;
    }
    shown_[i] = text;
  }
  const QString when = QTime::currentTime().toString("HH:mm:ss");
  status_label->setText(qs(state_.texts.render(cf::warning_message(
      cf::ui::kLiveRefreshLine,
      {address_edit->text().trimmed().toStdString(), std::int64_t{port_edit->text().toInt()},
       static_cast<std::int64_t>(rows.size()), static_cast<std::int64_t>(values.requests), when.toStdString()}))));
  // Takes back the red that show_failure set.
  status_label->setStyleSheet(QString());
}

// Only the status line changes; the grid keeps the last values read.
void LiveDataWindow::show_failure(const cf::Message& m) {
  if (!connected()) return;
  status_label->setText(qs(state_.texts.render(m)));
  status_label->setStyleSheet("color: #b00000;");
}

// Runs every 200 ms while reading, so a highlight ends at the first tick past 1200 ms, normally
// within 1.4 seconds.
void LiveDataWindow::fade_highlights() {
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < changed_at_.size(); ++i)
    if (changed_at_[i] != Clock::time_point{} && now - changed_at_[i] > kHighlight) {
      items_grid->item(static_cast<int>(i), kValue)->setBackground(QBrush());
      changed_at_[i] = {};
    }
}

void LiveDataWindow::selection_changed() {
  const QList<QTableWidgetItem*> selected = items_grid->selectedItems();
  const int row = selected.isEmpty() ? -1 : selected.front()->row();
  // The row test comes first, as -1 must not be used as an index.
  const bool output = row >= 0 && live_.map.rows[static_cast<std::size_t>(row)].area == cf::DataArea::Output;
  value_edit->setEnabled(output);
  // A value can be typed before connecting, but not written; blanks alone count as no value.
  write_button->setEnabled(output && connected() && !value_edit->text().trimmed().isEmpty());
}

void LiveDataWindow::write_selected() {
  const QList<QTableWidgetItem*> selected = items_grid->selectedItems();
  // Return in the value box also leads here, past the button's enabled state, so the connection is
  // checked again.
  if (selected.isEmpty() || !connected()) return;
  const cf::RegisterRow& row = live_.map.rows[static_cast<std::size_t>(selected.front()->row())];
  cf::LiveWrite w;
  if (const auto problem =
          cf::plan_live_write(live_, row.channel, cf::live_item_name(row), value_edit->text().toStdString(), w)) {
    show_message(this, state_, *problem);
    return;
  }
  const std::string address = address_edit->text().trimmed().toStdString();
  // The question shows the value rendered from the planned w.raw, not the typed text, so the user
  // confirms what will be sent.
  const cf::Message ask = cf::question_message(
      cf::ui::kLiveWriteConfirm, {cf::live_item_name(row), std::int64_t{row.channel}, cf::live_value_text(row, w.raw),
                                  address, std::int64_t{port_edit->text().toInt()}, state_.texts.render(w.how)});
  if (show_message(this, state_, ask, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  if (!reader_) return;  // disconnected meanwhile
  std::lock_guard<std::mutex> lock(reader_->mutex);
  // Only hands the write over; the thread carries it out at the start of its next round.
  reader_->write = std::move(w);
}

// Closing only hides the window, so the polling has to be ended here; the texts then return to the
// unconnected state for the next opening.
void LiveDataWindow::done(int result) {
  stop_reading();
  apply_texts();
  QDialog::done(result);
}
