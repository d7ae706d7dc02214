// The IODD catalog and the channel editor, driven through their real widgets on a
// temporary program folder with the demo catalog.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "core/actions/channel_edit.h"
#include "core/actions/register_map_export.h"
#include "core/app/configurations.h"
#include "gui/app/main_window.h"
#include "gui/channels/data_map_view.h"
#include "gui/channels/set_access_dialog.h"
#include "gui/iodd/catalog_dialog.h"
#include "tests/gui/gui_test_util.h"
#include "tests/support/cli_run.h"
#include "tests/support/edit_cases.h"
#include "tests/support/program_folder.h"
#include "tests/support/zip_maker.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPs200 = "Demo-Devices-PS200-20261212-IODD1.1.xml";
constexpr const char* kAh4 = "Demo-Devices-AH4-20261212-IODD1.1.xml";

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

class SetAccessDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;

  fs::path program() const { return fs::path(dir_->path().toStdString()); }
  fs::path conf() const { return program() / "PROJECTS" / "Plant"; }
  fs::path set_access_file() const { return conf() / "IOLink_SetAccess.xml"; }
  ChannelEditorDialog* editor() { return window_->setAccessDialog(); }
  CatalogDialog* catalog() { return window_->catalogDialog(); }
  QTableView* ports() { return editor()->port_list(); }
  QModelIndex cell(int row, int column) { return ports()->model()->index(row, column); }
  void click(QWidget* d, const char* name) { QTest::mouseClick(d->findChild<QPushButton*>(name), Qt::LeftButton); }

  // Opens the editor without a nested event loop.
  ChannelEditorDialog* open() {
    if (!editor()->load()) return nullptr;
    editor()->show();
    return QTest::qWaitForWindowExposed(editor()) ? editor() : nullptr;
  }
  // The editor with the PS200 bound to port 1, that port shown.
  ChannelEditorDialog* open_with_ps200() {
    ChannelEditorDialog* d = open();
    if (!d) return nullptr;
    bind(0, kPs200);
    set_mode(0, "IO-Link");
    d->show_channel(0);
    return d;
  }
  // The next catalog shown picks `file` (or nothing with an empty name) and answers `ok`.
  void pick_in_catalog(const std::string& file, bool ok = true) {
    when_modal([this, file, ok](QDialog* d) {
      auto* c = qobject_cast<CatalogDialog*>(d);
      if (!c) return d->reject();
      if (!QTest::qWaitFor([c] { return !c->listing(); }, 5000)) return d->reject();
      for (int r = 0; r < c->model()->rowCount(); ++r)
        if (c->model()->entry(r)->file == file) c->grid()->selectRow(r);
      if (file.empty()) c->grid()->clearSelection();
      ok ? c->accept() : c->reject();
    });
  }
  void bind(int row, const std::string& file) {
    pick_in_catalog(file);
    ports()->selectRow(row);
    click(editor(), "Btn_Insert_IODD");
  }
  // A press and release first, as a real double click brings: the view reacts to a
  // double click on the cell it saw pressed.
  void double_click(QPoint at) {
    QTest::mouseClick(ports()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(ports()->viewport(), Qt::LeftButton, {}, at);
  }
  void set_mode(int row, const char* mode) {
    QVERIFY(ports()->model()->setData(cell(row, static_cast<int>(PortColumn::Mode)), mode, Qt::EditRole));
  }
  int cli(std::vector<std::string> args) { return cf::test::cli_in(program(), std::move(args)).code; }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    cf::test::copy_shipped(program(), {"IOLink_StaDef", "IODD_Catalog"}, CF_DATA_DIR);
    window_ = std::make_unique<MainWindow>(program());
    QVERIFY(!cf::create_configuration(window_->state().paths, "Plant"));
    cf::activate_configuration(window_->state().paths, window_->state().project, "Plant");
  }
  void cleanup() {
    cancel_modal_waits();
    window_.reset();
    reset_gui_hooks();
    dir_.reset();
  }

  void catalogListsEveryFileAndAddsWithEachAnswer() {
    write(program() / "IODD_Catalog" / "broken.xml", "<IODevice><ProfileBody>");
    catalog()->show();
    QTRY_VERIFY(!catalog()->listing());
    CatalogModel* m = catalog()->model();
    QCOMPARE(m->rowCount(), 3);
    int broken = -1;
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->entry(r)->file == "broken.xml") broken = r;
    QVERIFY(broken >= 0);
    QCOMPARE(m->data(m->index(broken, 0), Qt::DisplayRole).toString(), QString());
    QVERIFY(m->data(m->index(broken, 0), Qt::ToolTipRole).toString().contains("at offset"));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Device Name"));
    screenshot(catalog(), "catalog");
    QCOMPARE(clipped_widgets(*catalog()), QStringList());

    // Add IODD: a new file is copied; an existing one only with Yes.
    const std::string changed = read(program() / "IODD_Catalog" / kPs200) + "<!-- changed -->\n";
    write(program() / "download" / kPs200, changed);
    write(program() / "download" / "new.xml", read(program() / "IODD_Catalog" / kAh4));
    QString chosen;
    gui_hooks().open_file = [&](QWidget*, const QString&, const QString& filter) {
      [&] { QCOMPARE(filter, QString("IODD File (*.xml);;IODD Package (*.zip)")); }();
      return chosen;
    };
    MessageRecorder messages;
    chosen = QString::fromStdString((program() / "download" / "new.xml").string());
    catalog()->filter()->setText("PS200");
    click(catalog(), "Btn_Add_IODD");
    QVERIFY(messages.shown.empty());
    QTRY_VERIFY(!catalog()->listing());
    QCOMPARE(m->rowCount(), 4);
    // The added file is the one selected, shown even though the filter hid it.
    QCOMPARE(catalog()->selected_file(), std::string("new.xml"));
    QCOMPARE(catalog()->filter()->text(), QString());
    chosen = QString::fromStdString((program() / "download" / kPs200).string());
    for (auto answer : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Yes}) {
      messages.answer = answer;
      click(catalog(), "Btn_Add_IODD");
      QCOMPARE(messages.last(), QString("IODD File already exists in Catalog, Do you want to overwrite file?"));
      QCOMPARE(read(program() / "IODD_Catalog" / kPs200) == changed, answer == QMessageBox::Yes);
      QTRY_VERIFY(!catalog()->listing());
      QCOMPARE(m->rowCount(), 4);
    }
    chosen.clear();  // cancelled: nothing copied, the list is read again
    click(catalog(), "Btn_Add_IODD");
    QTRY_VERIFY(!catalog()->listing());
    QCOMPARE(int(messages.shown.size()), 3);
    catalog()->reject();
  }

  // As `catalog add` does: a file that does not decode is refused and nothing is copied,
  // and a picture the catalog has already is asked about like the description.
  void addingADescriptionDecodesItFirstAndAsksForItsPictures() {
    catalog()->show();
    QTRY_VERIFY(!catalog()->listing());
    QString chosen;
    gui_hooks().open_file = [&](QWidget*, const QString&, const QString&) { return chosen; };
    MessageRecorder messages;
    write(program() / "download" / "broken.xml", "<IODevice><ProfileBody>");
    chosen = QString::fromStdString((program() / "download" / "broken.xml").string());
    click(catalog(), "Btn_Add_IODD");
    QTRY_VERIFY(!catalog()->listing());
    QVERIFY(messages.last().contains("cannot be copied into the IODD catalog"));
    QVERIFY(!fs::exists(program() / "IODD_Catalog" / "broken.xml"));

    // The demo AH4 beside its pictures: its description and icon are in the catalog already.
    const fs::path demo = fs::path(CF_DATA_DIR) / "IODD_Catalog";
    for (const auto& e : fs::directory_iterator(demo))
      write(program() / "download" / e.path().filename(), read(e.path()));
    write(program() / "IODD_Catalog" / "Demo-Devices-AH4-icon.png", "old");
    messages.shown.clear();
    messages.answer = QMessageBox::No;
    chosen = QString::fromStdString((program() / "download" / kAh4).string());
    click(catalog(), "Btn_Add_IODD");
    QTRY_VERIFY(!catalog()->listing());
    bool asked_for_icon = false;
    for (const auto& m : messages.shown) asked_for_icon |= m.text.contains("Demo-Devices-AH4-icon.png");
    QVERIFY(asked_for_icon);
    QCOMPARE(read(program() / "IODD_Catalog" / "Demo-Devices-AH4-icon.png"), std::string("old"));  // answered No
    catalog()->reject();
  }

  // OK acts on a selected row only: without one the catalog stays open.
  void catalogOkWithoutASelectedRowKeepsTheDialogOpen() {
    catalog()->show();
    QTRY_VERIFY(!catalog()->listing());
    QTableView* list = catalog()->findChild<QTableView*>("ASG_IODD_Cat");
    QVERIFY(list);
    list->clearSelection();
    click(catalog(), "Btn_OK");
    QVERIFY(catalog()->isVisible());
    QCOMPARE(catalog()->result(), int(QDialog::Rejected));
    list->selectRow(0);
    click(catalog(), "Btn_OK");
    QVERIFY(!catalog()->isVisible());
    QCOMPARE(catalog()->result(), int(QDialog::Accepted));
  }

  // Sorted by a clicked header (a third click gives the listing's order back), filtered
  // by vendor, device or file name, and a file it cannot read greyed with its reason.
  void catalogSortsFiltersAndGreysWhatItCannotRead() {
    write(program() / "IODD_Catalog" / "a-broken.xml", "<IODevice><ProfileBody>");
    catalog()->show();
    QTRY_VERIFY(!catalog()->listing());
    QTableView* grid = catalog()->grid();
    QAbstractItemModel* shown = grid->model();
    const auto files = [&] {
      QStringList out;
      for (int r = 0; r < shown->rowCount(); ++r) out << shown->index(r, 2).data().toString();
      return out;
    };
    QStringList listed;
    for (int r = 0; r < catalog()->model()->rowCount(); ++r)
      listed << QString::fromStdString(catalog()->model()->entry(r)->file);
    QCOMPARE(files(), listed);  // the file system's order until a header is clicked
    // Vendor and device names fit their columns (up to the columns' shares of the grid).
    const int shares[] = {180, 240};
    for (int column : {0, 1})
      for (int r = 0; r < shown->rowCount(); ++r) {
        const QString name = shown->index(r, column).data().toString();
        const int needs = grid->fontMetrics().horizontalAdvance(name) + (column == 0 ? grid->iconSize().width() : 0);
        QVERIFY2(grid->columnWidth(column) >= std::min(needs, shares[column] - 12), qPrintable(name));
      }

    QHeaderView* header = grid->horizontalHeader();
    const auto click_header = [&](int section) {
      const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    QStringList ascending = listed;
    std::sort(ascending.begin(), ascending.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    click_header(2);
    QCOMPARE(files(), ascending);
    click_header(2);
    QStringList descending(ascending.rbegin(), ascending.rend());
    QCOMPARE(files(), descending);
    click_header(2);
    QCOMPARE(files(), listed);
    screenshot(catalog(), "catalog_greyed");

    // The order chosen is kept when the catalog opens again.
    click_header(2);
    click_header(2);
    catalog()->reject();
    catalog()->show();
    QTRY_VERIFY(!catalog()->listing());
    QCOMPARE(files(), descending);
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    {  // and in the next run
      CatalogDialog next(window_->state(), nullptr);
      next.show();
      QTRY_VERIFY(!next.listing());
      QCOMPARE(next.grid()->model()->index(0, 2).data().toString(), descending.front());
      QCOMPARE(next.grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
      next.reject();
    }
    click_header(2);
    QCOMPARE(files(), listed);

    // A file that is no usable description cannot be chosen: never selected, not even
    // when it sorts first.
    click_header(2);
    QCOMPARE(files().front(), QString("a-broken.xml"));
    QVERIFY(catalog()->selected_file() != "a-broken.xml");
    QVERIFY(!(shown->flags(shown->index(0, 2)) & Qt::ItemIsSelectable));
    grid->selectRow(0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(shown->index(0, 2)).center());
    QVERIFY(catalog()->selected_file() != "a-broken.xml");
    click_header(2);
    click_header(2);
    QCOMPARE(files(), listed);

    // The broken file is greyed, its reason as the tooltip; a good row's tooltip is its name.
    const int broken = static_cast<int>(listed.indexOf("a-broken.xml"));
    QVERIFY(broken >= 0);
    QVERIFY(shown->index(broken, 2).data(Qt::ForegroundRole).isValid());
    QVERIFY(shown->index(broken, 1).data(Qt::ToolTipRole).toString().contains("at offset"));
    const int good = broken == 0 ? 1 : 0;
    QVERIFY(!shown->index(good, 2).data(Qt::ForegroundRole).isValid());
    QCOMPARE(shown->index(good, 2).data(Qt::ToolTipRole).toString(), shown->index(good, 2).data().toString());

    // The filter looks at vendor, device and file name, in any case; OK binds what it shows.
    QTest::keyClicks(catalog()->filter(), "ps200");
    QCOMPARE(files(), QStringList{QString(kPs200)});
    QCOMPARE(catalog()->selected_file(), std::string(kPs200));
    catalog()->filter()->setText("demo devices");
    QCOMPARE(shown->rowCount(), 2);  // the vendor name of both demo devices
    screenshot(catalog(), "catalog_filtered");
    // Ids find a device too; Enter in the filter chooses the row it leaves.
    catalog()->filter()->setText("0xfffe 0x19");  // the AH4's vendor and device id (65534, 401)
    QCOMPARE(shown->rowCount(), 1);
    QTest::keyClick(catalog()->filter(), Qt::Key_Return);
    QVERIFY(!catalog()->isVisible());
    QCOMPARE(catalog()->result(), int(QDialog::Accepted));
    QCOMPARE(catalog()->selected_file(), std::string("Demo-Devices-AH4-20261212-IODD1.1.xml"));
    catalog()->open();
    QTRY_VERIFY(!catalog()->listing());
    catalog()->filter()->setText("no such device");
    QCOMPARE(shown->rowCount(), 0);
    QCOMPARE(catalog()->selected_file(), std::string());
    click(catalog(), "Btn_OK");
    QVERIFY(catalog()->isVisible());
    QTest::keyClick(catalog()->filter(), Qt::Key_Return);
    QVERIFY(catalog()->isVisible());
    catalog()->reject();
  }

  void aPackageAddsItsDevicesWithTheirIcons() {
    for (const auto& e : fs::directory_iterator(program() / "IODD_Catalog")) fs::remove(e.path());
    const fs::path demo = fs::path(CF_DATA_DIR) / "IODD_Catalog";
    std::vector<cf::test::ZipEntry> entries;
    for (const auto& e : fs::directory_iterator(demo))
      entries.push_back({"vendor/" + e.path().filename().string(), read(e.path())});
    const fs::path zip = program() / "download" / "Demo-Devices.zip";
    fs::create_directories(zip.parent_path());
    QVERIFY(cf::test::make_zip(zip, entries));
    gui_hooks().open_file = [&](QWidget*, const QString&, const QString&) {
      return QString::fromStdString(zip.string());
    };
    MessageRecorder messages;
    catalog()->show();
    QTRY_VERIFY(!catalog()->listing());
    click(catalog(), "Btn_Add_IODD");
    QTRY_VERIFY(!catalog()->listing());
    QVERIFY(messages.shown.empty());
    CatalogModel* m = catalog()->model();
    QCOMPARE(m->rowCount(), 2);
    for (int r = 0; r < 2; ++r) QVERIFY(!qvariant_cast<QIcon>(m->data(m->index(r, 0), Qt::DecorationRole)).isNull());
    QVERIFY(fs::exists(program() / "IODD_Catalog" / "Demo-Devices-logo.png"));
    screenshot(catalog(), "catalog_package");

    // Again, with the catalog's copies changed: a question per file there that differs
    // (the same bytes are not asked about), Cancel stops.
    for (const char* description : {kAh4, kPs200})
      write(program() / "IODD_Catalog" / description, read(program() / "IODD_Catalog" / description) + "\n");
    write(program() / "IODD_Catalog" / "Demo-Devices-AH4-icon.png", "old");
    write(program() / "IODD_Catalog" / "Demo-Devices-logo.png", "old");
    std::vector<QMessageBox::StandardButton> answers{QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel};
    gui_hooks().message = [&](QWidget*, const QString& text, cf::Severity, QMessageBox::StandardButtons) {
      messages.shown.push_back({text, cf::Severity::Question});
      const auto a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    click(catalog(), "Btn_Add_IODD");
    QTRY_VERIFY(!catalog()->listing());
    QCOMPARE(int(messages.shown.size()), 3);
    QCOMPARE(messages.shown[0].text,
             QString("The file Demo-Devices-AH4-20261212-IODD1.1.xml is already in the catalog. Overwrite it?"));
    QVERIFY(messages.shown[2].text.contains("Demo-Devices-AH4-icon.png"));
    QCOMPARE(read(program() / "IODD_Catalog" / "Demo-Devices-AH4-icon.png"), std::string("old"));  // cancelled
    QCOMPARE(read(program() / "IODD_Catalog" / "Demo-Devices-logo.png"), std::string("old"));      // never reached
    catalog()->reject();
  }

  void theIdentityTabShowsTheDevicePictures() {
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    bind(1, kPs200);
    ports()->selectRow(1);
    d->show_channel(1);
    d->pages()->setCurrentIndex(4);
    auto* symbol = d->findChild<QLabel*>("I_Device_Symbol");
    auto* logo = d->findChild<QLabel*>("I_Vendor_Logo");
    QVERIFY(symbol->isVisibleTo(d) && !symbol->pixmap().isNull());
    QVERIFY(logo->isVisibleTo(d) && !logo->pixmap().isNull());
    QVERIFY(symbol->pixmap().width() <= 160 && symbol->pixmap().height() <= 120);
    screenshot(d, "editor_identity_pictures");
    QCOMPARE(clipped_widgets(*d), QStringList());
    d->show_channel(0);  // no device: no pictures
    QVERIFY(!symbol->isVisibleTo(d));
    // The pictures travel with the configuration once it is saved, not before.
    QVERIFY(!fs::exists(conf() / "IODD" / "Demo-Devices-PS200-pic.png"));
    MessageRecorder messages;
    messages.answer = QMessageBox::Yes;
    click(d, "Btn_OK");
    QVERIFY(!d->isVisible());
    QVERIFY(fs::exists(conf() / "IODD" / kPs200));
    QVERIFY(fs::exists(conf() / "IODD" / "Demo-Devices-PS200-pic.png"));
    QVERIFY(fs::exists(conf() / "IODD" / "Demo-Devices-logo.png"));
  }

  // Four ports (two class B), PS200 on port 1 and AH4 on port 3, both IO-Link.
  ChannelEditorDialog* open_two_bound_of_four() {
    write(conf() / "ParGen.xml", "<Par_Gen><IOLink_SelectDevice>GW52816-A1-2A-2B</IOLink_SelectDevice></Par_Gen>");
    ChannelEditorDialog* d = open();
    if (!d) return nullptr;
    bind(0, kPs200);
    bind(2, kAh4);
    set_mode(0, "IO-Link");
    set_mode(2, "IO-Link");
    return d;
  }
  // A pin's place and inversion in the I/O options of a port (row 0 pin 2, row 1 pin 4).
  void set_pin(ChannelEditorDialog* d, int port, int row, const char* position, const char* bit) {
    ports()->selectRow(port);
    d->show_channel(port);
    QAbstractItemModel* io = d->io_options()->model();
    QVERIFY(io->setData(io->index(row, 2), position, Qt::EditRole));
    QVERIFY(io->setData(io->index(row, 3), bit, Qt::EditRole));
    QVERIFY(io->setData(io->index(row, 4), Qt::Checked, Qt::CheckStateRole));
  }
  // Port 4 a digital input with its pin 4 options set.
  void set_port4_digital_input(ChannelEditorDialog* d) {
    set_mode(3, "DIn");
    set_pin(d, 3, 1, "40", "3");
  }

  void bindShowsTheDeviceAndClassBPortsCannotReadPin2() {
    write(conf() / "ParGen.xml", "<Par_Gen><IOLink_SelectDevice>GW52816-A1-2A-2B</IOLink_SelectDevice></Par_Gen>");
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    QCOMPARE(ports()->model()->rowCount(), 4);
    QCOMPARE(d->pages()->currentIndex(), 0);
    // Read pin 2 cannot be ticked on the class B ports 1 and 2.
    QVERIFY(!(ports()->model()->flags(cell(0, static_cast<int>(PortColumn::ReadPin2))) & Qt::ItemIsEnabled));
    QVERIFY(ports()->model()->flags(cell(2, static_cast<int>(PortColumn::ReadPin2))) & Qt::ItemIsEnabled);

    bind(0, kPs200);
    bind(2, kAh4);
    QCOMPARE(ports()->model()->data(cell(0, static_cast<int>(PortColumn::Device))).toString(),
             QString("PS200 pressure sensor (demo)"));
    QCOMPARE(ports()->model()->data(cell(2, static_cast<int>(PortColumn::File))).toString(), QString(kAh4));
    QCOMPARE(d->findChild<QLabel*>("L_Identity_1")->text(), QString("Demo Devices"));
    QCOMPARE(d->findChild<QLabel*>("L_Transport_0")->text(), QString("COM3"));
    set_mode(0, "IO-Link");
    set_mode(2, "IO-Link");
    QVERIFY(
        ports()->model()->setData(cell(2, static_cast<int>(PortColumn::ReadPin2)), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(
        !ports()->model()->setData(cell(0, static_cast<int>(PortColumn::ReadPin2)), Qt::Checked, Qt::CheckStateRole));
  }

  // A digital input's I/O options take a place for pin 4; every page pictured.
  void digitalInputPinOptionsAndEveryPage() {
    ChannelEditorDialog* d = open_two_bound_of_four();
    QVERIFY(d);
    set_mode(3, "DIn");
    ports()->selectRow(3);
    d->show_channel(3);
    QAbstractItemModel* io = d->io_options()->model();
    QVERIFY(d->io_options()->isRowHidden(0));
    QVERIFY(!d->io_options()->isRowHidden(1));
    QVERIFY(io->setData(io->index(1, 2), "40", Qt::EditRole));
    QVERIFY(io->setData(io->index(1, 3), "3", Qt::EditRole));
    QVERIFY(io->setData(io->index(1, 4), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(d->channels()->channel(3).pin4_position, std::string("40"));
    QVERIFY(d->channels()->channel(3).pin4_inverted);
    screenshot(d, "editor");
    QCOMPARE(clipped_widgets(*d), QStringList());
    d->pages()->setCurrentIndex(2);
    screenshot(d, "editor_io_options");
    ports()->selectRow(0);
    d->show_channel(0);
    d->pages()->setCurrentIndex(4);
    screenshot(d, "editor_identity");
    d->pages()->setCurrentIndex(5);
    screenshot(d, "editor_transport");
    QCOMPARE(clipped_widgets(*d), QStringList());
  }

  // Delete IODD on port 3: No keeps the device, Yes removes it and the port becomes
  // Disable, as unbind on the command line does; OK then saves.
  void deleteAsksAndDisablesThePort() {
    MessageRecorder messages;
    ChannelEditorDialog* d = open_two_bound_of_four();
    QVERIFY(d);
    ports()->selectRow(2);
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
      messages.answer = answer;
      click(d, "Btn_Delete_IODD");
      QCOMPARE(messages.last(),
               QString("Do you really want to remove the IO-Link device AH4 analog hub (demo) from port 3?"));
      QCOMPARE(d->channels()->iodd(2) == nullptr, answer == QMessageBox::Yes);
      QCOMPARE(d->channels()->channel(2).mode,
               answer == QMessageBox::Yes ? cf::PortMode::Disable : cf::PortMode::IoLink);
    }
    QCOMPARE(ports()->model()->data(cell(2, static_cast<int>(PortColumn::Mode))).toString(), QString("Disable"));
    messages.shown.clear();
    messages.answer = QMessageBox::Ok;
    click(d, "Btn_OK");
    QVERIFY2(messages.shown.empty(), qPrintable(messages.last()));
    QVERIFY(!d->isVisible());
    QVERIFY(fs::exists(set_access_file()));
  }

  // Port 3's device removed and the port disabled: OK writes what the command line writes
  // for the same actions.
  void okWritesWhatTheCommandLineWritesForTheSameActions() {
    MessageRecorder messages;
    ChannelEditorDialog* d = open_two_bound_of_four();
    QVERIFY(d);
    QVERIFY(
        ports()->model()->setData(cell(2, static_cast<int>(PortColumn::ReadPin2)), Qt::Checked, Qt::CheckStateRole));
    set_port4_digital_input(d);
    ports()->selectRow(2);
    messages.answer = QMessageBox::Yes;  // Delete IODD asks
    click(d, "Btn_Delete_IODD");
    messages.answer = QMessageBox::Ok;
    QCOMPARE(d->channels()->channel(2).mode, cf::PortMode::Disable);
    QVERIFY(
        ports()->model()->setData(cell(2, static_cast<int>(PortColumn::ReadPin2)), Qt::Unchecked, Qt::CheckStateRole));
    messages.shown.clear();
    click(d, "Btn_OK");
    QVERIFY2(messages.shown.empty(), qPrintable(messages.last()));
    QVERIFY(!d->isVisible());
    const std::string saved = read(set_access_file());

    QVERIFY(!cf::create_configuration(window_->state().paths, "Cli"));
    write(program() / "PROJECTS" / "Cli" / "ParGen.xml", read(conf() / "ParGen.xml"));
    QCOMPARE(cli({"bind", "Cli", "1", kPs200}), 0);
    QCOMPARE(cli({"bind", "Cli", "3", kAh4}), 0);
    QCOMPARE(cli({"unbind", "Cli", "3"}), 0);
    QCOMPARE(cli({"mode", "Cli", "4", "DIn", "pin4-position=40", "pin4-bit=3"}), 0);
    QCOMPARE(cli({"pin", "Cli", "4", "pin4-invert=yes"}), 0);
    const std::string expected = read(program() / "PROJECTS" / "Cli" / "IOLink_SetAccess.xml");
    QVERIFY(saved.find("Pin4Pos=\"40\" Pin4Bit=\"3\" Pin4Inv=\"Y\"") != std::string::npos);
    QCOMPARE(saved, expected);
  }
  // AH4 on port 1, PS200 (two process data variants) on port 2, shown.
  ChannelEditorDialog* open_ah4_and_ps200() {
    ChannelEditorDialog* d = open();
    if (!d) return nullptr;
    bind(0, kAh4);
    bind(1, kPs200);
    set_mode(0, "IO-Link");
    set_mode(1, "IO-Link");
    ports()->selectRow(1);
    d->show_channel(1);
    return d;
  }

  // Two variants: the condition panel shows both, the in grid the selected one's rows.
  // A double click on the device's cells opens the catalog; on the mode or time-out it
  // only edits them.
  void doubleClickBindsOnlyFromTheDeviceColumns() {
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    QTableView* ports = d->port_list();
    int clicks = 0;
    connect(ports, &QTableView::doubleClicked, this, [&] { ++clicks; });
    int opened = 0;
    // The cells that bind first: a double click on the others leaves an editor open.
    for (PortColumn column : {PortColumn::Vendor, PortColumn::Device, PortColumn::File, PortColumn::ReadPin2,
                              PortColumn::TimeOut, PortColumn::Mode}) {
      const bool binds = column == PortColumn::Vendor || column == PortColumn::Device || column == PortColumn::File;
      bool shown = false;
      when_modal([&](QDialog* c) {
        shown = true;
        c->reject();
      });
      const QRect cell = ports->visualRect(ports->model()->index(0, static_cast<int>(column)));
      // As a mouse does it: a press and release, then the second press that is the double click.
      QTest::mouseClick(ports->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::mouseDClick(ports->viewport(), Qt::LeftButton, {}, cell.center());
      QVERIFY2(clicks > 0, "no double click");
      if (!binds) QTest::qWait(50);  // a catalog opened by mistake would be caught meanwhile
      QCOMPARE(shown, binds);
      opened += shown;
      cancel_modal_waits();
    }
    QCOMPARE(opened, 3);
    QVERIFY(d->isVisible());
    d->reject();
  }

  // Cancel asks before edits are thrown away, and only when there are any.
  void cancelAsksBeforeDiscardingEdits() {
    MessageRecorder messages;
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    click(d, "Btn_Cancel");
    QVERIFY(messages.shown.empty());
    QVERIFY(!d->isVisible());

    d = open();
    QVERIFY(d);
    set_mode(3, "DIn");
    messages.answer = QMessageBox::No;
    click(d, "Btn_Cancel");
    QCOMPARE(messages.last(), QString("Discard the changes?"));
    QVERIFY(d->isVisible());
    QCOMPARE(d->channels()->channel(3).mode, cf::PortMode::DigitalIn);
    messages.answer = QMessageBox::Yes;
    QTest::keyClick(d, Qt::Key_Escape);
    QCOMPARE(int(messages.shown.size()), 2);
    QVERIFY(!d->isVisible());
    QVERIFY(!fs::exists(set_access_file()));
  }

  // OK with items sharing bits: one question listing them; No goes back to the editor.
  void okAsksAboutOverlapsAndNoGoesBack() {
    MessageRecorder messages;
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    bind(0, kAh4);
    set_mode(0, "IO-Link");
    cf::Channel& ch = d->channels()->channel(0);
    cf::VariableItem& v = ch.variables[static_cast<std::size_t>(ch.item_index("64", "1"))];
    v.Enable = true;
    v.Value = "0";
    v.read_position = "600";
    v.Position = "600";
    cf::VariableItem& w = ch.variables[static_cast<std::size_t>(ch.item_index("64", "2"))];
    w.Enable = true;
    w.Value = "0";
    w.read_position = "600";  // the same byte as the first
    messages.answer = QMessageBox::No;
    click(d, "Btn_OK");
    QVERIFY2(messages.last().startsWith("Items share bits in the data areas"), qPrintable(messages.last()));
    QVERIFY(messages.last().contains("input 600.0: Channel #01"));
    QVERIFY(d->isVisible());
    QVERIFY(!fs::exists(set_access_file()));
    messages.answer = QMessageBox::Yes;
    click(d, "Btn_OK");
    QVERIFY(!d->isVisible());
    QVERIFY(fs::exists(set_access_file()));
  }

  void processDataGridShowsTheVariantAndEditsPlaces() {
    ChannelEditorDialog* d = open_ah4_and_ps200();
    QVERIFY(d);
    QCOMPARE(d->condition()->count(), 2);
    QVERIFY(d->condition()->isVisibleTo(d));
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    QCOMPARE(in->rowCount(), 4);
    QCOMPARE(in->data(in->index(2, 2)).toString(), QString("Pressure"));
    QVERIFY(!(in->flags(in->index(2, 4)) & Qt::ItemIsEditable));
    QVERIFY(in->setData(in->index(2, 7), "30", Qt::EditRole));
    QCOMPARE(d->channels()->channel(1).pd_position(true, "PI_Standard", "3"), std::string("30"));
    d->pages()->setCurrentIndex(0);
    screenshot(d, "editor_process_data");
  }

  void eventsGridEditsEnableAndTimeOut() {
    ChannelEditorDialog* d = open_ah4_and_ps200();
    QVERIFY(d);
    QAbstractItemModel* ev = d->events()->model();
    QVERIFY(ev->setData(ev->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(ev->setData(ev->index(0, 4), "250", Qt::EditRole));
    QVERIFY(!(ev->flags(ev->index(0, 2)) & Qt::ItemIsEditable));
    QVERIFY(d->channels()->channel(1).events[0].Enable);
    QCOMPARE(d->channels()->channel(1).events[0].timeout, std::string("250"));
    d->pages()->setCurrentIndex(3);
    screenshot(d, "editor_events");
  }

  // A port without a device: one empty, read-only row in each grid.
  void aPortWithoutDeviceShowsOneEmptyRowPerGrid() {
    ChannelEditorDialog* d = open_ah4_and_ps200();
    QVERIFY(d);
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    d->show_channel(2);
    QCOMPARE(in->rowCount(), 1);
    QVERIFY(!(in->flags(in->index(0, 7)) & Qt::ItemIsEditable));
    QCOMPARE(d->events()->model()->rowCount(), 1);
    QCOMPARE(d->variables()->model()->rowCount(), 1);
  }

  // The other variant of port 2 is placed after port 1; a position typed onto port 1's bytes shows in the map, and a
  // click on an item shows its channel, page and row.
  void aVariantChangeShowsInTheDataMap() {
    MessageRecorder messages;
    ChannelEditorDialog* d = open_ah4_and_ps200();
    QVERIFY(d);
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    d->pages()->setCurrentIndex(6);
    QVERIFY(d->data_map()->map().overlaps.empty());
    const std::string first_before = d->channels()->channel(1).pd_position_at(true, 0);
    d->condition()->setCurrentIndex(1);
    emit d->condition()->activated(1);
    QCOMPARE(in->data(in->index(0, 0)).toString(), QString("PI_Extended"));
    QCOMPARE(in->data(in->index(0, 7)).toString(), QString::fromStdString(first_before));
    QVERIFY(d->data_map()->map().overlaps.empty());
    // Only its disabled events moved: nothing the PLC reads, nothing told.
    QVERIFY2(messages.shown.empty(), qPrintable(messages.last()));
    QVERIFY(in->setData(in->index(0, 7), "0", Qt::EditRole));
    const cf::DataMap& map = d->data_map()->map();
    QVERIFY(!map.overlaps.empty());
    QCOMPARE(map.items[map.overlaps[0].first].channel, 0);
    QCOMPARE(map.items[map.overlaps[0].second].channel, 1);
    // The red of shared bits, and the pale of disabled events, are in the legend.
    const auto legend = d->data_map()->legend();
    QVERIFY(std::any_of(legend.begin(), legend.end(), [](const auto& e) {
      return e.first == QColor(0xE0, 0x10, 0x10) && e.second == "Shared bits";
    }));
    QVERIFY(std::any_of(legend.begin(), legend.end(), [](const auto& e) { return e.second == "Disabled item"; }));
    screenshot(d, "editor_data_map");
    // Port 2's first event, where the map draws it.
    const cf::EventItem& event = d->channels()->channel(1).events[0];
    ports()->selectRow(0);
    QTest::mouseClick(d->data_map(), Qt::LeftButton, {},
                      d->data_map()->point_of(cf::DataArea::Input, std::stoi(event.Position), std::stoi(event.Bit)));
    QCOMPARE(d->selected_channel(), 1);
    QCOMPARE(d->pages()->currentIndex(), 3);
    QCOMPARE(d->events()->selectionModel()->selectedRows().value(0).row(), 0);
  }

  // Ctrl+wheel zooms the map (a plain wheel scrolls the page); a bit is still found where
  // it is drawn, and every row is labelled with its first byte.
  void theDataMapZoomsWithCtrlAndTheWheel() {
    ChannelEditorDialog* d = open_ah4_and_ps200();
    QVERIFY(d);
    d->pages()->setCurrentIndex(6);
    DataMapView* map = d->data_map();
    const int narrow = map->bit_width();
    const QSize small = map->size();
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
      const QPoint at = map->point_of(cf::DataArea::Input, 0, 0);
      QWheelEvent e(at, map->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(map, &e);
    };
    wheel(120, Qt::NoModifier);
    QCOMPARE(map->bit_width(), narrow);
    for (int i = 0; i < 3; ++i) wheel(120, Qt::ControlModifier);
    QCOMPARE(map->zoom(), 4);
    QVERIFY(map->bit_width() >= 3 * narrow);
    QApplication::processEvents();
    QVERIFY(map->width() > small.width() && map->height() >= small.height());
    cf::DataArea area;
    std::int64_t byte = 0;
    int bit = 0;
    QVERIFY(map->locate(map->point_of(cf::DataArea::Output, 1000, 6), area, byte, bit));
    QCOMPARE(area, cf::DataArea::Output);
    QCOMPARE(byte, std::int64_t{1000});
    QCOMPARE(bit, 6);
    screenshot(d, "editor_data_map_zoomed");
    // Scrolled to the far corner, the byte labels and the legend stay on screen.
    auto* scroll = qobject_cast<QScrollArea*>(map->parentWidget()->parentWidget());
    QVERIFY(scroll);
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum() /
                                            2);  // the legend's side off screen
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    const QRect shown = map->visibleRegion().boundingRect();
    QVERIFY(shown.left() > 0);
    QCOMPARE(map->labels_left(), shown.left());
    QVERIFY2(shown.contains(map->legend_rect()), qPrintable(QString("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                                .arg(map->legend_rect().x())
                                                                .arg(map->legend_rect().y())
                                                                .arg(map->legend_rect().width())
                                                                .arg(map->legend_rect().height())
                                                                .arg(shown.x())
                                                                .arg(shown.y())
                                                                .arg(shown.width())
                                                                .arg(shown.height())));
    QVERIFY(!map->locate(map->legend_rect().center(), area, byte, bit));  // the legend is not a bit
    screenshot(d, "editor_data_map_zoomed_scrolled");
    scroll->horizontalScrollBar()->setValue(0);
    scroll->verticalScrollBar()->setValue(0);
    QTest::keyClick(map, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(map->zoom(), 3);
    for (int i = 0; i < 20; ++i) wheel(-120, Qt::ControlModifier);
    QCOMPARE(map->zoom(), 1);

    // The labels: the row of byte 32 starts with "32", drawn left of its first bit.
    const QImage drawn = map->grab().toImage();
    const QPoint first = map->point_of(cf::DataArea::Input, 32, 0);
    bool ink = false;
    for (int x = 0; x < first.x() - 6; ++x)
      for (int y = first.y() - 3; y <= first.y() + 3; ++y) ink = ink || qGray(drawn.pixel(x, y)) < 128;
    QVERIFY(ink);
    d->reject();
  }

  // A position typed onto port 1's bytes: "Place automatically", shown for every port,
  // puts port 2 after port 1 again and says which ports it placed and what moved.
  void placeAutomaticallyAfterAHandMadeChange() {
    MessageRecorder messages;
    ChannelEditorDialog* d = open_ah4_and_ps200();
    QVERIFY(d);
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    const QString placed = in->data(in->index(2, 7)).toString();
    QVERIFY(in->setData(in->index(2, 7), "0", Qt::EditRole));
    d->refresh_map();
    QVERIFY(!d->data_map()->map().overlaps.empty());
    auto* place = d->findChild<QPushButton*>("Btn_Place");
    QVERIFY(place && place->isVisibleTo(d));
    QCOMPARE(place->text(), QString("Place automatically"));
    QTest::mouseClick(place, Qt::LeftButton);
    d->refresh_map();
    QVERIFY(d->data_map()->map().overlaps.empty());
    QCOMPARE(in->data(in->index(2, 7)).toString(), placed);
    QCOMPARE(d->findChild<QLabel*>("L_Place_Status")->text(),
             QString("Placed again, each after the ports before it: port 2"));
    QVERIFY2(messages.last().contains("input 0.0 → " + placed + ".0: Channel #02 process data in PI_Standard/3"),
             qPrintable(messages.last()));
    // A port without a device has the button too: the ports after it are placed.
    d->show_channel(2);
    ports()->selectRow(2);
    QVERIFY(place->isVisibleTo(d));
    d->pages()->setCurrentIndex(0);
    screenshot(d, "editor_placed");
    QCOMPARE(clipped_widgets(*d), QStringList());
    d->reject();
  }

  // The register map of what is shown, before OK.
  void exportRegisterMapWritesWhatIsShown() {
    MessageRecorder messages;
    ChannelEditorDialog* d = open_ah4_and_ps200();
    QVERIFY(d);
    d->condition()->setCurrentIndex(1);
    emit d->condition()->activated(1);
    // Port 2's other variant typed onto port 1's bytes.
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    QVERIFY(in->setData(in->index(0, 7), "0", Qt::EditRole));
    QStringList offered;
    QString title_shown;
    QString start_shown;
    for (int choice : {1, 2}) {
      const fs::path out = program() / (choice == 1 ? "map" : "map.html");
      gui_hooks().save_file = [&, choice, out](QWidget*, const QString& title, const QString& start,
                                               const QStringList& filters, QString* chosen) {
        offered = filters;
        title_shown = title;
        start_shown = start;
        *chosen = filters[choice];
        return QString::fromStdString(out.string());
      };
      click(d, "Btn_Export_Map");
    }
    QCOMPARE(offered.size(), 3);
    QCOMPARE(title_shown, QString("Export Register Map"));
    // Offered in the configuration's folder, named after it.
    QCOMPARE(start_shown, QString::fromStdString((conf() / "Plant-register-map.csv").string()));
    const std::string csv = read(program() / "map.csv");  // the extension of its kind added
    // Port 1's second analog input: byte 2, register 1, overlapping port 2's other variant.
    QVERIFY2(csv.find("\r\n1;input;Process data;2;0;16;1;input registers;high;;1: 0-15;;;IntegerT;PI_Analog;2;") !=
                 std::string::npos,
             csv.c_str());
    QVERIFY(csv.find(";Demo-Devices-AH4-20261212-IODD1.1.xml;;yes\r\n") != std::string::npos);
    QVERIFY(read(program() / "map.html").find("Channel 2 - Demo Devices") != std::string::npos);
    // The page is the one the command line writes for the same channels at the same moment.
    gui_hooks().clock = [] { return std::int64_t{1796000000}; };
    gui_hooks().save_file = [&](QWidget*, const QString&, const QString&, const QStringList& filters, QString* chosen) {
      *chosen = filters[2];
      return QString::fromStdString((program() / "clocked.html").string());
    };
    click(d, "Btn_Export_Map");
    cf::RegisterMapRequest same{cf::RegisterMapFormat::Html};
    same.clock = gui_hooks().clock;
    std::string expected;
    QVERIFY(!cf::register_map_text(window_->state().paths, *d->channels(), same, expected));
    QCOMPARE(read(program() / "clocked.html"), expected);
    QVERIFY(expected.find("<dd>2026-") != std::string::npos);
    QVERIFY(!fs::exists(set_access_file()));

    // The offered name taken as it stands, with the page chosen: the page gets its extension.
    gui_hooks().save_file = [](QWidget*, const QString&, const QString& start, const QStringList& filters,
                               QString* chosen) {
      *chosen = filters[2];
      return start;
    };
    click(d, "Btn_Export_Map");
    QVERIFY(read(conf() / "Plant-register-map.html").find("<table>") != std::string::npos);
    QVERIFY(!fs::exists(conf() / "Plant-register-map.csv"));
    d->reject();
  }

  void variablesGridEditsCellsAndAlternatesColours() {
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    bind(0, kPs200);
    d->show_channel(0);
    QAbstractItemModel* m = d->variables()->model();
    const auto& items = d->channels()->channel(0).variables;
    QCOMPARE(m->rowCount(), int(items.size()));
    QCOMPARE(m->columnCount(), 23);
    QCOMPARE(m->headerData(12, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Value"));
    QVERIFY(m->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // The array head row's Enable cannot be ticked; its elements can.
    const int head = d->channels()->channel(0).item_index("65", "");
    QVERIFY(head >= 0);
    QVERIFY(!(m->flags(m->index(head, 0)) & Qt::ItemIsEnabled));
    QVERIFY(!m->setData(m->index(head, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m->setData(m->index(head + 1, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m->setData(m->index(head + 1, 12), "3", Qt::EditRole));
    QVERIFY(m->setData(m->index(head + 1, 19), "600", Qt::EditRole));
    QVERIFY(!m->setData(m->index(head + 1, 4), "renamed", Qt::EditRole));
    QVERIFY(items[static_cast<std::size_t>(head) + 1].Enable);
    QCOMPARE(items[static_cast<std::size_t>(head) + 1].Value, std::string("3"));
    QCOMPARE(items[static_cast<std::size_t>(head) + 1].read_position, std::string("600"));
    // Editable and read-only cells of one variable, and the next variable in the other scheme.
    const QColor editable = m->data(m->index(head, 12), Qt::BackgroundRole).value<QBrush>().color();
    const QColor fixed = m->data(m->index(head, 4), Qt::BackgroundRole).value<QBrush>().color();
    QVERIFY(editable != fixed);
    int next = head + 1;
    while (next < m->rowCount() && !items[static_cast<std::size_t>(next)].SubIndex.empty()) ++next;
    QVERIFY(next < m->rowCount());
    QVERIFY(m->data(m->index(next, 12), Qt::BackgroundRole).value<QBrush>().color() != editable);
    d->pages()->setCurrentIndex(1);
    screenshot(d, "editor_variables");
    QCOMPARE(clipped_widgets(*d), QStringList());
    d->reject();
  }

  // Time takes digits only; Start Bit and Read Start Bit are chosen from 0 to 7. Typed as
  // a user types, into the editor the grid opens on the cell.
  void variableTimeAndBitsHaveValidatingEditors() {
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    bind(0, kPs200);
    d->show_channel(0);
    d->pages()->setCurrentIndex(1);
    QTableView* grid = d->variables();
    QAbstractItemModel* m = grid->model();
    const int row = d->channels()->channel(0).item_index("65", "1");
    QVERIFY(row >= 0);
    const QModelIndex time = m->index(row, static_cast<int>(VarColumn::Time));
    grid->setCurrentIndex(time);
    grid->edit(time);
    auto* line = qobject_cast<QLineEdit*>(grid->indexWidget(time));
    QVERIFY(line);
    QTest::keyClicks(line, "1a5b0");
    QCOMPARE(line->text(), QString("150"));
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_COMPARE(d->channels()->channel(0).variables[static_cast<std::size_t>(row)].Time, std::string("150"));
    for (VarColumn column : {VarColumn::StartBit, VarColumn::ReadBit}) {
      const QModelIndex cell = m->index(row, static_cast<int>(column));
      grid->setCurrentIndex(cell);
      grid->edit(cell);
      auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(cell));
      QVERIFY(combo);
      QCOMPARE(combo->count(), 8);
      QCOMPARE(combo->itemText(7), QString("7"));
      grid->closePersistentEditor(cell);
    }
    d->reject();
  }

  void enterJumpAndAutoSizeFollowTheSettings() {
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    bind(0, kPs200);
    d->show_channel(0);
    d->pages()->setCurrentIndex(0);
    QTableView* in = d->process_data_grid(true);
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    in->setFocus();
    in->setCurrentIndex(in->model()->index(0, 5));  // gradient of the first row

    // Keys go where a user's keys go: to the open editor, or to the grid.
    const auto enter = [in] {
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus && in->isAncestorOf(focus) ? focus : in, Qt::Key_Return);
      QApplication::processEvents();  // the delegate closes its editor through the event queue
    };
    // Off: Enter does not move on.
    window_->state().settings.enable_jump_field_tables = false;
    enter();
    enter();
    QCOMPARE(in->currentIndex(), in->model()->index(0, 5));
    // On: Enter goes to the next editable cell of the row, then to the next row.
    window_->state().settings.enable_jump_field_tables = true;
    enter();
    QCOMPARE(in->currentIndex(), in->model()->index(0, 6));
    enter();
    enter();
    QCOMPARE(in->currentIndex(), in->model()->index(0, 8));
    enter();
    QCOMPARE(in->currentIndex(), in->model()->index(0, 9));  // the unit
    enter();
    QCOMPARE(in->currentIndex(), in->model()->index(1, 5));
    // A value typed into the open editor is stored with Enter, and the next cell opens.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText("0,25");
    enter();
    QCOMPARE(in->model()->index(1, 5).data().toString(), QString("0,25"));
    QCOMPARE(in->currentIndex(), in->model()->index(1, 6));

    // A double click on a header divider fits the column only with the setting on.
    QHeaderView* header = in->horizontalHeader();
    in->setColumnWidth(2, 40);
    const int narrow = in->columnWidth(2);
    window_->state().settings.double_click_auto_size = false;
    emit header->sectionHandleDoubleClicked(2);
    QCOMPARE(in->columnWidth(2), narrow);
    window_->state().settings.double_click_auto_size = true;
    emit header->sectionHandleDoubleClicked(2);
    QVERIFY(in->columnWidth(2) > narrow);
    d->reject();
  }

  void okAfterEditsWritesWhatTheCoreWritesForTheSameEdits() {
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    bind(0, kPs200);
    set_mode(0, "IO-Link");
    d->show_channel(0);
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    QVERIFY(in->setData(in->index(3, 7), "20", Qt::EditRole));
    QAbstractItemModel* ev = d->events()->model();
    QVERIFY(ev->setData(ev->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QAbstractItemModel* vars = d->variables()->model();
    const int row = d->channels()->channel(0).item_index("67", "");
    QVERIFY(row >= 0);
    QVERIFY(vars->setData(vars->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(vars->setData(vars->index(row, 12), "2", Qt::EditRole));
    QVERIFY(vars->setData(vars->index(row, 13), "700", Qt::EditRole));
    MessageRecorder messages;
    click(d, "Btn_OK");
    QVERIFY2(!d->isVisible(), qPrintable(messages.last()));
    const std::string saved = read(set_access_file());

    // The same edits straight on the core model, in another configuration.
    QVERIFY(!cf::create_configuration(window_->state().paths, "Core"));
    cf::ChannelSet set(window_->state().paths, program() / "PROJECTS" / "Core");
    set.open();
    QCOMPARE(set.bind_io_link(0, kPs200), std::nullopt);
    cf::ProcessDataItem* pd = cf::process_data_item(set, 0, true, "PI_Standard", "4");
    QVERIFY(pd);
    pd->position = "20";
    set.channel(0).events[1].Enable = true;
    cf::VariableItem& v = set.channel(0).variables[static_cast<std::size_t>(row)];
    v.Enable = true;
    v.Value = "2";
    v.Position = "700";
    QCOMPARE(set.save_channel_file(), std::nullopt);
    QCOMPARE(saved, read(program() / "PROJECTS" / "Core" / "IOLink_SetAccess.xml"));

    // And with the command line's mapping commands.
    QVERIFY(!cf::create_configuration(window_->state().paths, "Cli"));
    QCOMPARE(cli({"bind", "Cli", "1", kPs200}), 0);
    QCOMPARE(cli({"pd", "Cli", "1", "in", "PI_Standard:4", "position=20"}), 0);
    const std::string code = std::to_string(set.channel(0).events[1].code);
    QCOMPARE(cli({"event", "Cli", "1", code, "enable=yes"}), 0);
    QCOMPARE(cli({"var", "Cli", "1", "67", "enable=yes", "value=2", "position=700"}), 0);
    QCOMPARE(saved, read(program() / "PROJECTS" / "Cli" / "IOLink_SetAccess.xml"));
  }

  // A typed number the gateway cannot hold is refused in the cell, said in a box once the
  // cell's editor has closed, and the item keeps what it had.
  void aValueOutsideItsRangeIsRefusedInTheCell() {
    ChannelEditorDialog* d = open_with_ps200();
    QVERIFY(d);
    MessageRecorder messages;
    QAbstractItemModel* vars = d->variables()->model();
    const int row = d->channels()->channel(0).item_index("67", "");
    QVERIFY(row >= 0);
    QVERIFY(!vars->setData(vars->index(row, 13), "65536", Qt::EditRole));
    QTRY_COMPARE(messages.shown.size(), std::size_t{1});
    QVERIFY2(messages.last().contains("65536"), qPrintable(messages.last()));
    QCOMPARE(d->channels()->channel(0).variable_position_of("67", ""), std::string());
    QAbstractItemModel* ev = d->events()->model();
    QVERIFY(!ev->setData(ev->index(0, static_cast<int>(EventColumn::StartBit)), "8", Qt::EditRole));
    QTRY_COMPARE(messages.shown.size(), std::size_t{2});
    QVERIFY2(messages.last().contains("0 to 7"), qPrintable(messages.last()));
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    QVERIFY(!in->setData(in->index(0, 5), "1e39", Qt::EditRole));
    QTRY_COMPARE(messages.shown.size(), std::size_t{3});
    QCOMPARE(in->data(in->index(0, 5), Qt::DisplayRole).toString(), QString("1"));
    d->reject();
  }

  // The Unit column takes a code or a symbol as the command line does, shows the symbol,
  // and refuses a symbol of several units with their codes.
  void theUnitColumnTakesACodeOrASymbol() {
    ChannelEditorDialog* d = open_with_ps200();
    QVERIFY(d);
    MessageRecorder messages;
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    const int unit = static_cast<int>(PdColumn::Unit);
    QCOMPARE(in->headerData(unit, Qt::Horizontal).toString(), QString("Unit"));
    QVERIFY(in->setData(in->index(2, unit), "bar", Qt::EditRole));
    QCOMPARE(in->data(in->index(2, unit), Qt::DisplayRole).toString(), QString("bar"));
    QCOMPARE(d->channels()->channel(0).process_data_in->at(2).unitCode, std::string("1137"));
    QVERIFY(in->setData(in->index(2, unit), "1658", Qt::EditRole));
    QCOMPARE(in->data(in->index(2, unit), Qt::DisplayRole).toString(), QString("g"));
    QCOMPARE(in->data(in->index(2, unit), Qt::EditRole).toString(), QString("1658"));  // g is two units
    QVERIFY(!in->setData(in->index(2, unit), "g", Qt::EditRole));
    QTRY_COMPARE(messages.shown.size(), std::size_t{1});
    QVERIFY2(messages.last().contains("1089 g, 1658 g"), qPrintable(messages.last()));
    QCOMPARE(d->channels()->channel(0).process_data_in->at(2).unitCode, std::string("1658"));
    d->reject();
  }

  // The port list in the user's language: channel names and modes shown translated, the
  // stored mode names kept; one click on a mode opens its drop-down; device and file
  // columns as wide as their texts; a long gradient by its significant digits.
  void thePortListSpeaksTheUsersLanguageAndOpensTheModeOnOneClick() {
    write(program() / "LANGUAGE" / "Deutsch.lng",
          "STR1853 = Kanal #%s\nSTR1854 = Deaktiviert\nSTR1855 = IO-Link\nSTR1856 = Digitaleingang\n"
          "STR1857 = Digitalausgang\nSTR1858 = Bedingung\n");
    std::string language = "Deutsch";
    window_->state().texts.select_language(program() / "LANGUAGE", language);
    window_->language_changed();
    ChannelEditorDialog* d = open_with_ps200();
    QVERIFY(d);
    const int mode = static_cast<int>(PortColumn::Mode);
    QCOMPARE(cell(0, static_cast<int>(PortColumn::Channel)).data().toString(), QString("Kanal #01"));
    QCOMPARE(cell(2, mode).data().toString(), QString("Deaktiviert"));
    QCOMPARE(cell(2, mode).data(Qt::EditRole).toString(), QString("Disable"));
    const QList<QLabel*> labels = d->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Bedingung"; }));

    ports()->selectRow(0);
    QTest::mouseClick(ports()->viewport(), Qt::LeftButton, {}, ports()->visualRect(cell(2, mode)).center());
    QComboBox* combo = nullptr;
    QTRY_VERIFY((combo = ports()->viewport()->findChild<QComboBox*>()) && combo->view()->isVisible());
    QCOMPARE(combo->itemText(2), QString("Digitaleingang"));
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_COMPARE(d->channels()->channel(2).mode, cf::PortMode::DigitalIn);  // stored by its name
    QCOMPARE(cell(2, mode).data().toString(), QString("Digitaleingang"));
    screenshot(d, "editor_port_list_german");

    for (const PortColumn c : {PortColumn::Device, PortColumn::File, PortColumn::Mode}) {
      const int k = static_cast<int>(c);
      QVERIFY2(ports()->columnWidth(k) >= ports()->fontMetrics().horizontalAdvance(cell(0, k).data().toString()),
               qPrintable(cell(0, k).data().toString()));
    }
    QVERIFY(ports()->columnWidth(mode) >= ports()->fontMetrics().horizontalAdvance("Digitalausgang"));

    d->show_channel(0);
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    const QModelIndex gradient = in->index(0, static_cast<int>(PdColumn::Gradient));
    QVERIFY(in->setData(gradient, "0.0311059570312500", Qt::EditRole));
    QCOMPARE(in->data(gradient, Qt::DisplayRole).toString(), QString("0.03110596"));
    QCOMPARE(in->data(gradient, Qt::ToolTipRole).toString(), QString("0.0311059570312500"));
    QCOMPARE(in->data(gradient, Qt::EditRole).toString(), QString("0.0311059570312500"));
    QVERIFY(in->setData(gradient, "0,25", Qt::EditRole));
    QCOMPARE(in->data(gradient, Qt::DisplayRole).toString(), QString("0,25"));  // as typed
    d->reject();
  }

  // The README's walk-through on the command line with every mapping command, and the same
  // edits in the editor: the two channel files are the same bytes.
  void commandLineWalkThroughSavesWhatTheEditorSaves() {
    const auto run = [this](std::vector<std::string> args, const std::string& says) {
      const cf::test::CliRun r = cf::test::cli_in(program(), args);
      QVERIFY2(r.code == 0, qPrintable(QString::fromStdString(args[0] + ": " + r.err)));
      QVERIFY2(r.out.find(says) != std::string::npos, qPrintable(QString::fromStdString(r.out)));
    };
    // Paths as the command line prints them: in the system's own separators.
    const fs::path cli_conf = (program() / "PROJECTS" / "Cli").make_preferred();
    run({"new", "Cli"}, "Created configuration Cli in " + cli_conf.string());
    run({"set", "Cli", "Modbus_TCP_Slave_IP=192.168.2.20"},
        "Saved in " + (cli_conf / "ParGen.xml").string() + ": Modbus_TCP_Slave_IP");
    run({"catalog", "list"}, kPs200);
    run({"bind", "Cli", "1", "demo ah4"}, kAh4);              // by vendor and device words
    run({"bind", "Cli", "2", "Demo-Devices-PS200"}, kPs200);  // by the start of the file name
    run({"variant", "Cli", "2", "2"}, "process data condition 2");
    run({"place", "Cli", "2"}, "placed again");
    run({"pd", "Cli", "2", "in", "#4", "position=12", "gradient=0.25", "offset=-10"}, "checked and saved in");
    run({"pd", "Cli", "2", "out", "PO_ControlExt", "position=2"}, "checked and saved in");
    run({"var", "Cli", "2", "67", "enable=yes", "value=2", "position=700", "on-timer=yes", "time=1000"},
        "variable 67 changed");
    run({"var", "Cli", "2", "66:3", "enable=yes", "value=20", "read-position=600", "read-bit=0", "read-time=500"},
        "variable 66:3 changed");
    run({"event", "Cli", "2", "16912", "enable=yes", "timeout=2000", "position=17", "bit=3", "mnemonic=Too hot"},
        "event 16912 changed");
    run({"mode", "Cli", "4", "DIn", "pin4-position=40", "pin4-bit=3"}, "mode DIn");
    run({"pin", "Cli", "4", "pin4-invert=yes"}, "pins changed");
    run({"pin", "Cli", "1", "pin2-read=yes", "pin2-position=41", "pin2-bit=2", "pin2-invert=yes", "timeout=250"},
        "pins changed");
    run({"check", "Cli"}, "no error");
    run({"build", "Cli"}, (cli_conf / "bin" / "bank2.bin").string());
    run({"export", "Cli", "-o", (program() / "cli.csv").make_preferred().string()},
        (program() / "cli.csv").make_preferred().string());
    run({"inspect", "Cli"}, "== " + (cli_conf / "bin" / "bank1.bin").string());
    const std::string bank2 = (cli_conf / "bin" / "bank2.bin").string();
    run({"diff", bank2, bank2}, "identical");

    // The same in the editor, on the same device variant (its ports).
    run({"set", "Plant", "Modbus_TCP_Slave_IP=192.168.2.20"}, "Saved in ");
    MessageRecorder messages;  // the items the variant moved are told
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    bind(0, kAh4);
    set_mode(0, "IO-Link");
    bind(1, kPs200);
    set_mode(1, "IO-Link");
    ports()->selectRow(1);
    d->show_channel(1);
    d->condition()->setCurrentIndex(1);
    emit d->condition()->activated(1);
    click(d, "Btn_Place");
    QAbstractItemModel* in = d->process_data_grid(true)->model();
    for (const auto& [column, value] : {std::pair{7, "12"}, {5, "0.25"}, {6, "-10"}})
      QVERIFY(in->setData(in->index(3, column), value, Qt::EditRole));
    QAbstractItemModel* out = d->process_data_grid(false)->model();
    QVERIFY(out->setData(out->index(0, 7), "2", Qt::EditRole));
    QAbstractItemModel* vars = d->variables()->model();
    const auto var = [&](const char* index, const char* sub, std::vector<std::pair<VarColumn, const char*>> texts,
                         std::vector<VarColumn> checks) {
      const int row = d->channels()->channel(1).item_index(index, sub);
      QVERIFY(row >= 0);
      for (VarColumn c : checks)
        QVERIFY(vars->setData(vars->index(row, static_cast<int>(c)), Qt::Checked, Qt::CheckStateRole));
      for (const auto& [c, text] : texts)
        QVERIFY(vars->setData(vars->index(row, static_cast<int>(c)), text, Qt::EditRole));
    };
    var("67", "", {{VarColumn::Value, "2"}, {VarColumn::Position, "700"}, {VarColumn::Time, "1000"}},
        {VarColumn::Enable, VarColumn::OnTimer});
    var("66", "3",
        {{VarColumn::Value, "20"},
         {VarColumn::ReadPos, "600"},
         {VarColumn::ReadBit, "0"},
         {VarColumn::ReadTime, "500"}},
        {VarColumn::Enable});
    // Enabling started 66:3 at its default, 50; the 20 typed over it stands out.
    const QModelIndex typed =
        vars->index(d->channels()->channel(1).item_index("66", "3"), static_cast<int>(VarColumn::Value));
    QVERIFY(vars->data(typed, Qt::FontRole).value<QFont>().bold());
    QVERIFY(vars->setData(typed, "50", Qt::EditRole));
    QVERIFY(!vars->data(typed, Qt::FontRole).isValid());
    QVERIFY(vars->setData(typed, "20", Qt::EditRole));
    // The process data layout names its values: the drop-down offers them with their names.
    const auto layouts =
        static_cast<VariablesModel*>(vars)->value_choices(d->channels()->channel(1).item_index("64", ""));
    QCOMPARE(layouts.size(), std::size_t{2});
    QCOMPARE(layouts[1].first, QString("1"));
    QCOMPARE(layouts[1].second, QString("1 (Extended process data)"));
    // A read-only variable's value is never written to the device: its cell takes no text.
    const int hours = d->channels()->channel(1).item_index("69", "");
    QVERIFY(!(vars->flags(vars->index(hours, static_cast<int>(VarColumn::Value))) & Qt::ItemIsEditable));
    QVERIFY(vars->flags(vars->index(hours, static_cast<int>(VarColumn::Position))) & Qt::ItemIsEditable);
    // … and is coloured as the cells that take nothing.
    QCOMPARE(vars->data(vars->index(hours, static_cast<int>(VarColumn::Value)), Qt::BackgroundRole),
             vars->data(vars->index(hours, static_cast<int>(VarColumn::Name)), Qt::BackgroundRole));
    QAbstractItemModel* ev = d->events()->model();
    QCOMPARE(d->channels()->channel(1).events[0].code, 16912);
    QVERIFY(ev->setData(ev->index(0, static_cast<int>(EventColumn::Enable)), Qt::Checked, Qt::CheckStateRole));
    for (const auto& [column, value] : {std::pair{EventColumn::TimeOut, "2000"},
                                        {EventColumn::Position, "17"},
                                        {EventColumn::StartBit, "3"},
                                        {EventColumn::Mnemonic, "Too hot"}})
      QVERIFY(ev->setData(ev->index(0, static_cast<int>(column)), value, Qt::EditRole));
    set_port4_digital_input(d);
    QVERIFY(
        ports()->model()->setData(cell(0, static_cast<int>(PortColumn::ReadPin2)), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(ports()->model()->setData(cell(0, static_cast<int>(PortColumn::TimeOut)), "250", Qt::EditRole));
    set_pin(d, 0, 0, "41", "2");
    messages.shown.clear();
    click(d, "Btn_OK");
    QVERIFY2(!d->isVisible(), qPrintable(messages.last()));
    const std::string saved = read(set_access_file());
    for (const char* edit :
         {"Too hot", "\"0.25\"", "\"-10\"", "\"600\"", "\"500\"", "Pin2Pos=\"41\"", "TimeOut=\"250\""})
      QVERIFY2(saved.find(edit) != std::string::npos, edit);
    QCOMPARE(saved, read(cli_conf / "IOLink_SetAccess.xml"));
  }

  // The table of channel edits made in the editor, by its buttons and grids, and on the
  // command line: the same channel file, and the moves told wherever later ports follow.
  void theEditTableGivesTheFilesTheCommandLineGives() {
    using K = cf::test::EditStep::Kind;
    MessageRecorder messages;
    messages.answer = QMessageBox::Ok;
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    const std::map<std::string, int> pd_columns = {{"gradient", 5}, {"offset", 6}, {"position", 7}, {"bit", 8}};
    for (const cf::test::EditStep& s : cf::test::edit_steps()) {
      const int row = s.port - 1;
      messages.shown.clear();
      ports()->selectRow(row);
      d->show_channel(row);
      switch (s.kind) {
        case K::Bind:
          bind(row, s.value);
          break;
        case K::Unbind:
          messages.answer = QMessageBox::Yes;  // Delete IODD asks
          click(d, "Btn_Delete_IODD");
          messages.answer = QMessageBox::Ok;
          break;
        case K::Mode:
          set_mode(row, s.value.c_str());
          d->show_channel(row);
          for (const auto& [field, value] : s.fields) {
            QAbstractItemModel* io = d->io_options()->model();
            const int column = field.ends_with("position") ? 2 : 3;
            QVERIFY(io->setData(io->index(field.starts_with("pin2") ? 0 : 1, column), qs(value), Qt::EditRole));
          }
          break;
        case K::Variant:
          d->condition()->setCurrentIndex(std::stoi(s.value) - 1);
          emit d->condition()->activated(std::stoi(s.value) - 1);
          break;
        case K::Place:
          click(d, "Btn_Place");
          break;
        case K::ProcessData: {
          QAbstractItemModel* grid = d->process_data_grid(s.value == "in")->model();
          for (const auto& [field, value] : s.fields)
            QVERIFY(grid->setData(grid->index(std::stoi(s.item.substr(1)) - 1, pd_columns.at(field)), qs(value),
                                  Qt::EditRole));
          break;
        }
      }
      const bool told = std::any_of(messages.shown.begin(), messages.shown.end(), [](const auto& m) {
        return m.text.startsWith("Items moved so that each port follows the ports before it");
      });
      QVERIFY2(told == s.moves, qPrintable(QString("step on port %1: %2").arg(s.port).arg(messages.last())));
    }
    messages.shown.clear();
    messages.answer = QMessageBox::Ok;
    click(d, "Btn_OK");
    QVERIFY2(!d->isVisible(), qPrintable(messages.last()));
    const std::string saved = read(set_access_file());

    QVERIFY(!cf::create_configuration(window_->state().paths, "Cli"));
    for (const cf::test::EditStep& s : cf::test::edit_steps()) QCOMPARE(cli(cf::test::cli_args(s, "Cli")), 0);
    QCOMPARE(saved, read(program() / "PROJECTS" / "Cli" / "IOLink_SetAccess.xml"));
  }

  // A configuration the earlier editor saved: port 2's device on a disabled port, its
  // items on port 3's bytes. Enabling port 2 in the editor and with `mode` moves port 3
  // the same way, tells the moves, and the check passes.
  void enablingAPortBetweenTwoBoundOnesMovesTheNextInBothFrontEnds() {
    for (const char* name : {"Plant", "Cli"}) {
      if (std::string(name) == "Cli") QVERIFY(!cf::create_configuration(window_->state().paths, name));
      cf::ChannelSet set(window_->state().paths, program() / "PROJECTS" / name);
      set.open();
      QVERIFY(cf::bind_device(set, 0, kAh4));
      QVERIFY(cf::bind_device(set, 2, kPs200));
      QCOMPARE(set.bind(1, kPs200), std::nullopt);  // as the earlier editor did: the mode stays "Disable"
      QCOMPARE(set.save_channel_file(), std::nullopt);
    }
    MessageRecorder messages;
    ChannelEditorDialog* d = open();
    QVERIFY(d);
    QCOMPARE(d->channels()->channel(1).mode, cf::PortMode::Disable);
    ports()->selectRow(1);
    set_mode(1, "IO-Link");
    QVERIFY2(messages.last().contains("Channel #03 process data in"), qPrintable(messages.last()));
    QVERIFY(messages.last().contains(" → "));
    messages.shown.clear();
    click(d, "Btn_OK");
    QVERIFY2(!d->isVisible(), qPrintable(messages.last()));

    const cf::test::CliRun r = cf::test::cli_in(program(), {"mode", "Cli", "2", "IO-Link"});
    QVERIFY2(r.code == 0, r.err.c_str());
    QVERIFY2(r.out.find("Channel #03 process data in") != std::string::npos, r.out.c_str());
    QCOMPARE(cli({"check", "Cli"}), 0);
    QCOMPARE(read(set_access_file()), read(program() / "PROJECTS" / "Cli" / "IOLink_SetAccess.xml"));
  }

  void languageChangeRelabelsTheDialogs() {
    write(program() / "LANGUAGE" / "Deutsch.lng",
          "STR1204 = IODD einfuegen\nSTR1210 = Liste der IO-Link Kanaele\nSTR1297 = Pin-4-Modus\n"
          "STR1308 = Hersteller\n");
    std::string language = "Deutsch";
    window_->state().texts.select_language(program() / "LANGUAGE", language);
    window_->language_changed();
    QCOMPARE(editor()->findChild<QPushButton*>("Btn_Insert_IODD")->text(), QString("IODD einfuegen"));
    QCOMPARE(editor()->findChild<QGroupBox*>("GB_Channels")->title(), QString("Liste der IO-Link Kanaele"));
    QCOMPARE(ports()->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Pin-4-Modus"));
    QCOMPARE(catalog()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Hersteller"));
    QVERIFY(open());
    screenshot(editor(), "editor_german");
    QCOMPARE(clipped_widgets(*editor()), QStringList());
    editor()->reject();
  }
};

QTEST_MAIN(SetAccessDialogTest)
#include "set_access_dialog_test.moc"
