#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "core/actions/communication.h"
#include "core/app/configuration_lock.h"
#include "core/app/configurations.h"
#include "core/platform/platform.h"
#include "core/update/update_addresses.h"
#include "gui/app/main_window.h"
#include "gui/update/boot_dialog.h"
#include "tests/gui/gui_test_util.h"
#include "tests/support/echo_script.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using cf::test::EchoScript;

class BootDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<EchoScript> script_;
  std::vector<std::pair<fs::path, fs::path>> started_;  // program, working folder

  fs::path program() const { return fs::path(dir_->path().toStdString()); }
  fs::path job() const { return program() / "Ethernet_Update.xml"; }
  UpdateDialog* dialog() { return window_->bootDialog(); }
  // The dialog shown without a nested event loop, as Step 4 would show it.
  UpdateDialog* open() {
    UpdateDialog* d = dialog();
    d->prepare();
    d->show();
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d)) return nullptr;
    return d;
  }
  void type_address(UpdateDialog* d, const QStringList& parts) {
    for (int i = 0; i < 4; ++i) d->ip_octets[static_cast<std::size_t>(i)]->setText(parts[i]);
  }
  // The updater recorded, and running until `release` is set.
  void hold_updater_until(std::atomic<bool>& release) {
    gui_hooks().update.start = [this, &release](const fs::path& p, const fs::path& folder, const cf::ProgramStarted&) {
      started_.emplace_back(p, folder);
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return cf::StartOutcome{cf::StartResult::Ended, {}, 0, 0, nullptr};
    };
  }
  // Echo answered as scripted, the updater recorded instead of started.
  void script(std::vector<EchoScript::Step> steps) {
    script_ = std::make_unique<EchoScript>(std::move(steps));
    gui_hooks().update.echo = script_->service();
    gui_hooks().update.clock = script_->clock();
    gui_hooks().update.start = [this](const fs::path& p, const fs::path& folder, const cf::ProgramStarted&) {
      started_.emplace_back(p, folder);
      return cf::StartOutcome{cf::StartResult::Ended, {}, 0, 0, nullptr};
    };
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<MainWindow>(program());
    QVERIFY(!cf::create_configuration(window_->state().paths, "Plant"));
    cf::activate_configuration(window_->state().paths, window_->state().project, "Plant");
    // Communication saved, as after Set Communication: Step 4 has nothing to warn of.
    QVERIFY(!cf::set_communication(program() / "PROJECTS" / "Plant", {{"Modbus_TCP_Slave_Port", "502"}},
                                   cf::kCommandLockWait));
    started_.clear();
    window_->state().paths.ensure_folders();
    for (const char* name : cf::kFirmwareFiles)
      cf::test::write_text(window_->state().paths.master() / name, "firmware");
  }
  void cleanup() {
    cancel_modal_waits();
    reset_gui_hooks();
    window_.reset();
    script_.reset();
    dir_.reset();
  }

  void stepFourOpensTheDialogOnlyAfterABuild() {
    MessageRecorder messages;
    int shown = 0;
    QString caption;
    when_modal([&](QDialog* d) {
      ++shown;
      caption = d->windowTitle();
      screenshot(d, "update_dialog");
      QVERIFY(clipped_widgets(*d).isEmpty());
      d->reject();
    });
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_CreateBin"), Qt::LeftButton);
    QCOMPARE(shown, 1);
    QCOMPARE(caption, QString("Update Device by Ethernet (UDP)"));
    QVERIFY(messages.shown.empty());
    QCOMPARE(dialog()->size(), QSize(449, 230));
    QVERIFY(fs::exists(program() / "PROJECTS" / "Plant" / "bin" / "bank1.bin"));

    // A refused build: its message, and no dialog.
    std::ofstream(program() / "PROJECTS" / "Plant" / "ParGen.xml") << "<Par_Gen>";
    when_modal([&](QDialog* d) {
      ++shown;
      d->reject();
    });
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_CreateBin"), Qt::LeftButton);
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.last().contains("ParGen.xml is not a valid XML file"));
    QTest::qWait(400);
    QCOMPARE(shown, 1);
  }

  // Without a bin folder the build makes it again and the dialog opens: a firmware-only
  // update needs no images of the user's, but it needs the dialog.
  void stepFourWithoutABinFolderBuildsAndOpens() {
    MessageRecorder messages;
    fs::remove_all(program() / "PROJECTS" / "Plant" / "bin");
    int shown = 0;
    when_modal([&](QDialog* d) {
      ++shown;
      d->reject();
    });
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_CreateBin"), Qt::LeftButton);
    QVERIFY2(messages.shown.empty(), qPrintable(messages.last()));
    QCOMPARE(shown, 1);
    QVERIFY(fs::exists(program() / "PROJECTS" / "Plant" / "bin" / "bank2.bin"));
  }

  // The boxes offer this configuration's gateway: the address it was last updated at,
  // else its own; never the address last used with another configuration.
  void theOfferedAddressIsThisConfigurations() {
    struct Case {
      const char* configuration;
      const char* remembered;
      QStringList boxes;
    };
    const Case cases[] = {
        {nullptr, nullptr, {"192", "168", "0", "5"}},  // its own, as Set Communication saved it
        {"Other", "10.9.9.9", {"192", "168", "0", "5"}},
        {"Plant", "10.1.2.3", {"10", "1", "2", "3"}},
        {"Plant", "192.168.2.256", {"192", "168", "0", "5"}},  // a hand-edited entry that could not be sent
    };
    const fs::path projects = program() / "PROJECTS";
    window_->state().settings.ipaddress = "172.16.0.9";  // last used elsewhere
    for (const Case& k : cases) {
      fs::remove(window_->state().paths.update_addresses_file());
      if (k.configuration)
        QVERIFY(!cf::remember_update_address(window_->state().paths, projects / k.configuration, k.remembered));
      type_address(dialog(), {"7", "7", "7", "7"});
      dialog()->prepare();
      for (int i = 0; i < 4; ++i) QCOMPARE(dialog()->ip_octets[static_cast<std::size_t>(i)]->text(), k.boxes[i]);
    }
  }

  void dotMovesToTheNextBoxAndIsNeverTyped() {
    UpdateDialog* d = open();
    QVERIFY(d);
    QCOMPARE(QApplication::focusWidget(), d->ip_octets[0]);
    d->ip_octets[1]->setFocus();
    d->ip_octets[1]->setText("168");
    QTest::keyClick(d->ip_octets[1], '.');
    QCOMPARE(d->ip_octets[1]->text(), QString("168"));
    QCOMPARE(QApplication::focusWidget(), d->ip_octets[2]);
    d->ip_octets[3]->setFocus();
    d->ip_octets[3]->setText("20");
    QTest::keyClick(d->ip_octets[3], '.');
    QTest::keyClick(d->ip_octets[3], '5');
    QCOMPARE(d->ip_octets[3]->text(), QString("205"));
    QCOMPARE(QApplication::focusWidget(), d->ip_octets[3]);
  }

  // A click into an octet selects it, so what is typed replaces it; an octet takes three
  // digits at most and nothing above 255, as typed.
  void anOctetTakesThreeDigitsUpTo255() {
    UpdateDialog* d = open();
    QVERIFY(d);
    QLineEdit* first = d->ip_octets[0];
    first->setText("192");
    d->ip_octets[1]->setFocus();
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    QTRY_COMPARE(first->selectedText(), QString("192"));
    QTest::keyClicks(first, "19102");
    QCOMPARE(first->text(), QString("191"));
    first->clear();
    QTest::keyClicks(first, "300");
    QCOMPARE(first->text(), QString("30"));
    first->clear();
    QTest::keyClicks(first, "2a55");
    QCOMPARE(first->text(), QString("255"));
  }

  // Without the firmware in MASTER/, the dialog says so before anything runs: firmware
  // alone is refused; with the configuration it asks whether to send the configuration
  // only (No: nothing more is said or sent).
  void missingFirmwareIsSettledBeforeAnythingRuns() {
    for (const char* name : cf::kFirmwareFiles) fs::remove(window_->state().paths.master() / name);
    MessageRecorder messages;
    script({EchoScript::Answer, EchoScript::Answer});
    UpdateDialog* d = open();
    QVERIFY(d);
    type_address(d, {"127", "0", "0", "1"});
    d->update_options->setCurrentIndex(1);  // firmware only
    QTest::mouseClick(d->update_button, Qt::LeftButton);
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.startsWith("Error! The firmware files Sim52816.sim, web_files_io_link.bin are"),
             qPrintable(messages.shown[0].text));
    QVERIFY(started_.empty());

    d->update_options->setCurrentIndex(0);  // firmware and configuration
    messages.answer = QMessageBox::No;
    QTest::mouseClick(d->update_button, Qt::LeftButton);
    QCOMPARE(int(messages.shown.size()), 2);
    QCOMPARE(messages.shown[1].severity, cf::Severity::Question);
    QVERIFY2(messages.shown[1].text.endsWith("Update the configuration only?"), qPrintable(messages.shown[1].text));
    QVERIFY(started_.empty());
    QVERIFY(!fs::exists(program() / "PROJECTS" / "Plant" / "bin" / "bank1.bin"));

    messages.answer = QMessageBox::Yes;
    QTest::mouseClick(d->update_button, Qt::LeftButton);
    QCOMPARE(int(messages.shown.size()), 3);
    QCOMPARE(int(started_.size()), 1);
    QVERIFY(cf::test::read_text(job()).find("Sim52816") == std::string::npos);
    QCOMPARE(d->update_options->currentIndex(), 2);  // shown as sent: the configuration
    d->reject();
  }

  void answeredPingRemembersWritesTheJobAndStartsTheUpdater() {
    MessageRecorder messages;
    script({EchoScript::Answer});
    // What the dialog shows while the updater runs: painted, input blocked.
    std::atomic<bool> release{false};
    QString status;
    bool update_enabled = true;
    hold_updater_until(release);
    UpdateDialog* d = open();
    QVERIFY(d);
    type_address(d, {"127", "0", "0", " 1"});
    d->update_options->setCurrentIndex(2);
    QCOMPARE(d->update_button->text(), QString("Execute Update Configuration"));  // says what it sends
    d->update_options->setCurrentIndex(1);
    QCOMPARE(d->update_button->text(), QString("Execute Update Firmware"));
    d->read_back_box->setChecked(false);
    QString waiting;
    QTimer::singleShot(0, [&] { waiting = d->status_label->text(); });
    QTimer::singleShot(100, [&] {
      status = d->status_label->text();
      update_enabled = d->update_button->isEnabled();
      screenshot(d, "update_dialog_updater_running");
      release = true;
    });
    QTest::mouseClick(d->update_button, Qt::LeftButton);
    QVERIFY(messages.shown.empty());
    QCOMPARE(waiting, QString("Waiting for the device 127.0.0.1 to answer..."));  // as sent, not as typed
    QCOMPARE(status, QString("The update program is running..."));
    // Done is said where the user looks.
    QCOMPARE(d->status_label->text(), QString("Update of 127.0.0.1 done: the update program ended without error"));
    QVERIFY(!update_enabled);
    QVERIFY(d->update_button->isEnabled());
    QVERIFY(d->isVisible());  // stays open for another update
    QCOMPARE(window_->state().settings.ipaddress, std::string("127.0.0.1"));
    QCOMPARE(d->memory().option, cf::UpdateOption::Firmware);
    QVERIFY(!d->memory().read_back);
    QCOMPARE(script_->hosts, std::vector<std::string>(2, "127.0.0.1"));
    QVERIFY(fs::exists(job()));
    QCOMPARE(int(started_.size()), 1);
    QCOMPARE(started_[0].first, program() / (std::string("Ethernet_Update") + cf::platform::kProgramSuffix));
    QCOMPARE(started_[0].second, program());

    // The next showing starts from what was remembered.
    d->hide();
    d->update_options->setCurrentIndex(0);
    type_address(d, {"0", "0", "0", "0"});
    d->prepare();
    QCOMPARE(d->update_options->currentIndex(), 1);
    QVERIFY(!d->read_back_box->isChecked());
    QCOMPARE(d->ip_octets[3]->text(), QString("1"));
  }

  // Execute runs the command line's update: the images built again, and the configuration
  // locked until the updater ends, so no build exchanges bin/ while the updater reads it.
  void executeBuildsAndHoldsTheLockUntilTheUpdaterEnds() {
    MessageRecorder messages;
    script({EchoScript::Answer});
    const fs::path folder = program() / "PROJECTS" / "Plant";
    bool locked_while_running = false;
    bool built_before_running = false;
    gui_hooks().update.start = [&](const fs::path& p, const fs::path& working_folder, const cf::ProgramStarted&) {
      started_.emplace_back(p, working_folder);
      built_before_running = fs::exists(folder / "bin" / "bank2.bin");
      cf::ConfigurationLock other(folder);
      locked_while_running = other.acquire(std::chrono::milliseconds(0)).has_value();
      return cf::StartOutcome{cf::StartResult::Ended, {}, 0, 0, nullptr};
    };
    UpdateDialog* d = open();
    QVERIFY(d);
    QVERIFY(!fs::exists(folder / "bin" / "bank2.bin"));
    type_address(d, {"127", "0", "0", "1"});
    QTest::mouseClick(d->update_button, Qt::LeftButton);
    QVERIFY(messages.shown.empty());
    QCOMPARE(int(started_.size()), 1);
    QVERIFY(built_before_running);
    QVERIFY(locked_while_running);
    cf::ConfigurationLock after(folder);
    QVERIFY(!after.acquire(std::chrono::milliseconds(0)));  // released once the updater ended
  }

  // Clicks on the greyed Execute and Cancel while the updater runs are thrown away: no
  // second update afterwards, and the dialog stays open.
  void clicksDuringAnUpdateAreDiscardedNotReplayed() {
    MessageRecorder messages;
    script({EchoScript::Answer, EchoScript::Answer, EchoScript::Answer, EchoScript::Answer});
    std::atomic<bool> release{false};
    hold_updater_until(release);
    UpdateDialog* d = open();
    QVERIFY(d);
    type_address(d, {"127", "0", "0", "1"});
    // As the window system queues a user's clicks: delivered whenever events are handled.
    const auto queue_click = [d](QWidget* button) {
      const QPointF local = button->mapTo(d, button->rect().center());
      const QPointF global = d->mapToGlobal(local);
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            d->windowHandle(), local, global, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
            Qt::LeftButton, type);
    };
    QTimer::singleShot(100, [&] {
      queue_click(d->update_button);
      queue_click(d->findChild<QPushButton*>("Btn_Cancel"));
      QTimer::singleShot(100, [&] { release = true; });
    });
    QTest::mouseClick(d->update_button, Qt::LeftButton);
    QTest::qWait(300);
    QCOMPARE(int(started_.size()), 1);
    QVERIFY(d->isVisible());
    QVERIFY(messages.shown.empty());
  }

  void failedPingWritesNothingAndSaysWhy() {
    struct Case {
      std::vector<EchoScript::Step> steps;
      QStringList address;
      QString message;
      cf::Severity severity;
    };
    const Case cases[] = {
        {{EchoScript::Answer, EchoScript::Lost},
         {"127", "0", "0", "1"},
         "Device Not Found! No answer from 127.0.0.1: check the address, the cable, and that this PC is in the "
         "gateway's subnet (its mask) or reaches it through a router",
         cf::Severity::Warning},
        {{EchoScript::Fail}, {"127", "0", "0", "1"}, "Error!!! Check the Ip Address", cf::Severity::Error},
        {{EchoScript::Answer}, {"127", "0", "0", "300"}, "Error!!! Check the Ip Address", cf::Severity::Error},
    };
    UpdateDialog* d = open();
    QVERIFY(d);
    for (const Case& k : cases) {
      MessageRecorder messages;
      script(k.steps);
      window_->state().settings.ipaddress = "192.168.2.205";
      type_address(d, k.address);
      d->update_options->setCurrentIndex(2);
      QTest::mouseClick(d->update_button, Qt::LeftButton);
      QCOMPARE(int(messages.shown.size()), 1);
      QCOMPARE(messages.last(), k.message);
      QCOMPARE(messages.shown[0].severity, k.severity);
      QCOMPARE(window_->state().settings.ipaddress, std::string("192.168.2.205"));
      QCOMPARE(d->memory().option, cf::UpdateOption::FirmwareAndConfiguration);
      QVERIFY(!fs::exists(job()));
      QVERIFY(started_.empty());
    }
  }

  void missingUpdaterIsNamed() {
    MessageRecorder messages;
    script({EchoScript::Answer});
    gui_hooks().update.start = cf::UpdateServices{}.start;  // the real start, nothing there
    UpdateDialog* d = open();
    QVERIFY(d);
    type_address(d, {"127", "0", "0", "1"});
    QTest::mouseClick(d->update_button, Qt::LeftButton);
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.last().contains(QString::fromStdString((program() / "Ethernet_Update").string())),
             qPrintable(messages.last()));
    QVERIFY(d->isVisible());
  }
};

QTEST_MAIN(BootDialogTest)
#include "boot_dialog_test.moc"
