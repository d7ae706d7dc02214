/*
 * Drives the parameter dialog of a real MainWindow through its own widgets and compares what they
 * show with what ParGen.xml holds on disk. A test seeds the file with write_file(), has the dialog
 * load it through open() or the main window's button, edits and clicks, then reads the file back.
 * The window, the temporary folder and its active configuration "Plant" are shared state that
 * init() builds anew for each test and cleanup() tears down. A test that expects a question
 * creates its MessageRecorder and sets the answer before the click that asks, since the click
 * returns only after the answer has been used.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <fstream>
#include <memory>

#include "core/app/configurations.h"
#include "gui/app/main_window.h"
#include "gui/comm/par_gen_dialog.h"
#include "tests/gui/gui_test_util.h"

namespace fs = std::filesystem;
using cf::Comm;

class ParGenDialogTest : public QObject {
  Q_OBJECT

 private:
  // Declared before window_ because members are destroyed in reverse order: the window goes before
  // the folder it works in, as in cleanup().
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;

  fs::path program() const { return fs::path(dir_->path().toStdString()); }
  fs::path file() const { return program() / "PROJECTS" / "Plant" / "ParGen.xml"; }
  CommunicationDialog* dialog() { return window_->parGenDialog(); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next line runs. Binary mode keeps the bytes exact for later comparisons. The configuration's
  // folder has to exist already, because ofstream creates no directories and would fail silently
  // here.
  void write_file(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
  // Gives an empty string when the file cannot be opened, so a comparison with the expected text
  // then fails instead of throwing.
  std::string read_file() {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Loads and shows the dialog without a nested event loop.
  CommunicationDialog* open() {
    CommunicationDialog* d = dialog();
    // A true result from load() means failure. The caller then gets nullptr and stops at its own
    // QVERIFY.
    if (d->load()) return nullptr;
    d->show();
    d->activateWindow();  // key focus needs the active window, also on a display without a window manager
    if (!QTest::qWaitForWindowActive(d)) return nullptr;
    return d;
  }
  void click_ok(CommunicationDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("Btn_OK"), Qt::LeftButton); }

 private slots:
  // Qt Test runs this before each test function. The folder must come first, as program() reads
  // its path, and the window next, as its state supplies the paths for creating the configuration.
  // create_configuration() gives a true value on failure, hence the negation.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<MainWindow>(program());
    QVERIFY(!cf::create_configuration(window_->state().paths, "Plant"));
    cf::activate_configuration(window_->state().paths, window_->state().project, "Plant");
  }
  // Runs after failed tests too. Pending modal waits go first, because their lambdas can capture
  // locals of the test that has just ended.
  void cleanup() {
    cancel_modal_waits();
    window_.reset();
    dir_.reset();
  }

  void opensFromStepTwoWithDefaultsAndCancelWritesNothing() {
    MessageRecorder messages;
    messages.answer = QMessageBox::Yes;  // Cancel after an edit asks; the edit is discarded
    bool seen = false;
    // Must be registered before the button is clicked: the dialog runs modally inside that click,
    // so nothing after it executes until this lambda has closed the dialog.
    when_modal([&](QDialog* d) {
      auto* p = qobject_cast<CommunicationDialog*>(d);
      QVERIFY(p);
      // A failing check in the lambda leaves only the lambda, so the outer test uses this flag to
      // prove that the dialog appeared.
      seen = true;
      QCOMPARE(clipped_widgets(*d), QStringList());
      screenshot(d, "par_gen");
      QCOMPARE(p->edit(Comm::Eth_Conn_Device_Name)->text(), QString());
      // No ParGen.xml exists yet, so these values are the dialog's own defaults.
      QCOMPARE(p->edit(Comm::Eth_Conn_Primary_DNS1)->text(), QString("8"));
      QCOMPARE(p->edit(Comm::Eth_Conn_Secondary_DNS4)->text(), QString("4"));
      QCOMPARE(p->edit(Comm::Modbus_TCP_Slave_IP1)->text(), QString("192"));
      QCOMPARE(p->edit(Comm::Modbus_TCP_Slave_IP4)->text(), QString("5"));
      QCOMPARE(p->edit(Comm::Modbus_TCP_Slave_SM4)->text(), QString("0"));
      QCOMPARE(p->edit(Comm::Modbus_TCP_Slave_GAT4)->text(), QString("1"));
      QCOMPARE(p->edit(Comm::Modbus_TCP_Slave_Port)->text(), QString("502"));
      QCOMPARE(p->variant_box()->currentIndex(), 0);
      QCOMPARE(p->variant_box()->count(), 11);
      for (Comm c : {Comm::Eth_Conn_DHCP_Cable, Comm::Eth_Conn_DHCP_WiFi, Comm::Eth_Conn_Enable_DNS,
                     Comm::Modbus_TCP_Slave_EN_GAT, Comm::Modbus_TCP_Slave_Read_Input_Register})
        QVERIFY(!p->check(c)->isChecked());
      QVERIFY(!p->check(Comm::Eth_Conn_DHCP_WiFi)->isEnabled());
      QCOMPARE(p->edit(Comm::WebServer_Password)->echoMode(), QLineEdit::Password);
      p->edit(Comm::Modbus_TCP_Slave_Port)->setText("600");
      QTest::mouseClick(d->findChild<QPushButton*>("Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Prm_Gen"), Qt::LeftButton);
    QVERIFY(seen);
    QVERIFY(!fs::exists(file()));
  }

  // The mask has octets 1 to 3 in the file but no octet 4, which must fall back to its default "0"
  // without disturbing the ones that were read.
  void loadsAFileThatLacksOneElement() {
    write_file(
        "<Par_Gen><Modbus_TCP_Slave_SM1>255</Modbus_TCP_Slave_SM1><Modbus_TCP_Slave_SM2>255</Modbus_TCP_Slave_SM2>"
        "<Modbus_TCP_Slave_SM3>128</Modbus_TCP_Slave_SM3><Modbus_TCP_Slave_IP4>77</Modbus_TCP_Slave_IP4>"
        "<IOLink_SelectDevice>GW52816-A1-8A</IOLink_SelectDevice><Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable>"
        "<WebServer_Username>admin</WebServer_Username></Par_Gen>");
    CommunicationDialog* d = open();
    QVERIFY(d);
    QCOMPARE(d->edit(Comm::Modbus_TCP_Slave_SM3)->text(), QString("128"));
    QCOMPARE(d->edit(Comm::Modbus_TCP_Slave_SM4)->text(), QString("0"));
    QCOMPARE(d->edit(Comm::Modbus_TCP_Slave_IP4)->text(), QString("77"));
    QCOMPARE(d->variant_box()->currentText(), QString("GW52816-A1-8A"));
    QCOMPARE(d->edit(Comm::WebServer_Username)->text(), QString("admin"));
    QVERIFY(d->check(Comm::Eth_Conn_DHCP_Cable)->isChecked());
    // The file sets cable DHCP to 1, so loading has to disable the address octets just as a click
    // on the box does.
    QVERIFY(!d->edit(Comm::Modbus_TCP_Slave_IP1)->isEnabled());
    d->reject();
  }

  // The 40-character name is longer than the 31 characters the edit normally takes. QLineEdit cuts
  // a text set from code to its maxLength, so the limit has to be raised on loading or OK would
  // save a shortened name.
  void longHandEditedTextsAreKept() {
    const std::string name(40, 'N');
    write_file("<Par_Gen><Eth_Conn_Device_Name>" + name +
               "</Eth_Conn_Device_Name>"
               "<WebServer_Username>administrator</WebServer_Username></Par_Gen>");
    CommunicationDialog* d = open();
    QVERIFY(d);
    QCOMPARE(d->edit(Comm::Eth_Conn_Device_Name)->text(), QString::fromStdString(name));
    click_ok(d);
    QVERIFY(read_file().find("<Eth_Conn_Device_Name>" + name + "<") != std::string::npos);
    QVERIFY(read_file().find("<WebServer_Username>administrator<") != std::string::npos);
    // A file with short texts limits typing again.
    write_file("<Par_Gen/>");
    d = open();
    // A limit raised for the long text must not survive the next load.
    QCOMPARE(d->edit(Comm::Eth_Conn_Device_Name)->maxLength(), 31);
    QCOMPARE(d->edit(Comm::WebServer_Password)->maxLength(), 7);
    d->reject();
  }

  // Three port values tell the sources apart: 502 was loaded, 1502 is typed in the dialog and 2502
  // is what the file holds when OK is clicked.
  void aFileChangedElsewhereIsOnlyOverwrittenWhenTheUserSaysSo() {
    write_file("<Par_Gen><Modbus_TCP_Slave_Port>502</Modbus_TCP_Slave_Port></Par_Gen>");
    CommunicationDialog* d = open();
    QVERIFY(d);
    d->edit(Comm::Modbus_TCP_Slave_Port)->setText("1502");
    const std::string elsewhere = "<Par_Gen><Modbus_TCP_Slave_Port>2502</Modbus_TCP_Slave_Port></Par_Gen>";
    write_file(elsewhere);  // the command line, say, while the dialog was open

    MessageRecorder messages;
    messages.answer = QMessageBox::No;
    click_ok(d);
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].severity, cf::Severity::Question);
    QVERIFY2(messages.last().contains("was changed by another program"), qPrintable(messages.last()));
    QCOMPARE(read_file(), elsewhere);
    QVERIFY(d->isVisible());  // the user's values stay

    // Answering No settled nothing, so the second OK asks again. Yes then writes 1502 over 2502.
    messages.answer = QMessageBox::Yes;
    click_ok(d);
    QVERIFY(read_file().find("<Modbus_TCP_Slave_Port>1502<") != std::string::npos);
    QVERIFY(!d->isVisible());

    // Unchanged on disk: no question.
    d = open();
    QVERIFY(d);
    click_ok(d);
    // The recorder keeps counting through the whole test: one question answered No, one answered
    // Yes, and none for this last OK.
    QCOMPARE(int(messages.shown.size()), 2);
  }

  // Runs each row through a fresh load, edit and OK. Paired rows show that a check depends on its
  // box: "999" in DNS 2 is accepted while DNS is off and refused once Eth_Conn_Enable_DNS is
  // ticked. The port rows probe the edges: 0 and 65535 pass, while -1, 65536, 10000 and an empty
  // text fail.
  void validationThroughTheMessageHook() {
    struct Case {
      std::vector<std::pair<Comm, QString>> edits;
      std::vector<Comm> ticked;
      QString message;  // empty: accepted
    };
    const Case cases[] = {
        {{{Comm::Eth_Conn_Primary_DNS2, "999"}}, {}, ""},
        {{{Comm::Eth_Conn_Primary_DNS2, "999"}},
         {Comm::Eth_Conn_Enable_DNS},
         "Error Primary DNS!! DNS 2 must be between 0 and 255"},
        {{{Comm::Eth_Conn_Secondary_DNS1, ""}},
         {Comm::Eth_Conn_Enable_DNS},
         "Error Secondary DNS!! DNS 1 must be between 0 and 255"},
        {{{Comm::Modbus_TCP_Slave_GAT2, "abc"}}, {}, ""},
        {{{Comm::Modbus_TCP_Slave_GAT2, "abc"}},
         {Comm::Modbus_TCP_Slave_EN_GAT},
         "Error Modbus TCP Slave!! Gateway IP 2 must be between 0 and 255"},
        {{{Comm::Modbus_TCP_Slave_SM3, ""}}, {}, "Error Modbus TCP Slave!! SubNet Mask 3 must be between 0 and 255"},
        {{{Comm::Modbus_TCP_Slave_Port, "10000"}},
         {},
         "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
        {{{Comm::Modbus_TCP_Slave_Port, "65536"}},
         {},
         "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
        {{{Comm::Modbus_TCP_Slave_Port, "-1"}},
         {},
         "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
        {{{Comm::Modbus_TCP_Slave_Port, ""}},
         {},
         "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
        {{{Comm::Modbus_TCP_Slave_Port, "0"}}, {}, ""},
        {{{Comm::Modbus_TCP_Slave_Port, "65535"}}, {}, ""},
    };
    for (const Case& c : cases) {
      // With the file gone, each case starts from the defaults, and the file's existence
      // afterwards shows whether OK saved. Removing a file that is not there is no error.
      fs::remove(file());
      MessageRecorder messages;
      CommunicationDialog* d = open();
      QVERIFY(d);
      // setText() bypasses any validator, so texts that could not be typed still reach the check
      // made on OK.
      for (const auto& [field, text] : c.edits) d->edit(field)->setText(text);
      for (Comm box : c.ticked) d->check(box)->setChecked(true);
      click_ok(d);
      if (c.message.isEmpty()) {
        QVERIFY(messages.shown.empty());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
        QVERIFY(fs::exists(file()));
        const std::string saved = read_file();
        // An accepted text is saved as it stands even when its box is off: for DNS 2 the search is
        // for the element name followed by ">999<".
        for (const auto& [field, text] : c.edits)
          QVERIFY(saved.find(std::string(cf::comm_element(field)) + ">" + text.toStdString() + "<") !=
                  std::string::npos);
      } else {
        QCOMPARE(messages.last(), c.message);
        QCOMPARE(messages.shown.back().severity, cf::Severity::Error);
        QVERIFY(d->isVisible());
        QVERIFY(!fs::exists(file()));
        // A refused OK leaves the dialog open, so it is closed here before the next case loads it
        // again.
        d->reject();
      }
    }
  }

  void dotMovesAlongTheChainsAndStopsAtTheEnds() {
    CommunicationDialog* d = open();
    QVERIFY(d);
    auto type_dot = [](QLineEdit* e) {
      e->setFocus();
      QTest::keyClick(e, '.');
    };
    // Each pair is the edit that gets the dot and the edit that must have the focus afterwards.
    // The DNS chain runs from primary into secondary, the Modbus chain from address through mask
    // to gateway. The last edit of a chain is paired with itself.
    const std::vector<std::pair<Comm, Comm>> moves = {
        {Comm::Eth_Conn_Primary_DNS1, Comm::Eth_Conn_Primary_DNS2},
        {Comm::Eth_Conn_Primary_DNS4, Comm::Eth_Conn_Secondary_DNS1},
        {Comm::Eth_Conn_Secondary_DNS4, Comm::Eth_Conn_Secondary_DNS4},
        {Comm::Modbus_TCP_Slave_IP4, Comm::Modbus_TCP_Slave_SM1},
        {Comm::Modbus_TCP_Slave_SM4, Comm::Modbus_TCP_Slave_GAT1},
        {Comm::Modbus_TCP_Slave_GAT4, Comm::Modbus_TCP_Slave_GAT4},
    };
    for (const auto& [from, to] : moves) {
      const QString before = d->edit(from)->text();
      type_dot(d->edit(from));
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->edit(to)));
      // The dot is consumed as a move and never lands in the text.
      QCOMPARE(d->edit(from)->text(), before);
    }
    // Under cable DHCP the next octet is disabled: the focus stays.
    d->check(Comm::Eth_Conn_DHCP_Cable)->click();
    d->edit(Comm::Eth_Conn_Primary_DNS4)->setFocus();
    // DHCP has disabled this octet as well, so it is enabled by hand to be able to take the focus.
    // Its successor, mask octet 1, stays disabled and must not receive it.
    d->edit(Comm::Modbus_TCP_Slave_IP4)->setEnabled(true);
    type_dot(d->edit(Comm::Modbus_TCP_Slave_IP4));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->edit(Comm::Modbus_TCP_Slave_IP4)));
    // The port edit has no key filter.
    QLineEdit* port = d->edit(Comm::Modbus_TCP_Slave_Port);
    port->setFocus();
    // Puts the cursor at the end without selecting, so the dot is appended to "502" instead of
    // replacing it.
    port->end(false);
    QTest::keyClick(port, '.');
    QCOMPARE(port->text(), QString("502."));
    d->reject();
  }

  // Typed as a user types an address: each '.' moves on and what follows replaces the
  // next octet instead of being appended to it.
  void typingAWholeAddressReplacesEachOctet() {
    CommunicationDialog* d = open();
    QVERIFY(d);
    QLineEdit* first = d->edit(Comm::Modbus_TCP_Slave_IP1);
    first->setFocus(Qt::TabFocusReason);
    first->selectAll();
    // One keyClicks() call sends all its keys to one widget, so the address is split after each
    // dot and the focus widget is looked up again. Appending instead of replacing would show in
    // octet 4, where the default "5" and the typed "13" would give "513".
    QTest::keyClicks(QApplication::focusWidget(), "10.");
    QTest::keyClicks(QApplication::focusWidget(), "11.");
    QTest::keyClicks(QApplication::focusWidget(), "12.");
    QTest::keyClicks(QApplication::focusWidget(), "13");
    const Comm octets[] = {Comm::Modbus_TCP_Slave_IP1, Comm::Modbus_TCP_Slave_IP2, Comm::Modbus_TCP_Slave_IP3,
                           Comm::Modbus_TCP_Slave_IP4};
    const QStringList expected = {"10", "11", "12", "13"};
    for (int i = 0; i < 4; ++i) QCOMPARE(d->edit(octets[i])->text(), expected[i]);
    d->reject();
  }

  void cableDhcpTogglesTheAddressOctetsAndGatewayBox() {
    CommunicationDialog* d = open();
    QVERIFY(d);
    // Walks the enum values from IP1 to GAT4 as numbers, so every value between them has to be an
    // edit. One octet in the wrong state makes the result false, whichever state is expected.
    auto address_enabled = [d](bool expected) {
      for (int i = int(Comm::Modbus_TCP_Slave_IP1); i <= int(Comm::Modbus_TCP_Slave_GAT4); ++i)
        if (d->edit(Comm(i))->isEnabled() != expected) return false;
      return d->check(Comm::Modbus_TCP_Slave_EN_GAT)->isEnabled() == expected;
    };
    QVERIFY(address_enabled(true));
    // The click goes near the left edge, where the indicator is. A check box reacts only on its
    // indicator and label, and the centre of a wide one can miss both.
    QTest::mouseClick(d->check(Comm::Eth_Conn_DHCP_Cable), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(address_enabled(false));
    QVERIFY(d->edit(Comm::Modbus_TCP_Slave_Port)->isEnabled());
    QVERIFY(d->check(Comm::Modbus_TCP_Slave_Read_Input_Register)->isEnabled());
    QVERIFY(d->edit(Comm::Eth_Conn_Primary_DNS1)->isEnabled());
    QTest::mouseClick(d->check(Comm::Eth_Conn_DHCP_Cable), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(address_enabled(true));
    d->reject();
  }

  void cancelLeavesTheFileUntouched() {
    const std::string original = "<Par_Gen><Modbus_TCP_Slave_Port>1502</Modbus_TCP_Slave_Port></Par_Gen>";
    write_file(original);
    MessageRecorder messages;
    messages.answer = QMessageBox::Yes;  // discard the edit
    CommunicationDialog* d = open();
    QVERIFY(d);
    d->edit(Comm::Modbus_TCP_Slave_Port)->setText("7");
    QTest::mouseClick(d->findChild<QPushButton*>("Btn_Cancel"), Qt::LeftButton);
    QCOMPARE(read_file(), original);
    // The next showing starts from the file again.
    d = open();
    QCOMPARE(d->edit(Comm::Modbus_TCP_Slave_Port)->text(), QString("1502"));
    d->reject();
  }

  // Cancel, Escape and the close box ask before edits are thrown away; unedited, nothing.
  void cancelAsksBeforeDiscardingEdits() {
    MessageRecorder messages;
    CommunicationDialog* d = open();
    QVERIFY(d);
    QTest::mouseClick(d->findChild<QPushButton*>("Btn_Cancel"), Qt::LeftButton);
    QVERIFY(messages.shown.empty());
    QVERIFY(!d->isVisible());

    d = open();
    QVERIFY(d);
    d->edit(Comm::Modbus_TCP_Slave_Port)->setText("7");
    messages.answer = QMessageBox::No;
    QTest::mouseClick(d->findChild<QPushButton*>("Btn_Cancel"), Qt::LeftButton);
    QCOMPARE(messages.last(), QString("Discard the changes?"));
    QVERIFY(d->isVisible());
    // The answer is still No, so Escape asks a second time and must keep both the dialog and the
    // typed "7".
    QTest::keyClick(d, Qt::Key_Escape);
    QCOMPARE(int(messages.shown.size()), 2);
    QVERIFY(d->isVisible());
    QCOMPARE(d->edit(Comm::Modbus_TCP_Slave_Port)->text(), QString("7"));
    messages.answer = QMessageBox::Yes;
    d->close();
    QCOMPARE(int(messages.shown.size()), 3);
    QVERIFY(!d->isVisible());
  }

  // The password can be shown and hidden again; an eighth character is refused with the
  // limit said, not dropped silently.
  void passwordCanBeShownAndItsLimitIsSaid() {
    CommunicationDialog* d = open();
    QVERIFY(d);
    QLineEdit* pass = d->edit(Comm::WebServer_Password);
    auto* show = d->findChild<QAction*>("A_ShowPassword");
    QVERIFY(show);
    QCOMPARE(show->toolTip(), QString("Show the password"));
    // QIcon has no equality operator, so the icons are compared as rendered images.
    const QImage closed = show->icon().pixmap(16, 16).toImage();
    show->trigger();
    QCOMPARE(pass->echoMode(), QLineEdit::Normal);
    QCOMPARE(show->toolTip(), QString("Hide the password"));
    QVERIFY(show->icon().pixmap(16, 16).toImage() != closed);  // the eye says which state it is in
    show->trigger();
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QCOMPARE(show->icon().pixmap(16, 16).toImage(), closed);
    pass->setFocus();
    pass->clear();
    // Eight characters are typed against a limit of seven: the final "8" is refused, leaving
    // "secret7", and the tooltip must appear at once.
    QTest::keyClicks(pass, "secret78");
    QCOMPARE(pass->text(), QString("secret7"));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("Password takes at most 7 characters"));  // the caption beside the box
    d->reject();
  }

  void malformedFileIsReportedAndKept() {
    const std::string broken = "<Par_Gen><Modbus_TCP_Slave_Port>1502</Par_Gen>";
    write_file(broken);
    MessageRecorder messages;
    // No modal handler is registered because the dialog must not open at all: the port element is
    // never closed, so loading fails and only the message appears.
    QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Prm_Gen"), Qt::LeftButton);
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.last().contains(QString::fromStdString(file().string())));
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(read_file(), broken);
  }

  // A language chosen later reaches the section titles too.
  void sectionTitlesFollowTheLanguage() {
    const fs::path lng = program() / "LANGUAGE" / "Deutsch.lng";
    std::ofstream(lng) << "STR1085 = Ethernet-Verbindung\nSTR1086 = Geraetename\nSTR402 = Speichern\n";
    std::string language = "Deutsch";
    window_->state().texts.select_language(program() / "LANGUAGE", language);
    window_->language_changed();
    auto* section = dialog()->findChild<CollapsibleSection*>("CP_Ethernet_Connection");
    // The language file supplies only "Ethernet-Verbindung". The "1. " in front must be put back
    // when the title is translated.
    QCOMPARE(section->header()->text(), QString("1. Ethernet-Verbindung"));
    QCOMPARE(dialog()->findChild<QLabel*>("L_EthConn_Device_Name")->text(), QString("Geraetename"));
    QCOMPARE(dialog()->findChild<QPushButton*>("Btn_OK")->text(), QString("Speichern"));
  }

  void wheelScrollsTheGroup() {
    CommunicationDialog* d = open();
    QVERIFY(d);
    // Small enough that the content overflows. The events are processed next so that the layout
    // has updated the scroll range before it is read.
    d->resize(460, 300);
    QApplication::processEvents();
    QScrollBar* bar = d->findChild<QScrollArea*>("CPG")->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QComboBox* combo = d->variant_box();
    // An angle of -120 is one notch down. From index 0 a combo box that took the wheel would step
    // to index 1, so the index check below can catch it; a notch up would change nothing and prove
    // nothing.
    QWheelEvent down(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &down);
    QVERIFY(bar->value() > 0);
    QCOMPARE(combo->currentIndex(), 0);  // the wheel scrolled, it did not change the variant
    QCOMPARE(d->width(), 460);
    d->reject();
  }
};

// Supplies main() with a QApplication. The moc include after it is needed because a class with
// Q_OBJECT is defined in a source file instead of a header.
QTEST_MAIN(ParGenDialogTest)
#include "par_gen_dialog_test.moc"
