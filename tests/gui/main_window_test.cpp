/*
 * Drives the main window through simulated mouse and key events, with a temporary directory
 * standing in as the program folder. Tests seed that folder with settings, language or project
 * files, build a MainWindow on it, and then compare label texts, window state and the files left
 * on disk. A click that opens a modal dialog does not return until the dialog ends, so the answer
 * is queued with when_modal before the click. Message boxes are caught by a MessageRecorder,
 * except where the real box or no box is wanted.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <memory>

#include "core/app/configurations.h"
#include "core/app/settings.h"
#include "gui/app/main_window.h"
#include "gui/app/new_project_dialog.h"
#include "gui/app/open_conf_dialog.h"
#include "tests/gui/gui_test_util.h"

namespace fs = std::filesystem;

// Qt Test runs each private slot as a test, with init before it and cleanup after it. The helpers
// stay in the plain private section so that they are not taken for tests.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Made anew for each test, so no configuration or settings file carries over to the next one.
  std::unique_ptr<QTemporaryDir> dir_;
  fs::path program() const { return fs::path(dir_->path().toStdString()); }
  // The name is the widget's object name and must exist in the window: findChild gives null for an
  // unknown one, and the pointer is used straight away.
  QString label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
  // Searches for QAbstractButton, the common base, so that it finds push buttons such as Btn_New
  // and tool buttons such as Btn_Close alike.
  void click(QWidget& w, const char* name) { QTest::mouseClick(w.findChild<QAbstractButton*>(name), Qt::LeftButton); }
  // Creates the parent folders first, because ofstream does not. The stream is a temporary that
  // closes at the end of its statement, so the text is on disk before a window built on the next
  // line reads it.
  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function that would have followed.
    QVERIFY(dir_->isValid());
  }
  void cleanup() { dir_.reset(); }

  // Enter on a question never says Yes: every question box (discard the changes, remove
  // the device, overwrite, write to the gateway) defaults to No, or Cancel without a No.
  void enterOnAQuestionGivesTheSafeAnswer() {
    // This test needs the real message box on screen, not a recorder in its place.
    reset_gui_hooks();
    const struct {
      QMessageBox::StandardButtons buttons;
      cf::Severity severity;
      QMessageBox::StandardButton expected;
    } cases[] = {
        {QMessageBox::Yes | QMessageBox::No, cf::Severity::Question, QMessageBox::No},
        {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, cf::Severity::Question, QMessageBox::No},
        {QMessageBox::Ok | QMessageBox::Cancel, cf::Severity::Question, QMessageBox::Cancel},
        {QMessageBox::Ok, cf::Severity::Error, QMessageBox::Ok},  // a message is only acknowledged
    };
    for (const auto& c : cases) {
      for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Escape is tried on questions only. That makes seven boxes in all: two keys on each of
        // the three questions, and Return alone on the error.
        if (key == Qt::Key_Escape && c.severity != cf::Severity::Question) continue;
        // Queued before the message call, which blocks in the box's own event loop. The zero timer
        // fires inside that loop, when the box is the active modal widget.
        QTimer::singleShot(0, [key] {
          if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        const QMessageBox::StandardButton got =
            gui_hooks().message(nullptr, "Discard the changes?", c.severity, c.buttons);
        QCOMPARE(got, c.expected);
      }
    }
  }

  void firstStartShowsTheStepsAndClosingSavesSettings() {
    {
      // The inner scope destroys the window before the settings file is read back below.
      MainWindow w(program());
      // The temporary folder starts empty, so these five can only come from the window's
      // constructor.
      for (const char* sub : {"MASTER", "PROJECTS", "LANGUAGE", "IODD_Catalog", "IOLink_StaDef"})
        QVERIFY2(fs::is_directory(program() / sub), sub);
      QCOMPARE(w.windowTitle(), QString("Korvex - Configurator CF52816 - IO-Link / Modbus TCP Slave "));
      QCOMPARE(label(w, "L_SW_Code"), QString("CF52816"));
      QCOMPARE(label(w, "L_SW_Desc"), QString("IO-Link / Modbus TCP Slave - Converter"));
      QCOMPARE(label(w, "L_Begin"), QString("Begin"));
      QCOMPARE(label(w, "L_Step_4"), QString("Step 4"));
      QCOMPARE(w.findChild<QPushButton*>("Btn_New")->text(), QString("New Configuration"));
      QCOMPARE(w.findChild<QPushButton*>("Btn_Open")->text(), QString("Open Configuration"));
      QCOMPARE(w.findChild<QPushButton*>("Btn_Prm_Gen")->text(), QString("Set Communication"));
      QCOMPARE(w.findChild<QPushButton*>("Btn_IOLink_Set_Access")->text(), QString("IO-Link Set Access"));
      QCOMPARE(w.findChild<QPushButton*>("Btn_CreateBin")->text(), QString("Update Device UDP"));
      QCOMPARE(w.findChild<QToolButton*>("Btn_Close")->toolTip(), QString("Close Configurator"));
      QCOMPARE(label(w, "L_Name_Conf"), QString("None Configuration Opened "));
      QCOMPARE(label(w, "L_Name_Conf_L2"), QString("Use Step1 to open or create new configuration"));
      // Without stored settings the update check is off. Compare
      // vanishedConfigurationStaysRemembered, where both internet flags are 1 and the timer runs.
      QVERIFY(!w.update_timer().isActive());
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QCOMPARE(clipped_widgets(w), QStringList());
      screenshot(&w, "main_window");
      click(w, "Btn_Close");
      QVERIFY(!w.isVisible());
    }
    const cf::Conf_Settings s = cf::read_settings(program() / "Diredurave.xml");
    QCOMPARE(s, cf::Conf_Settings{});
    // Shows that closing really put a file on disk, which equal default values alone do not prove.
    QVERIFY(fs::exists(program() / "Diredurave.xml"));
  }

  void stepsNeedAConfiguration() {
    // Declared before the window, so it is destroyed after it and still catches anything said
    // while the window goes away.
    MessageRecorder messages;
    MainWindow w(program());
    for (const char* step : {"Btn_Prm_Gen", "Btn_IOLink_Set_Access", "Btn_CreateBin"}) {
      click(w, step);
      QCOMPARE(messages.last(), QString("Error! Project not Valid"));
      QCOMPARE(messages.shown.back().severity, cf::Severity::Error);
    }
    // One message for each of the three steps, so no step reported twice or went on to open a
    // dialog with another message.
    QCOMPARE(int(messages.shown.size()), 3);
  }

  void newConfigurationRefusesThenCreates() {
    MessageRecorder messages;
    MainWindow w(program());
    // The three names are tried in the same open dialog: empty, then "Plant/1", then "Plant 1". A
    // refusal must leave it open, otherwise the later attempts would have nothing to type into.
    // The captured locals stay valid because the click on Btn_New returns only after the dialog
    // has closed.
    when_modal([&](QDialog* d) {
      auto* edit = d->findChild<QLineEdit*>("E_New_Proj");
      QVERIFY(edit->text().isEmpty());
      QTest::keyClick(edit, Qt::Key_Return);  // empty name
      QCOMPARE(messages.last(), QString("Error! Name Project is not valid"));
      QVERIFY(d->isVisible());
      QTest::keyClicks(edit, "Plant/1");
      QTest::mouseClick(d->findChild<QPushButton*>("Btn_OK"), Qt::LeftButton);
      QCOMPARE(messages.last(), QString("Error! Name project is not valid"));
      edit->setText("Plant 1");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    click(w, "Btn_New");
    QVERIFY(fs::is_directory(program() / "PROJECTS" / "Plant 1" / "bin"));
    // The refused "Plant/1" would be a nested path, so a folder named Plant would betray that part
    // of it had been created.
    QVERIFY(!fs::exists(program() / "PROJECTS" / "Plant"));
    QCOMPARE(label(w, "L_Name_Conf"), QString("Opened Configuration of the Converter : "));
    QCOMPARE(label(w, "L_Name_Conf_L2"), QString("Plant 1"));
    QVERIFY(w.state().project.active());
    // Closing is what writes the active name to the settings file checked on the next line.
    w.close();
    QCOMPARE(cf::read_settings(program() / "Diredurave.xml").projectname, std::string("Plant 1"));
  }

  void openPreselectsTheActiveConfigurationIgnoringCase() {
    for (const char* n : {"Alpha", "beta", "Gamma"}) fs::create_directories(program() / "PROJECTS" / n);
    MainWindow w(program());
    // The active project is set by hand in another case than the folder "beta". The dialog must
    // still select that row, and accepting it unchanged replaces "BETA" with the folder's own
    // spelling.
    w.state().project.name = "BETA";
    w.state().project.folder = program() / "PROJECTS" / "BETA";
    when_modal([&](QDialog* d) {
      auto* list = d->findChild<QListWidget*>("ListBox1");
      QCOMPARE(list->count(), 3);
      QCOMPARE(list->currentItem()->text(), QString("beta"));
      QTest::mouseClick(d->findChild<QPushButton*>("Btn_OK"), Qt::LeftButton);
    });
    click(w, "Btn_Open");
    QCOMPARE(w.state().project.name, std::string("beta"));
    QCOMPARE(label(w, "L_Name_Conf_L2"), QString("beta"));
  }

  // A double click on a configuration opens it; the arrow keys choose as a click does.
  void openByDoubleClickOrByTheArrowKeys() {
    for (const char* n : {"Alpha", "Beta", "Gamma"}) fs::create_directories(program() / "PROJECTS" / n);
    MainWindow w(program());
    when_modal([&](QDialog* d) {
      auto* list = d->findChild<QListWidget*>("ListBox1");
      QListWidgetItem* gamma = list->findItems("Gamma", Qt::MatchExactly).at(0);
      // visualItemRect is in viewport coordinates, so the mouse events below go to the viewport
      // and not to the list itself.
      const QPoint at = list->visualItemRect(gamma).center();
      // As the system sends a double click: press, release, then the second press as a double click.
      QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    click(w, "Btn_Open");
    QCOMPARE(w.state().project.name, std::string("Gamma"));

    // Filled in by the dialog action and compared after the click has returned, so it has to live
    // outside both.
    std::string next;
    when_modal([&](QDialog* d) {
      auto* list = d->findChild<QListWidget*>("ListBox1");
      // Picks a neighbour that exists whatever row is preselected: from row 0 it goes Down to row
      // 1, from row 2 it goes Up to row 1.
      const bool first = list->currentRow() == 0;
      next = list->item(list->currentRow() + (first ? 1 : -1))->text().toStdString();
      list->setFocus();
      QTest::keyClick(list, first ? Qt::Key_Down : Qt::Key_Up);
      QTest::mouseClick(d->findChild<QPushButton*>("Btn_OK"), Qt::LeftButton);
    });
    click(w, "Btn_Open");
    QCOMPARE(w.state().project.name, next);
  }

  void openWithEmptyListLeavesNoConfiguration() {
    MessageRecorder messages;
    MainWindow w(program());
    // OK with nothing to choose must still end the dialog, or the click below would not return.
    when_modal([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("Btn_OK"), Qt::LeftButton); });
    click(w, "Btn_Open");
    QVERIFY(!w.state().project.active());
    QCOMPARE(label(w, "L_Name_Conf"), QString("None Configuration Opened "));
    click(w, "Btn_Prm_Gen");
    QCOMPARE(messages.last(), QString("Error! Project not Valid"));
  }

  void rememberedConfigurationIsReactivated() {
    fs::create_directories(program() / "PROJECTS" / "Kept");
    write(program() / "Diredurave.xml",
          "<Conf_Settings><lastproj><projectname>Kept</projectname></lastproj></Conf_Settings>");
    // The constructor alone reactivates the project: the window is neither shown nor clicked. The
    // folder made above is needed, since a remembered name without one is not activated.
    MainWindow w(program());
    QVERIFY(w.state().project.active());
    QCOMPARE(label(w, "L_Name_Conf_L2"), QString("Kept"));
  }

  // Closing saves what the window changed, and keeps what another program (the command
  // line's update, say) saved meanwhile.
  void closingKeepsWhatAnotherProgramSavedMeanwhile() {
    fs::create_directories(program() / "PROJECTS" / "Kept");
    write(program() / "Diredurave.xml",
          "<Conf_Settings><lastproj><projectname>Kept</projectname></lastproj>"
          "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd></Conf_Settings>");
    {
      MainWindow w(program());
      // The order matters. The window has already read the old address, then the file changes
      // behind its back, then the window changes a different setting. If closing wrote back
      // everything the window had read, the old address would return.
      cf::Conf_Settings elsewhere = cf::read_settings(program() / "Diredurave.xml");
      elsewhere.ipaddress = "127.0.0.7";
      // write_settings gives an empty optional on success.
      QCOMPARE(cf::write_settings(program() / "Diredurave.xml", elsewhere), std::nullopt);
      w.state().settings.double_click_auto_size = true;  // as Options would
      w.close();
    }
    const cf::Conf_Settings s = cf::read_settings(program() / "Diredurave.xml");
    QCOMPARE(s.ipaddress, std::string("127.0.0.7"));
    QVERIFY(s.double_click_auto_size);
    QCOMPARE(s.projectname, std::string("Kept"));
  }

  void vanishedConfigurationStaysRemembered() {
    write(program() / "Diredurave.xml",
          "<Conf_Settings><lastproj><projectname>Gone</projectname></lastproj>"
          "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update></lastinternet>"
          "</Conf_Settings>");
    MessageRecorder messages;
    {
      MainWindow w(program());
      QVERIFY(!w.state().project.active());
      QVERIFY(w.update_timer().isActive());
      QCOMPARE(label(w, "L_Name_Conf"), QString("None Configuration Opened "));
      click(w, "Btn_Prm_Gen");
      QCOMPARE(messages.last(), QString("Error! Project not Valid"));
      w.close();
    }
    // Closing without an active project must not blank the stored name, so the configuration can
    // be found again if its folder comes back.
    QCOMPARE(cf::read_settings(program() / "Diredurave.xml").projectname, std::string("Gone"));
  }

  void languageFileAppliesAtStart() {
    // Translates two texts only. Btn_Open has no entry in this file, and the last check shows that
    // it keeps its English text.
    write(program() / "LANGUAGE" / "Deutsch.lng", "STR0 = Anfang\nSTR15 = Neue Konfiguration\n");
    write(program() / "Diredurave.xml",
          "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>");
    MainWindow w(program());
    QCOMPARE(label(w, "L_Begin"), QString("Anfang"));
    QCOMPARE(w.findChild<QPushButton*>("Btn_New")->text(), QString("Neue Konfiguration"));
    QCOMPARE(w.findChild<QPushButton*>("Btn_Open")->text(), QString("Open Configuration"));
  }

  void updateDeviceBuildsTheImages() {
    MessageRecorder messages;
    // The folders are made by hand because the project is activated directly below, without the
    // New Configuration dialog.
    fs::create_directories(program() / "PROJECTS" / "Plant" / "bin");
    MainWindow w(program());
    cf::activate_configuration(w.state().paths, w.state().project, "Plant");
    // Serves one dialog. The second click further down gets none, because there the build stops
    // before the update dialog.
    when_modal([](QDialog* d) { d->reject(); });  // the update dialog that follows
    click(w, "Btn_CreateBin");
    // Nothing saved by Set Communication: said before the build, with what the images carry.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.last().contains("the images carry the gateway's initial values, IP address 192.168.2.205"),
             qPrintable(messages.last()));
    QCOMPARE(fs::file_size(program() / "PROJECTS" / "Plant" / "bin" / "bank1.bin"), std::uintmax_t{2048});
    // bank2.bin must exist although it is empty: file_size throws for a missing file.
    QCOMPARE(fs::file_size(program() / "PROJECTS" / "Plant" / "bin" / "bank2.bin"), std::uintmax_t{0});

    // A ParGen.xml that cannot be read stops the build with its message; the old images stay.
    write(program() / "PROJECTS" / "Plant" / "ParGen.xml", "<Par_Gen>");
    // Emptied so that the count below covers the second click alone.
    messages.shown.clear();
    click(w, "Btn_CreateBin");
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.last().contains("ParGen.xml is not a valid XML file"));
    QCOMPARE(fs::file_size(program() / "PROJECTS" / "Plant" / "bin" / "bank1.bin"), std::uintmax_t{2048});
  }

  void aSettingsFileThatCannotBeWrittenIsReported() {
    // The folder gets a child so that it is not empty and cannot simply be replaced by a file.
    fs::create_directories(program() / "Diredurave.xml" / "in_the_way");  // a folder where the file goes
    MessageRecorder messages;
    {
      MainWindow w(program());
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      click(w, "Btn_Close");
    }
    // Counted after the window is destroyed, so a second report from closing or destruction would
    // show up here too.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.last().contains("Diredurave.xml cannot be written"), qPrintable(messages.last()));
  }

  void makerLinkOpensTheHomePage() {
    QUrl opened;
    // Catches the address, so no browser is started.
    gui_hooks().open_url = [&](const QUrl& u) { opened = u; };
    MainWindow w(program());
    QTest::mouseClick(w.findChild<QLabel*>("L_Korvex"), Qt::LeftButton);
    // The hook refers to the local variable above and cleanup in this class does not reset hooks,
    // so it has to be undone before the test returns.
    reset_gui_hooks();
    QCOMPARE(opened.path(), QString("/HOME/default.asp"));
    QCOMPARE(opened.query(), QString("frompg=CF52816"));
  }
};

// Supplies main with a QApplication. The moc output is included below it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
