// The Live data window against the program's own virtual gateway on a free port of
// 127.0.0.1: values read on a thread of their own, changes shown, an output item written
// after the question, a value outside the item's range refused before anything is sent.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "core/actions/configuration.h"
#include "core/actions/live_data.h"
#include "core/app/configurations.h"
#include "core/modbus/virtual_gateway.h"
#include "gui/app/main_window.h"
#include "gui/live/live_data_window.h"
#include "tests/gui/gui_test_util.h"
#include "tests/support/cli_run.h"
#include "tests/support/program_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The virtual gateway of a configuration, answering on its own thread.
struct Gateway {
  std::unique_ptr<cf::VirtualGateway> gateway;
  std::atomic<bool> stop{false};
  std::thread thread;

  // If listen yields no server, gateway stays null and no thread starts, so a test has to check
  // gateway.gateway before going on. Otherwise the VirtualGateway is built before the thread,
  // because the thread uses it from its first pass.
  Gateway(const cf::LiveConfiguration& live, std::map<std::size_t, std::uint64_t> fixed) {
    std::string reason;
    auto server = cf::ModbusServer::listen({}, {}, reason);
    if (!server) return;
    gateway = std::make_unique<cf::VirtualGateway>(std::move(server), live.map, live.area_bytes, std::move(fixed));
    thread = std::thread([this] {
      while (!stop) gateway->serve_for(10ms);
    });
  }
  ~Gateway() {
    // The loop looks at stop between serve_for calls of 10 ms, so the join waits for the current
    // call to end. Joining here keeps the thread from touching gateway after the members are
    // destroyed.
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

class LiveDataTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;
  cf::LiveConfiguration live_;

  fs::path program() const { return fs::path(dir_->path().toStdString()); }
  LiveDataWindow* live() { return window_->live_data_window(); }
  // Column 2 holds the item name; the first match wins, whatever port it belongs to.
  int row_of(const QString& item) {
    for (int r = 0; r < live()->items_grid->rowCount(); ++r)
      if (live()->items_grid->item(r, 2)->text() == item) return r;
    return -1;
  }
  // A missing row gives an empty string, so the polling comparisons can keep trying instead of
  // reading a null cell.
  QString value_of(const QString& item) {
    const int r = row_of(item);
    return r < 0 ? QString() : live()->items_grid->item(r, 3)->text();
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    cf::test::copy_shipped(program(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"new", "Plant"},
                                               {"set", "Plant", "Modbus_TCP_Slave_Read_Input_Register=1"},
                                               {"bind", "Plant", "1", "Demo-Devices-AH4-20261212-IODD1.1.xml"},
                                               {"bind", "Plant", "2", "Demo-Devices-PS200-20261212-IODD1.1.xml"}})
      QCOMPARE(cf::test::cli_in(program(), args).code, 0);
    window_ = std::make_unique<MainWindow>(program());
    cf::activate_configuration(window_->state().paths, window_->state().project, "Plant");
    QVERIFY(!cf::read_live_configuration(window_->state().paths, program() / "PROJECTS" / "Plant",
                                         cf::ByteOrder::HighFirst, 1s, live_));
  }
  void cleanup() {
    cancel_modal_waits();
    window_.reset();
    reset_gui_hooks();
    dir_.reset();
  }

  void readsTheGatewayAndWritesAnOutputItemAfterTheQuestion() {
    std::size_t analog = 0;
    QVERIFY(!cf::find_live_item(live_, 1, cf::DataArea::Input, "PI_Analog:2", analog));
    // Holds the raw value of PI_Analog:2 at 1234 so that the displayed text can be predicted.
    Gateway gateway(live_, {{analog, 1234}});
    QVERIFY(gateway.gateway);
    window_->show();
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Live_Data"), Qt::LeftButton);
    QTRY_VERIFY(live()->isVisible());
    QCOMPARE(live()->address_edit->text(), QString::fromStdString(live_.ip));  // the configuration's own
    QCOMPARE(value_of("PI_Analog:2"), QString("-"));
    live()->address_edit->setText("127.0.0.1");
    live()->port_edit->setText(QString::number(gateway.gateway->port()));
    QTest::mouseClick(live()->connect_button, Qt::LeftButton);
    // Holds right after the click, without waiting for a value; the values come from another
    // thread, so the next check polls for up to 5 seconds.
    QVERIFY(live()->connected());
    QTRY_COMPARE_WITH_TIMEOUT(value_of("PI_Analog:2"), QString("23.4 °C"), 5000);  // 1234 x 0.1 - 100
    QVERIFY(live()->status_label->text().contains("in 2 requests"));
    screenshot(live(), "live_data");

    // A value outside the item's type is refused before anything is asked or sent.
    MessageRecorder messages;
    messages.answer = QMessageBox::Yes;
    live()->items_grid->selectRow(row_of("PO_Control"));
    QTest::keyClicks(live()->value_edit, "300");
    QTest::mouseClick(live()->write_button, Qt::LeftButton);
    // A count of 1 means only the refusal was shown: although Yes is ready as the answer, no
    // question followed.
    QCOMPARE(messages.shown.size(), std::size_t{1});
    QVERIFY(messages.last().contains("0 to 255"));
    // In range: asked, then written by the reading thread.
    live()->value_edit->setText("200");
    QTest::mouseClick(live()->write_button, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), std::size_t{2});
    QVERIFY(messages.last().contains("PO_Control of port 2 = 200"));
    std::size_t control = 0;
    QVERIFY(!cf::find_live_item(live_, 2, cf::DataArea::Output, "PO_Control", control));
    // The raw value shows that the write reached the gateway; the grid check after it shows that
    // the window displays the new value too.
    QTRY_COMPARE_WITH_TIMEOUT(gateway.gateway->raw(control), std::uint64_t{200}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(value_of("PO_Control"), QString("200"), 5000);

    // Said No: nothing is written.
    messages.answer = QMessageBox::No;
    live()->value_edit->setText("7");
    QTest::mouseClick(live()->write_button, Qt::LeftButton);
    // An absent write cannot be polled for, so the test allows 1.2 seconds for one to arrive and
    // then expects 200, not 7.
    QTest::qWait(1200);
    QCOMPARE(gateway.gateway->raw(control), std::uint64_t{200});

    // Closed: nothing is read any more, and the next open starts disconnected.
    live()->close();
    QVERIFY(!live()->connected());
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Live_Data"), Qt::LeftButton);
    QTRY_VERIFY(live()->isVisible());
    QCOMPARE(live()->connect_button->text(), QString("Connect"));
  }

  // Nothing listens there: the failure is said in the window, which stays usable.
  void aGatewayThatDoesNotAnswerIsSaidWithoutBlocking() {
    std::string reason;
    auto taken = cf::ModbusServer::listen({}, {}, reason);
    QVERIFY(taken);
    const int port = taken->port();
    taken.reset();  // a free port nobody listens on
    window_->show();
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Live_Data"), Qt::LeftButton);
    QTRY_VERIFY(live()->isVisible());
    live()->address_edit->setText("127.0.0.1");
    live()->port_edit->setText(QString::number(port));
    QTest::mouseClick(live()->connect_button, Qt::LeftButton);
#ifdef _WIN32
    const QString said = "did not answer";  // Windows' libmodbus takes a refusal for silence
#else
    const QString said = "refused the connection";
#endif
    QTRY_VERIFY_WITH_TIMEOUT(live()->status_label->text().contains(said), 5000);
    QTest::mouseClick(live()->connect_button, Qt::LeftButton);  // Disconnect answers at once
    QVERIFY(!live()->connected());
    QCOMPARE(live()->status_label->text(), QString("Not connected"));
    QVERIFY(clipped_widgets(*live()).isEmpty());
  }
};

// QTEST_MAIN supplies a main with a QApplication and runs the slots; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(LiveDataTest)
#include "live_data_test.moc"
