// The five-minute walk-through of the README, click by click through the main window:
// new configuration, communication, a demo device on port 1, check, build and the update
// dialog. Its pictures are the README's (tools/readme_screenshots).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "gui/app/main_window.h"
#include "gui/channels/channel_models.h"
#include "gui/channels/set_access_dialog.h"
#include "gui/iodd/catalog_dialog.h"
#include "tests/gui/gui_test_util.h"
#include "tests/support/program_folder.h"

namespace fs = std::filesystem;

// Clicks through a real MainWindow, finding its buttons by object name, and judges each stage by
// the project state, the messages shown and the files left in a temporary program folder. Every
// stage that opens a dialog hands its handler to when_modal before the click, since a modal dialog
// holds up the click until something closes it. The stages build on each other: the project named
// first gives the folder in which the later files are looked for.
class WalkthroughTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  fs::path program() const { return fs::path(dir_->path().toStdString()); }
  static void click(QWidget* w, const char* name) {
    QTest::mouseClick(w->findChild<QAbstractButton*>(name), Qt::LeftButton);
  }
  // Waits until the layouts have followed, then takes the picture.
  static void picture(QWidget* w, const char* name) {
    QApplication::processEvents();
    screenshot(w, name);
  }

 private slots:
  void init() {
    // A new folder for each test function, since copy_file in copy_shipped throws when a target
    // already exists; replacing the pointer deletes the previous folder.
    dir_ = std::make_unique<QTemporaryDir>();
    cf::test::copy_shipped(program(), {"IOLink_StaDef", "IODD_Catalog", "LANGUAGE"}, CF_DIST_DIR);
  }

  void fromANewConfigurationToTheUpdateDialog() {
    MessageRecorder messages;
    MainWindow w(program());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    picture(&w, "walkthrough_1_main_window");

    when_modal([](QDialog* d) {
      d->findChild<QLineEdit*>()->setText("Line 1");
      picture(d, "walkthrough_2_new_configuration");
      click(d, "Btn_OK");
    });
    click(&w, "Btn_New");
    QCOMPARE(w.state().project.name, std::string("Line 1"));

    when_modal([](QDialog* d) {
      picture(d, "walkthrough_3_set_communication");
      click(d, "Btn_OK");
    });
    click(&w, "Btn_Prm_Gen");
    QVERIFY(fs::exists(program() / "PROJECTS" / "Line 1" / "ParGen.xml"));

    // An unexpected dialog is rejected rather than left open, so the run goes on to the checks
    // after the click.
    when_modal([&](QDialog* d) {
      auto* editor = qobject_cast<ChannelEditorDialog*>(d);
      if (!editor) return d->reject();
      // Nested because the catalog opens from inside the editor: this handler must be set before
      // Btn_Insert_IODD is clicked.
      when_modal([](QDialog* c) {
        auto* catalog = qobject_cast<CatalogDialog*>(c);
        // Gives the catalog up to 5 seconds to finish listing before a file is selected.
        if (!catalog || !QTest::qWaitFor([catalog] { return !catalog->listing(); }, 5000)) return c->reject();
        if (!catalog->select_file("Demo-Devices-PS200-20261212-IODD1.1.xml")) return c->reject();
        picture(c, "walkthrough_4_catalog");
        catalog->accept();
      });
      // Rows count from 0, so row 0 is port 1.
      editor->port_list()->selectRow(0);
      click(editor, "Btn_Insert_IODD");
      editor->port_list()->model()->setData(editor->port_list()->model()->index(0, static_cast<int>(PortColumn::Mode)),
                                            "IO-Link", Qt::EditRole);
      editor->show_channel(0);
      editor->pages()->setCurrentIndex(0);
      picture(d, "walkthrough_5_io_link_set_access");
      click(editor, "Btn_OK");  // the check, then the channel file
    });
    click(&w, "Btn_IOLink_Set_Access");
    QVERIFY2(messages.shown.empty(), qPrintable(messages.last()));
    QVERIFY(fs::exists(program() / "PROJECTS" / "Line 1" / "IOLink_SetAccess.xml"));

    // Set only inside the handler, so the check after the click also fails when no dialog opened.
    bool update_dialog = false;
    when_modal([&](QDialog* d) {
      update_dialog = d == reinterpret_cast<QDialog*>(w.bootDialog());
      picture(d, "walkthrough_6_update_device");
      d->reject();
    });
    click(&w, "Btn_CreateBin");
    QVERIFY(update_dialog);
    QVERIFY(messages.shown.empty());
    // file_size throws when the file is missing, and a file of exactly 56 bytes fails too.
    QVERIFY(fs::file_size(program() / "PROJECTS" / "Line 1" / "bin" / "bank2.bin") > 56);
  }
};

QTEST_MAIN(WalkthroughTest)
#include "walkthrough_test.moc"
