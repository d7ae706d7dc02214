/*
 * Exercises the Options dialog, and with it the language switch, the version check and the About
 * box, on a MainWindow built over a temporary program folder. Language files are generated or
 * copied from the distribution folder, and the window is rebuilt whenever a test needs a program
 * start. Version checks go through a hook to a small HTTP server on the loopback interface, which
 * runs in the same event loop as the dialogs, so tests wait with qWaitFor to let both sides
 * proceed. Texts, timers and stored settings are then compared, and layouts are checked for
 * clipped widgets in the shipped translations.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "core/app/configurations.h"
#include "core/app/settings.h"
#include "core/base/text_ids.h"
#include "gui/app/about_dialog.h"
#include "gui/app/main_window.h"
#include "gui/app/new_project_dialog.h"
#include "gui/app/open_conf_dialog.h"
#include "gui/app/options_dialog.h"
#include "gui/app/version_request.h"
#include "gui/channels/set_access_dialog.h"
#include "gui/comm/par_gen_dialog.h"
#include "gui/common/widgets.h"
#include "gui/iodd/catalog_dialog.h"
#include "gui/update/boot_dialog.h"
#include "tests/gui/gui_test_util.h"

namespace fs = std::filesystem;

namespace {

// A version service on loopback: answers every request with the status and body given,
// or holds the connection open without a word.
class VersionServer : public QObject {
 public:
  QByteArray status = "200 OK";
  QByteArray body;
  // When set, the request is still collected in last_request, but it is neither counted nor
  // answered.
  bool silent = false;
  // Counts answered requests, so a test can tell one check from a repeated one.
  int requests = 0;
  // Grows over the server's whole life and is not cleared between requests, so a test that
  // examines it uses a new server for each check.
  QByteArray last_request;

  VersionServer() {
    // Port 0 lets the system pick a free port, which url() then reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal may stand for several waiting connections, so the queue is
      // drained.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          last_request += s->readAll();
          // A request can arrive in pieces, each with its own readyRead. The answer waits for the
          // blank line that ends the header; a GET has no body after it.
          if (!last_request.contains("\r\n\r\n") || silent) return;
          ++requests;
          s->write("HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // Closes only after the pending bytes have been written, so the answer is not cut short.
          s->disconnectFromHost();
        });
      }
    });
  }
  // Path and query are the ones that versionCheckAgainstALocalService expects to find in the
  // request line.
  QUrl url() const {
    return QUrl(QString("http://127.0.0.1:%1/home/download/GetversionSW.asp?nomesw=CF52816").arg(server_.serverPort()));
  }

 private:
  QTcpServer server_;
};

}  // namespace

class OptionsDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  // Owns the dialogs reached through it. Any dialog pointer taken earlier is dead once start() has
  // replaced the window.
  std::unique_ptr<MainWindow> window_;

  fs::path program() const { return fs::path(dir_->path().toStdString()); }
  fs::path languages() const { return program() / "LANGUAGE"; }
  OptionsDialog* options() { return window_->optionsDialog(); }
  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // Stands for a program start: the new window reads the settings and language files as they are
  // now. It is built before the old one is destroyed, so a test that relies on what closing saves
  // calls close() first.
  void start() { window_ = std::make_unique<MainWindow>(program()); }
  // Shown without a nested event loop, as the Options button shows it.
  OptionsDialog* open() {
    // prepare comes before every show, so an open picks up changes in the language folder, such as
    // the flag file removed in flagsFallBackToTheDefaultThenToTheNameAlone.
    options()->prepare();
    options()->show();
    return QTest::qWaitForWindowExposed(options()) ? options() : nullptr;
  }
  // Texts of the label slots in use on the current page, in slot order. isVisibleTo leaves out the
  // slots that the dialog has hidden.
  QStringList visible_languages() {
    QStringList names;
    for (ClickableLabel* l : options()->language_labels)
      if (l->isVisibleTo(options())) names << l->text();
    return names;
  }
  void copy_shipped_languages() {
    fs::create_directories(languages());
    // Takes the flag pictures along with the language files, as both lie in the same folder.
    for (const auto& e : fs::directory_iterator(fs::path(CF_DIST_DIR) / "LANGUAGE"))
      fs::copy_file(e.path(), languages() / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  // Checks once through the Options dialog; the link or text it then shows.
  QString check_now(VersionServer& server) {
    gui_hooks().version_url = server.url();
    OptionsDialog* d = open();
    d->tabs->setCurrentIndex(1);
    // The order follows the way the boxes enable each other: the second box needs the first, and
    // the button needs both. A click on a disabled button would do nothing.
    d->online_box->setChecked(true);
    d->update_check_box->setChecked(true);
    QTest::mouseClick(d->check_update_button, Qt::LeftButton);
    // The wait keeps the event loop running, which the server in this same thread needs in order
    // to answer. The text in brackets cannot equal an expected result, so a timeout fails the
    // caller's comparison visibly.
    if (!QTest::qWaitFor([&] { return d->check_update_link->isVisible(); }, 5000)) return "(no answer)";
    return d->check_update_link->text();
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }
  void cleanup() {
    // The order matters: pending dialog actions and hooks refer to locals of the test that has
    // just ended, so they go first. The window goes before the folder it works in.
    cancel_modal_waits();
    reset_gui_hooks();
    window_.reset();
    dir_.reset();
  }

  void languagesArePagedSixAtATime() {
    struct Case {
      int files;
      QString first_page_label;
      QString last_page_label;
      int last_page_slots;
    };
    // With six slots to a page, 13 files make pages of 6, 6 and 1. Six files fill exactly one page
    // and must not open an empty second one. No files give "Page 1 / 0".
    const Case cases[] = {
        {13, "Page 1 / 3", "Page 3 / 3", 1}, {6, "Page 1 / 1", "Page 1 / 1", 6}, {0, "Page 1 / 0", "", 0}};
    for (const Case& k : cases) {
      // Each case starts from an empty folder, so files from the case before do not count.
      fs::remove_all(languages());
      fs::create_directories(languages());
      // Empty files are enough, since the names come from the file names: LangA for 0 up to LangM
      // for 12.
      for (int i = 0; i < k.files; ++i) write(languages() / ("Lang" + std::string(1, char('A' + i)) + ".lng"), "");
      start();
      OptionsDialog* d = open();
      QVERIFY(d);
      QCOMPARE(d->tabs->currentIndex(), 0);
      QCOMPARE(d->language_page_caption->text(), k.first_page_label);
      QVERIFY(!d->previous_button->isVisibleTo(d));
      QCOMPARE(d->next_button->isVisibleTo(d), k.files > 6);  // none on page 1 of 0
      if (k.files == 0) {
        QVERIFY(visible_languages().isEmpty());
        continue;
      }
      QCOMPARE(visible_languages().first(), QString("LangA"));
      while (d->next_button->isVisibleTo(d)) QTest::mouseClick(d->next_button, Qt::LeftButton);
      QCOMPARE(d->language_page_caption->text(), k.last_page_label);
      QCOMPARE(int(visible_languages().size()), k.last_page_slots);
      QCOMPARE(d->previous_button->isVisibleTo(d), k.files > 6);
      if (k.files == 13) {
        // The third page starts at index 12, which is LangM. One page back starts at index 6,
        // which is LangG.
        QCOMPARE(visible_languages(), QStringList{"LangM"});
        QTest::mouseClick(d->previous_button, Qt::LeftButton);
        QCOMPARE(d->language_page_caption->text(), QString("Page 2 / 3"));
        QCOMPARE(visible_languages().first(), QString("LangG"));
        screenshot(d, "options_page_2_of_3");
      }
      d->reject();
    }
  }

  void flagsFallBackToTheDefaultThenToTheNameAlone() {
    copy_shipped_languages();
    // A language file without a flag picture of its own, so its slot has to show DefaultFlag.bmp.
    write(languages() / "Klingon.lng", "STR0 = x\n");
    start();
    OptionsDialog* d = open();
    // The order fixes the slots used below: 0 is Deutsch and 3 is Klingon.
    QCOMPARE(visible_languages(), (QStringList{"Deutsch", "English", "Italiano", "Klingon"}));
    for (int k = 0; k < 4; ++k) QVERIFY(d->I_L[static_cast<std::size_t>(k)]->isVisibleTo(d));
    const QImage german = d->I_L[0]->pixmap().toImage();
    QCOMPARE(german.size(), QSize(48, 48));
    // In a picture 48 pixels high the lowest third covers rows 32 to 47, so row 40 lies well
    // inside it.
    QCOMPARE(german.pixelColor(24, 40), QColor(255, 206, 0));  // the gold band
    const QImage klingon = d->I_L[3]->pixmap().toImage();
    // Compared with the same pixel of the file itself, so the check does not depend on what the
    // default flag looks like.
    QCOMPARE(klingon.pixelColor(24, 24),
             QImage(QString::fromStdString((languages() / "DefaultFlag.bmp").string())).pixelColor(24, 24));
    screenshot(d, "options_language");
    QCOMPARE(clipped_widgets(*d), QStringList());
    d->reject();

    fs::remove(languages() / "DefaultFlag.bmp");
    d = open();
    // With the default gone as well, the slot loses its picture but keeps its name, so the
    // language can still be chosen.
    QVERIFY(!d->I_L[3]->isVisibleTo(d));
    QVERIFY(d->language_labels[3]->isVisibleTo(d));
  }

  void choosingALanguageChangesEveryDialogAtOnceButStoresItOnlyOnOk() {
    copy_shipped_languages();
    start();
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Replies with whatever the local answer holds at that moment, so the test can turn from No to
    // Yes without a new hook. It also keeps each question, to check the language it was asked in.
    gui_hooks().message = [&](QWidget*, const QString& text, cf::Severity, QMessageBox::StandardButtons) {
      questions << text;
      return answer;
    };
    OptionsDialog* d = open();
    QTest::mouseClick(d->language_labels[0], Qt::LeftButton);  // Deutsch, answered No
    // Comparing the whole list also shows that the click asked just once.
    QCOMPARE(questions, QStringList{"Do you want to change the Language from English to Deutsch?"});
    QCOMPARE(window_->findChild<QPushButton*>("Btn_New")->text(), QString("New Configuration"));
    QCOMPARE(d->Language_In_Use(), QString("English"));

    answer = QMessageBox::Yes;
    // The flag and the name are both clickable. This click takes the flag, the one before took the
    // label.
    QTest::mouseClick(d->I_L[2], Qt::LeftButton);  // Italiano, by its flag
    QCOMPARE(window_->findChild<QPushButton*>("Btn_New")->text(), QString("Nuova configurazione"));
    QCOMPARE(d->tabs->tabText(0), QString("Lingua"));
    QCOMPARE(d->language_caption->text(), QString("Lingua selezionata : Italiano"));
    // The dialogs were not opened in this test, so their titles show that the switch reaches
    // hidden dialogs too.
    QCOMPARE(window_->bootDialog()->windowTitle(), QString("Aggiorna dispositivo via Ethernet (UDP)"));
    QCOMPARE(window_->parGenDialog()->windowTitle(), QString("Imposta comunicazione"));
    // The texts are Italian now, but the stored setting still says English until OK.
    QCOMPARE(window_->state().settings.language, std::string("English"));

    QTest::mouseClick(d->language_labels[0], Qt::LeftButton);  // and on to German, asked in Italian
    QCOMPARE(questions.last(), QString("Cambiare la lingua da Italiano a Deutsch?"));
    QCOMPARE(window_->findChild<QPushButton*>("Btn_New")->text(), QString("Neue Konfiguration"));
    // Goes through all three tabs, because only the current page is visible and clipped_widgets
    // looks at visible widgets.
    for (int page = 0; page < 3; ++page) {
      d->tabs->setCurrentIndex(page);
      QApplication::processEvents();  // the layouts follow the new texts
      screenshot(d, ("options_german_" + std::to_string(page)).c_str());
      QVERIFY2(clipped_widgets(*d).isEmpty(), qPrintable(clipped_widgets(*d).join(", ")));
    }
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    screenshot(window_.get(), "main_window_german");
    QVERIFY2(clipped_widgets(*window_).isEmpty(), qPrintable(clipped_widgets(*window_).join(", ")));

    // Cancel: the texts stay for now, the stored language does not change.
    QTest::mouseClick(d->cancel_button, Qt::LeftButton);
    QCOMPARE(window_->state().settings.language, std::string("English"));
    // Closing saves the settings and start() reads them again, so English here means that the
    // cancelled choice did not reach the file.
    window_->close();
    start();
    QCOMPARE(window_->findChild<QPushButton*>("Btn_New")->text(), QString("New Configuration"));

    // OK stores it; the next start is in that language.
    d = open();
    // The answer is still Yes from above, so the question is accepted. The message hook has stayed
    // in place across the new window.
    QTest::mouseClick(d->language_labels[2], Qt::LeftButton);
    QTest::mouseClick(d->ok_button, Qt::LeftButton);
    QCOMPARE(window_->state().settings.language, std::string("Italiano"));
    window_->close();
    start();
    QCOMPARE(window_->findChild<QPushButton*>("Btn_New")->text(), QString("Nuova configurazione"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    screenshot(window_.get(), "main_window_italian");
    QVERIFY2(clipped_widgets(*window_).isEmpty(), qPrintable(clipped_widgets(*window_).join(", ")));
    // A new dialog pointer is needed, because the earlier one went away with the window that
    // start() replaced.
    d = open();
    for (int page = 0; page < 3; ++page) {
      d->tabs->setCurrentIndex(page);
      QApplication::processEvents();
      QVERIFY2(clipped_widgets(*d).isEmpty(), qPrintable(clipped_widgets(*d).join(", ")));
      screenshot(d, ("options_italian_" + std::to_string(page)).c_str());
    }
  }

  // Question boxes speak the language in use, their buttons included.
  void questionButtonsFollowTheLanguage() {
    copy_shipped_languages();
    // Captions in the order in which they are collected below: Yes, No, Cancel.
    const std::pair<const char*, QStringList> cases[] = {{"Deutsch", {"Ja", "Nein", "Abbrechen"}},
                                                         {"Italiano", {"Sì", "No", "Annulla"}}};
    for (const auto& [language, captions] : cases) {
      write(program() / "Diredurave.xml",
            std::string("<Conf_Settings><lastlang><language>") + language + "</language></lastlang></Conf_Settings>");
      start();
      QStringList shown;
      // Set up before show_message, which blocks until the box is answered. The message hook is
      // left alone in this test, so a real box appears with its translated buttons.
      when_modal([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        // Any other dialog is dismissed, so the test fails on its comparison and does not hang.
        if (!box) return d->reject();
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) shown << box->button(b)->text();
        screenshot(box, (std::string("question_") + language).c_str());
        // Comes last because it closes the box. It also sets the result that show_message returns.
        box->button(QMessageBox::No)->click();
      });
      const cf::Message question{cf::ui::kDiscardChanges, {}, cf::Severity::Question};
      const auto answer = show_message(window_.get(), window_->state(), question,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      QCOMPARE(answer, QMessageBox::No);
      QCOMPARE(shown, captions);
    }
  }

  void everyDialogFitsTheShippedTranslations() {
    copy_shipped_languages();
    // The folder may not exist before the first window is started, and the copies below need it.
    fs::create_directories(program() / "IODD_Catalog");  // the demo devices, so the catalog lists names
    for (const auto& e : fs::directory_iterator(fs::path(CF_DIST_DIR) / "IODD_Catalog"))
      fs::copy_file(e.path(), program() / "IODD_Catalog" / e.path().filename());
    for (const char* language : {"Deutsch", "Italiano"}) {
      write(program() / "Diredurave.xml",
            std::string("<Conf_Settings><lastlang><language>") + language + "</language></lastlang></Conf_Settings>");
      start();
      // The program folder is shared by both languages, so the configuration is created in the
      // first round and reused in the second.
      if (!fs::exists(program() / "PROJECTS" / "Plant"))
        QVERIFY(!cf::create_configuration(window_->state().paths, "Plant"));
      cf::activate_configuration(window_->state().paths, window_->state().project, "Plant");
      // The project was activated behind the window's back, so its labels have to be refreshed by
      // hand.
      window_->show_texts();
      window_->bootDialog()->prepare();
      options()->prepare();
      // The two load calls report in opposite ways: here a false value means success, on the next
      // line a true one does.
      QVERIFY(!window_->parGenDialog()->load());
      QVERIFY(window_->setAccessDialog()->load());
      window_->catalogDialog()->read_catalog();
      // The second part of each pair names the screenshot and appears in the failure text,
      // together with the language.
      const std::pair<QWidget*, const char*> dialogs[] = {
          {window_.get(), "main_window"},        {window_->newProjectDialog(), "new"},
          {window_->openConfDialog(), "open"},   {window_->parGenDialog(), "par_gen"},
          {window_->catalogDialog(), "catalog"}, {window_->setAccessDialog(), "editor"},
          {window_->bootDialog(), "update"},     {options(), "options"},
          {window_->aboutDialog(), "about"},
      };
      for (const auto& [dialog, name] : dialogs) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The catalog fills its list over time, so it is measured only after listing has ended and
        // the device names are in place.
        if (dialog == window_->catalogDialog()) QTRY_VERIFY(!window_->catalogDialog()->listing());
        QApplication::processEvents();
        screenshot(dialog, (std::string(language) + "_" + name).c_str());
        const QStringList clipped = clipped_widgets(*dialog);
        QVERIFY2(clipped.isEmpty(), qPrintable(QString(language) + " " + name + ": " + clipped.join(", ")));
        // Set Communication keeps its width: nothing scrolls sideways.
        if (auto* area = dialog->findChild<QScrollArea*>("CPG"))
          QVERIFY2(area->horizontalScrollBar()->maximum() == 0, qPrintable(QString(language) + " " + name));
        // Each dialog is hidden after its turn, while the main window stays up for the rest.
        if (dialog != window_.get()) dialog->hide();
      }
    }
  }

  void checkBoxesEnableTheCheckAndOkSetsTheTimer() {
    start();
    OptionsDialog* d = open();
    // Nothing is stored yet, so the dialog starts with the online box off and everything that
    // depends on it disabled.
    QVERIFY(!d->online_box->isChecked());
    QVERIFY(!d->update_check_box->isEnabled());
    QVERIFY(!d->check_update_button->isEnabled());
    d->online_box->setChecked(true);
    QVERIFY(d->update_check_box->isEnabled());
    QVERIFY(!d->check_update_button->isEnabled());
    d->update_check_box->setChecked(true);
    QVERIFY(d->check_update_button->isEnabled());
    d->online_box->setChecked(false);  // the tick stays, disabled
    QVERIFY(d->update_check_box->isChecked());
    QVERIFY(!d->update_check_box->isEnabled());
    QVERIFY(!d->check_update_button->isEnabled());

    // OK through the main window's Options button: stored, saved, the timer follows.
    const auto ok_with = [&](bool internet, bool check) {
      when_modal([&](QDialog*) {
        options()->online_box->setChecked(internet);
        options()->update_check_box->setChecked(check);
        options()->jump_table_box->setChecked(true);
        QTest::mouseClick(options()->ok_button, Qt::LeftButton);
      });
      // The dialog was shown directly by open(). It is the same object that the button is about to
      // open modally, so it must be hidden first.
      d->hide();
      QTest::mouseClick(window_->findChild<QToolButton*>("Btn_Opz"), Qt::LeftButton);
    };
    ok_with(true, true);
    QVERIFY(window_->update_timer().isActive());
    // One minute in milliseconds, the first wait after OK. A finished check sets a longer one, see
    // timerTickShowsTheUpdateLink.
    QCOMPARE(window_->update_timer().interval(), 60000);
    // Read from disk with the window still open, so OK itself saved them.
    const cf::Conf_Settings saved = cf::read_settings(program() / "Diredurave.xml");
    QVERIFY(saved.enable_internet && saved.enable_update && saved.enable_jump_field_tables);
    // Internet off with the check still ticked: the timer needs both and stops, yet the tick stays
    // stored.
    ok_with(false, true);
    QVERIFY(!window_->update_timer().isActive());
    QVERIFY(window_->state().settings.enable_update);
  }

  void versionCheckAgainstALocalService() {
    struct Case {
      QByteArray status;
      QByteArray body;
      bool newer;
    };
    // The program's own version is 1.016, so 1.017 counts as newer, with or without the "VER."
    // prefix, while 1.016 does not. An error status outweighs even 9.999 in the body, and "VER.
    // 2.0" and 5000 digits are expected to give no update.
    const Case cases[] = {
        {"200 OK", "VER. 1.017", true},
        {"200 OK", "ver. 0.000", false},
        {"200 OK", "VER. 1.016", false},
        {"200 OK", "VER. 2.0", false},
        {"200 OK", "1.017", true},
        {"404 Not Found", "VER. 9.999", false},
        {"200 OK", QByteArray(5000, '9'), false},
    };
    start();
    for (const Case& k : cases) {
      // A new server for every case, so the request count and the collected text start from
      // nothing.
      VersionServer server;
      server.status = k.status;
      server.body = k.body;
      const QString shown = check_now(server);
      QCOMPARE(server.requests, 1);
      // The space at the end closes the request target, so nothing extra may follow the query.
      QVERIFY(server.last_request.startsWith("GET /home/download/GetversionSW.asp?nomesw=CF52816 "));
      if (k.newer) {
        QVERIFY2(shown.contains("New Version Available. Click Here for more Details"), qPrintable(shown));
        QVERIFY(shown.contains("/Home/download/download.asp#GW52816"));
      } else {
        QCOMPARE(shown, QString("No Update Available"));
      }
      options()->reject();
    }
  }

  void versionCheckGivesUpOnASilentOrMissingService() {
    start();
    // Much shorter than the 5000 ms that check_now waits, so giving up shows as "No Update
    // Available" and not as "(no answer)".
    gui_hooks().version_timeout_ms = 300;
    VersionServer silent;
    silent.silent = true;
    QCOMPARE(check_now(silent), QString("No Update Available"));
    options()->reject();

    QUrl url;
    {
      // The scope ends the server and frees its port, while the copied address still points there.
      // check_now needs a living server, so its steps are written out below.
      VersionServer gone;  // nobody listens there any more
      url = gone.url();
    }
    gui_hooks().version_url = url;
    OptionsDialog* d = open();
    d->tabs->setCurrentIndex(1);
    d->online_box->setChecked(true);
    d->update_check_box->setChecked(true);
    QTest::mouseClick(d->check_update_button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return d->check_update_link->isVisible(); }, 5000));
    QCOMPARE(d->check_update_link->text(), QString("No Update Available"));
  }

  void timerTickShowsTheUpdateLink() {
    start();
    QUrl opened;
    gui_hooks().open_url = [&](const QUrl& u) { opened = u; };
    VersionServer server;
    server.body = "VER. 1.020";
    gui_hooks().version_url = server.url();
    // Set directly in the state, so the timer does not start as it would after OK.
    window_->state().settings.enable_internet = window_->state().settings.enable_update = true;
    auto* link = window_->findChild<QLabel*>("LL_Update");
    window_->show();
    // Called by hand, which spares the test the timer's real interval.
    window_->timer_fired();
    QVERIFY(!window_->update_timer().isActive());  // off while it asks
    QVERIFY(QTest::qWaitFor([&] { return link->isVisible(); }, 5000));
    QVERIFY(link->text().contains("New Version Available. Click Here for more Details"));
    // Two hours in milliseconds. The interval changes with the answer, so it is checked after the
    // link has appeared.
    QCOMPARE(window_->update_timer().interval(), 7200000);
    QVERIFY(window_->update_timer().isActive());
    screenshot(window_.get(), "main_window_update_link");
    QCOMPARE(clipped_widgets(*window_), QStringList());
    // The text is rich text with the target in quotes, so the part between the first and second
    // quote mark is the address. Emitting the signal avoids having to hit the link with the mouse.
    emit link->linkActivated(link->text().section('"', 1, 1));
    QCOMPARE(opened.fragment(), QString("GW52816"));

    // The same version as the running program: the next check has to take the link away again.
    server.body = "VER. 1.016";
    window_->timer_fired();
    QVERIFY(QTest::qWaitFor([&] { return !link->isVisible(); }, 5000));
  }

  void aboutBoxShowsTheBuild() {
    start();
    QUrl opened;
    // Catches the address in a local variable. cleanup resets the hook before the next test.
    gui_hooks().open_url = [&](const QUrl& u) { opened = u; };
    AboutDialog* about = window_->aboutDialog();
    QCOMPARE(about->windowTitle(), QString("About..."));
    const std::pair<const char*, const char*> texts[] = {
        {"Label1", "Software Diredurave "},
        {"Label2", "IO-Link / Modbus TCP Slave - Converter"},
        {"Label6", "Software Code : "},
        {"Label9", "CF52816"},
        {"Label3", "Version :"},
        {"Label10", "1.016"},
        {"Label8", "Document Code :"},
        {"Label12", "DC52816"},
        {"Label13", "License :"},
        {"Label14", "MIT"},
    };
    for (const auto& [name, text] : texts) QCOMPARE(about->findChild<QLabel*>(name)->text(), QString(text));
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->size(), QSize(425, 166));
    QCOMPARE(clipped_widgets(*about), QStringList());
    screenshot(about, "about");
    QTest::mouseClick(about->Image2, Qt::LeftButton);
    QCOMPARE(opened.path(), QString("/HOME/default.asp"));
    // Emptied so that the second click has to deliver an address of its own.
    opened.clear();
    QTest::mouseClick(about->Label4, Qt::LeftButton);
    QCOMPARE(opened.query(), QString("frompg=CF52816"));
    // The Information button opens it.
    when_modal([](QDialog* d) { d->accept(); });
    // It was shown directly above, so it is hidden before the button opens it as a modal dialog,
    // which the queued action accepts.
    about->hide();
    QTest::mouseClick(window_->findChild<QToolButton*>("Btn_Info"), Qt::LeftButton);
  }
};

// The About and Options tests need real widgets, so this main creates a QApplication before
// running the slots.
QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
