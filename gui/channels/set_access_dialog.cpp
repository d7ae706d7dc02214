/*
 * Builds and runs the dialog that edits a project's channel set: a port list above, and tabs below
 * with the pages of the selected port. run() opens the set through load() and then enters the
 * modal loop; show_channel() hands the set and a port index to the page models. Edits made by the
 * buttons, the condition selector and the mode column return a ChannelEdit, and after_edit() turns
 * it into messages, refreshed rows and a reloaded port. Handlers take their port from the
 * selection in the port grid, so that selection is shared state. The data map is rebuilt lazily
 * behind map_stale_, and accept_clicked() saves the set, while opened_contents_ tells whether
 * there is something to discard.
 */
#include "gui/channels/set_access_dialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cassert>

#include "core/actions/channel_edit.h"
#include "core/actions/register_map_export.h"
#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/channels/channel_check.h"
#include "gui/channels/editor_grids.h"
#include "gui/common/hooks.h"
#include "gui/common/table_view.h"
#include "gui/common/widgets.h"
#include "gui/iodd/catalog_dialog.h"

namespace {

// The process data sides as tabs: in first.
int side_tab(bool in) { return in ? 0 : 1; }

// A read-only value that the user can still mark with the mouse and copy.
QLabel* value_label(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

// The order is part of the contract: an entry's position must equal its Page value, because
// show_texts() uses that value as the tab index. DataMap is the seventh entry, so its value must
// be 6. It also has to be built after the process data, variables, IO options and events pages,
// since build_map_page() connects to the models and the condition selector they create.
const ChannelEditorDialog::PageEntry ChannelEditorDialog::kPages[] = {
    {Page::ProcessData, cf::ui::kProcessDataTab, &ChannelEditorDialog::build_process_data_page},
    {Page::Variables, cf::ui::kVariablesTab, &ChannelEditorDialog::build_variables_page},
    {Page::IoOptions, cf::ui::kIoOptionsTab, &ChannelEditorDialog::build_io_options_page},
    {Page::Events, cf::ui::kEventsTab, &ChannelEditorDialog::build_events_page},
    {Page::Identity, cf::ui::kIdentityTab, &ChannelEditorDialog::build_identity_page},
    {Page::Transport, cf::ui::kTransportTab, &ChannelEditorDialog::build_transport_page},
    {Page::DataMap, cf::ui::kDataMapTab, &ChannelEditorDialog::build_map_page},
};

ChannelEditorDialog::ChannelEditorDialog(AppState& state, CatalogDialog* catalog, QWidget* parent)
    : QDialog(parent), state_(state), catalog_(catalog) {
  setObjectName("TFIO_Link_Set_Access");
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  resize(1270, 700);
  QVBoxLayout* layout = make_dialog_frame(this, &title_label, &subtitle_label);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName("Splitter");
  splitter_->setChildrenCollapsible(false);
  // Built before the pages, because build_map_page() connects to ports_.
  build_port_list(splitter_);
  tabs = new QTabWidget(splitter_);
  tabs->setObjectName("PageControl");
  for (const PageEntry& p : kPages) {
    // The tab gets an empty title here; show_texts() fills it in once all the pages exist.
    tabs->addTab((this->*p.build)(), QString());
    // After the first tab the count is 1, which demands Page value 0, and so on: a reordered table
    // stops here in a debug build.
    assert(tabs->count() == static_cast<int>(p.page) + 1);
  }
  // Connected after the loop, because adding the first tab already emits currentChanged, at a time
  // when map_view_ does not exist yet. A switch to whichever tab redraws a stale map, not only a
  // switch to the map itself.
  connect(tabs, &QTabWidget::currentChanged, this, [this] {
    if (map_stale_) refresh_map();
  });
  splitter_->addWidget(port_box_);
  splitter_->addWidget(tabs);
  splitter_->setStretchFactor(0, 2);  // the port list keeps its share when the window grows
  splitter_->setStretchFactor(1, 3);
  splitter_->setSizes({270, 330});  // eight ports fit without scrolling
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 4);
  body->addWidget(splitter_, 1);
  layout->addLayout(body, 1);

  QHBoxLayout* band = add_button_band(this, layout, &ok_button, &cancel_button);
  insert_device_button = new QPushButton(this);
  insert_device_button->setObjectName("Btn_Insert_IODD");
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // this one whenever it has the focus.
  insert_device_button->setAutoDefault(false);
  delete_device_button = new QPushButton(this);
  delete_device_button->setObjectName("Btn_Delete_IODD");
  delete_device_button->setAutoDefault(false);
  export_map_button = new QPushButton(this);
  export_map_button->setObjectName("Btn_Export_Map");
  export_map_button->setAutoDefault(false);
  // Spacers count as layout items too: the gap takes index 0, the two device buttons 1 and 2, the
  // next gap 3 and the export button 4. What add_button_band() put in the band moves behind them,
  // so a new button here shifts the indexes after it.
  band->insertSpacing(0, 12);
  band->insertWidget(1, insert_device_button);
  band->insertWidget(2, delete_device_button);
  band->insertSpacing(3, 12);
  band->insertWidget(4, export_map_button);

  connect(ok_button, &QPushButton::clicked, this, &ChannelEditorDialog::accept_clicked);
  connect(cancel_button, &QPushButton::clicked, this, &ChannelEditorDialog::cancel_by_user);
  connect(insert_device_button, &QPushButton::clicked, this, &ChannelEditorDialog::insert_description);
  connect(delete_device_button, &QPushButton::clicked, this, &ChannelEditorDialog::delete_description_clicked);
  connect(export_map_button, &QPushButton::clicked, this, &ChannelEditorDialog::export_register_map_clicked);
  // Comes last, because it writes to widgets and models of every page.
  show_texts();
}

// Hidden while the channel set still lives: hiding asks the grids for their rows.
ChannelEditorDialog::~ChannelEditorDialog() { hide(); }

void ChannelEditorDialog::build_port_list(QWidget* parent) {
  port_box_ = new QGroupBox(parent);
  port_box_->setObjectName("GB_Channels");
  auto* box = new QVBoxLayout(port_box_);
  ports_ = new PortListModel(state_, this);
  ports_grid = grid(state_, "ACG_IODD", port_box_);
  ports_grid->setModel(ports_);
  // A mode edited in the grid has already been applied when this runs; only its result is handled
  // here. Without a selected row the port is -1, and after_edit() then refreshes the rows but
  // reselects nothing.
  ports_->mode_changed = [this](const cf::ChannelEdit& e) { after_edit(e, selected_channel()); };
  // A double click binds a device, so editing starts on a click of the selected cell.
  ports_grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  apply_columns(state_, ports_grid, kPortColumns, this);
  ports_grid->horizontalHeader()->setStretchLastSection(true);
  box->addWidget(ports_grid);
  connect(ports_grid, &QTableView::clicked, this, [this](const QModelIndex& i) {
    // Pages follow the mouse through this signal; a selection made in code does not emit it, which
    // is why select_channel() calls show_channel() itself.
    show_channel(i.row());
    // The mode's drop-down opens on the first click, not only on a selected cell.
    if (static_cast<PortColumn>(i.column()) != PortColumn::Mode) return;
    ports_grid->edit(i);
    // edit() creates the cell's editor at once as a child of the viewport, so it can be looked up
    // there. The checks cover a cell that opened no combo box or one that is not visible.
    if (auto* combo = ports_grid->viewport()->findChild<QComboBox*>(); combo && combo->isVisible()) combo->showPopup();
  });
  // Only the device's own cells bind: a double click on the mode or time-out edits them.
  connect(ports_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    const auto column = static_cast<PortColumn>(i.column());
    if (column == PortColumn::Vendor || column == PortColumn::Device || column == PortColumn::File) bind_to(i.row());
  });
}

QWidget* ChannelEditorDialog::build_process_data_page() {
  auto* page = new QWidget(tabs);
  page->setObjectName("TS_ProcessData");
  auto* layout = new QVBoxLayout(page);
  // The condition selector shows only for devices with two or more process data variants.
  condition_panel_ = new QWidget(page);
  condition_panel_->setObjectName("P_Condition");
  auto* panel = new QHBoxLayout(condition_panel_);
  panel->setContentsMargins(0, 0, 0, 0);
  condition_caption_ = new QLabel(condition_panel_);
  condition_ = new QComboBox(condition_panel_);
  condition_->setObjectName("CB_Condition");
  condition_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  panel->addWidget(condition_caption_);
  panel->addWidget(condition_);
  panel->addStretch(1);
  condition_panel_->hide();
  // Every port can be placed again, with the ports after it: after a hand-made change,
  // or when a port before it grew.
  auto* place_row = new QHBoxLayout;
  place_button = new QPushButton(page);
  place_button->setObjectName("Btn_Place");
  place_button->setAutoDefault(false);
  place_row->addWidget(place_button);
  place_status = new QLabel(page);
  place_status->setObjectName("L_Place_Status");
  place_row->addWidget(place_status, 1);  // the rest of the line, whatever the language
  connect(place_button, &QPushButton::clicked, this, &ChannelEditorDialog::place_automatically);
  auto* top = new QHBoxLayout;
  top->addWidget(condition_panel_);
  top->addLayout(place_row, 1);
  layout->addLayout(top);
  // activated comes only from the user's choice, not from clear(), addItem() or setCurrentIndex().
  // show_process_data() can therefore refill the list without changing the variant;
  // currentIndexChanged would feed each refill back as an edit.
  connect(condition_, &QComboBox::activated, this, &ChannelEditorDialog::condition_chosen);
  process_data_tabs_ = new QTabWidget(page);
  process_data_tabs_->setObjectName("PC_ProcessData");
  // Side 0 is the inputs and side 1 the outputs, in the models, the grids and the tab indexes
  // alike, in agreement with side_tab().
  for (int side = 0; side < 2; ++side) {
    process_data_models_[side] = new ProcessDataModel(state_, side == 0, this);
    QTableView* g = grid(state_, side == 0 ? "ACG_ProcessDataIn" : "ACG_ProcessDataOut", process_data_tabs_);
    g->setModel(process_data_models_[side]);
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    apply_columns(state_, g, process_data_columns(side == 0), this);
    process_data_grids_[side] = g;
    process_data_tabs_->addTab(g, QString());
  }
  layout->addWidget(process_data_tabs_, 1);
  return page;
}

QWidget* ChannelEditorDialog::build_variables_page() {
  variables_model_ = new VariablesModel(state_, this);
  variables_grid = grid(state_, "ASG_Var", tabs);
  variables_grid->setModel(variables_model_);
  variables_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  apply_columns(state_, variables_grid, kVariableColumns, this);
  // The view does not take ownership of a delegate, so the dialog is its parent. The choices are
  // asked from the model by row through the callback, as they can differ from one variable to the
  // next.
  variables_grid->setItemDelegateForColumn(
      static_cast<int>(VarColumn::Value),
      new NamedValueDelegate([this](const QModelIndex& i) { return variables_model_->value_choices(i.row()); }, this));
  return variables_grid;
}

QWidget* ChannelEditorDialog::build_events_page() {
  events_model_ = new EventsModel(state_, this);
  events_grid = grid(state_, "ACG_Events", tabs);
  events_grid->setModel(events_model_);
  events_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  apply_columns(state_, events_grid, kEventColumns, this);
  return events_grid;
}

QWidget* ChannelEditorDialog::build_io_options_page() {
  auto* page = new QWidget(tabs);
  page->setObjectName("TS_IO_Options");
  auto* layout = new QVBoxLayout(page);
  io_model_ = new IoOptionsModel(state_, this);
  io_options_grid = grid(state_, "ACG_IO_Options", page);
  io_options_grid->setModel(io_model_);
  io_options_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // Nothing can be selected in this grid, so show_map_item() only opens the page for a pin and
  // picks no row.
  io_options_grid->setSelectionMode(QAbstractItemView::NoSelection);
  apply_columns(state_, io_options_grid, kIoOptionColumns, this);
  layout->addWidget(io_options_grid);
  return page;
}

QWidget* ChannelEditorDialog::build_map_page() {
  auto* scroll = new QScrollArea(tabs);
  scroll->setObjectName("TS_DataMap");
  map_view_ = new DataMapView(scroll);
  map_view_->render = [this](const cf::Message& m) { return qs(state_.texts.render(m)); };
  // The scroll area resizes its widget to the viewport. This minimum keeps the map from being
  // squeezed below its preferred size, so that scroll bars appear in a small window instead.
  map_view_->setMinimumSize(map_view_->sizeHint());
  scroll->setWidgetResizable(true);
  scroll->setWidget(map_view_);
  // The labels and the legend are drawn where the view is: a scroll redraws, not shifts.
  for (QScrollBar* bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, map_view_, qOverload<>(&QWidget::update));
  connect(map_view_, &DataMapView::itemClicked, this, &ChannelEditorDialog::show_map_item);
  // Every edit that can move an item redraws the map (at once when it is on screen).
  const auto changed = [this] {
    // The flag is set even when the map is off screen; the next tab change then redraws it, and
    // several edits in between cost one rebuild.
    map_stale_ = true;
    // The map's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area, which is the tab page. Hence two steps up; another widget in between would break the
    // comparison.
    if (tabs->currentWidget() == map_view_->parentWidget()->parentWidget()) refresh_map();
  };
  connect(ports_, &QAbstractItemModel::dataChanged, this, changed);
  connect(io_model_, &QAbstractItemModel::dataChanged, this, changed);
  for (ProcessDataModel* m : process_data_models_) connect(m, &ProcessDataModel::edited, this, changed);
  connect(events_model_, &EventsModel::edited, this, changed);
  connect(variables_model_, &VariablesModel::edited, this, changed);
  // Told once the cell's editor has closed: a box while it commits would commit it again.
  const auto refused = [this](const cf::Message& why) {
    // The message is captured by value, since the reference from the signal may be gone when the
    // timer fires. With the dialog as context object, a pending call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, this, [this, why] { show_message(this, state_, why); });
  };
  for (ProcessDataModel* m : process_data_models_) connect(m, &ProcessDataModel::refused, this, refused);
  connect(events_model_, &EventsModel::refused, this, refused);
  connect(variables_model_, &VariablesModel::refused, this, refused);
  // condition_chosen() was connected to the same signal earlier, and Qt calls slots in the order
  // of connection, so the new variant has been handled before the map is rebuilt.
  connect(condition_, &QComboBox::activated, this, changed);
  return scroll;
}

void ChannelEditorDialog::refresh_map() {
  map_stale_ = false;
  // Without a set the view gets an empty map, so that nothing of an earlier set stays drawn.
  if (!set_) return map_view_->set_map({});
  map_view_->set_map(cf::build_data_map(*set_));
}

// A click on an item of the map: its channel, and its page and row.
void ChannelEditorDialog::show_map_item(const cf::MapItem& item) {
  // The channel comes first: the item's row counts within its own channel, and selecting it
  // earlier would mark a row of the port shown before.
  select_channel(item.channel);
  const int row = static_cast<int>(item.row);
  switch (item.kind) {
    case cf::MapItemKind::ProcessData: {
      const bool in = item.area == cf::DataArea::Input;
      show_page(Page::ProcessData);
      process_data_tabs_->setCurrentIndex(side_tab(in));
      process_data_grid(in)->selectRow(row);
      break;
    }
    case cf::MapItemKind::Event:
      show_page(Page::Events);
      events_grid->selectRow(row);
      break;
    case cf::MapItemKind::Pin2:
    case cf::MapItemKind::Pin4:
      show_page(Page::IoOptions);
      break;
    // Reading and writing a variable are separate items on the map, but both lead to the same
    // grid.
    case cf::MapItemKind::VariableRead:
    case cf::MapItemKind::VariableWrite:
      show_page(Page::Variables);
      variables_grid->selectRow(row);
      break;
  }
}

QWidget* ChannelEditorDialog::build_identity_page() {
  auto* page = new QWidget(tabs);
  page->setObjectName("TS_Identity");
  auto* layout = new QHBoxLayout(page);
  auto* form = new QFormLayout;
  // Captions, values and texts are matched by index alone: show_texts() fills the captions from
  // kIdentityLabels and show_channel() the values from IdentityView::values. A new line has to be
  // added at the same place in each, and kIdentityLabels may not be longer than the caption array.
  for (std::size_t k = 0; k < identity_captions_.size(); ++k) {
    identity_captions_[k] = new QLabel(page);
    identity_values_[k] = value_label(page);
    identity_values_[k]->setObjectName(QString("L_Identity_%1").arg(k));
    form->addRow(identity_captions_[k], identity_values_[k]);
  }
  // The device's pictures, as its vendor drew them.
  auto* pictures = new QHBoxLayout;
  // Both labels start without a picture; show_picture() fills them for each port and hides the
  // ones that stay empty.
  for (QLabel** picture : {&I_Device_Symbol, &I_Vendor_Logo}) {
    *picture = new QLabel(page);
    (*picture)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictures->addWidget(*picture);
  }
  I_Device_Symbol->setObjectName("I_Device_Symbol");
  I_Vendor_Logo->setObjectName("I_Vendor_Logo");
  pictures->addStretch();
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addSpacing(8);
  left->addLayout(pictures);
  left->addStretch();
  layout->addLayout(left, 2);
  auto* variants = new QVBoxLayout;
  variants_title_ = new QLabel(page);
  variants_model_ = new VariantsModel(state_, this);
  variants_ = grid(state_, "ASG_Variants", page);
  variants_->setModel(variants_model_);
  variants_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  variants_->horizontalHeader()->setStretchLastSection(true);
  apply_columns(state_, variants_, kVariantColumns, this);
  variants->addWidget(variants_title_);
  variants->addWidget(variants_, 1);
  layout->addLayout(variants, 3);
  return page;
}

QWidget* ChannelEditorDialog::build_transport_page() {
  auto* page = new QWidget(tabs);
  page->setObjectName("TS_Transport");
  auto* form = new QFormLayout(page);
  // transport_view() gives four strings and show_channel() reads one for each value label, so
  // there may be no more than four labels, in the order of kTransportLabels.
  for (std::size_t k = 0; k < transport_captions_.size(); ++k) {
    transport_captions_[k] = new QLabel(page);
    transport_values_[k] = value_label(page);
    transport_values_[k]->setObjectName(QString("L_Transport_%1").arg(k));
    form->addRow(transport_captions_[k], transport_values_[k]);
  }
  return page;
}

// Only assigns texts, so it can be called again when they change, but it needs every page built. A
// new widget with a text belongs here rather than in its build method.
void ChannelEditorDialog::show_texts() {
  using namespace cf::ui;
  setWindowTitle(state_.text(kSetAccessTitle));
  subtitle_label->setText(state_.text(kSetAccessDescription));
  ok_button->setText(state_.text(kSetAccessOk));
  cancel_button->setText(state_.text(kSetAccessCancel));
  insert_device_button->setText(state_.text(kInsertIodd));
  delete_device_button->setText(state_.text(kDeleteIodd));
  ok_button->setToolTip(state_.text(kSetAccessOkHint));
  cancel_button->setToolTip(state_.text(kSetAccessCancelHint));
  insert_device_button->setToolTip(state_.text(kInsertIoddHint));
  delete_device_button->setToolTip(state_.text(kDeleteIoddHint));
  export_map_button->setText(state_.text(cf::ui::kExportRegisterMap));
  export_map_button->setToolTip(state_.text(cf::ui::kExportRegisterMapHint));
  place_button->setText(state_.text(cf::ui::kPlaceAutomatically));
  place_button->setToolTip(state_.text(cf::ui::kPlaceAutomaticallyHint));
  port_box_->setTitle(state_.text(kPortListTitle));
  for (const PageEntry& p : kPages) tabs->setTabText(static_cast<int>(p.page), state_.text(p.text));
  process_data_tabs_->setTabText(side_tab(true), state_.text(kProcessDataInTab));
  process_data_tabs_->setTabText(side_tab(false), state_.text(kProcessDataOutTab));
  for (int k = 0; k < kIdentityLabels.count; ++k)
    identity_captions_[static_cast<std::size_t>(k)]->setText(state_.text(kIdentityLabels[k]));
  variants_title_->setText(state_.text(kVariantsTitle));
  for (int k = 0; k < kTransportLabels.count; ++k)
    transport_captions_[static_cast<std::size_t>(k)]->setText(state_.text(kTransportLabels[k]));
  // The models take the new texts before fit_headers() runs below, so that the columns are fitted
  // to the headers the user will see.
  ports_->retranslate();
  io_model_->retranslate();
  for (ProcessDataModel* m : process_data_models_) m->retranslate();
  events_model_->retranslate();
  variables_model_->retranslate();
  for (QTableView* v :
       {ports_grid, io_options_grid, process_data_grids_[0], process_data_grids_[1], events_grid, variables_grid})
    fit_headers(v);
  std::array<QString, cf::max_ports()> channels;
  // Names are made for all possible ports, not for port_count, because the constructor gets here
  // before a set is loaded.
  for (int c = 0; c < cf::max_ports(); ++c) channels[static_cast<std::size_t>(c)] = channel_name(state_, c);
  map_view_->set_titles(state_.text(kInputAreaTitle), state_.text(kOutputAreaTitle), state_.text(kMapSharedBits),
                        state_.text(kMapDisabledItem), state_.text(kMapZoomHint), channels);
  variants_model_->retranslate();
  condition_caption_->setText(state_.text(kConditionCaption));
}

bool ChannelEditorDialog::load() {
  // The port list and the IO options let go of the old set before reset() destroys it; they get
  // the new one only after it has been opened.
  ports_->set_channels(nullptr);
  io_model_->show_channel(nullptr, -1);
  set_.reset();
  cf::LoadStatus status = cf::LoadStatus::missing_file({});
  // A message here means that the set did not open. It is shown over the parent, since this dialog
  // is not on screen yet, and run() then ends without exec().
  if (const auto busy = cf::open_channels(state_.paths, state_.project.folder, cf::kEditorLockWait, set_, status)) {
    show_message(parentWidget(), state_, *busy);
    return false;
  }
  ports_->set_channels(set_.get());
  fit_port_columns();
  // The reference for edited(). It is taken after opening, so whatever opening itself put into the
  // set does not count as a change by the user.
  opened_contents_ = set_->contents();
  // A channel file that cannot be read: said now, replaced only with consent at OK.
  if (status.is_malformed()) show_message(parentWidget(), state_, cf::malformed_file_message(status));
  for (const cf::Message& m : set_->device_messages()) show_message(parentWidget(), state_, m);
  show_page(Page::ProcessData);
  process_data_tabs_->setCurrentIndex(side_tab(true));
  select_channel(0);
  // The dialog starts on the process data page, so the map only needs marking; the first tab
  // change builds it.
  map_stale_ = true;
  return true;
}

int ChannelEditorDialog::run() {
  // A set that could not be opened gives the same result as a cancel; load() has already told the
  // user why.
  if (!load()) return QDialog::Rejected;
  return exec();
}

int ChannelEditorDialog::selected_channel() const {
  // selectedRows() reports only rows selected across all columns, so this depends on the grid
  // selecting whole rows. The result is -1 without a selection, and callers must check for it.
  const QModelIndexList rows = ports_grid->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// Names, devices and files as long as they are (up to a limit; the whole text is in the
// tooltip), and the mode as long as its longest name in the user's language.
void ChannelEditorDialog::fit_port_columns() {
  constexpr int kMostWidth = 420;
  for (const PortColumn c : {PortColumn::Mode, PortColumn::Vendor, PortColumn::Device, PortColumn::File}) {
    const int k = static_cast<int>(c);
    // Read before resizeColumnToContents() overwrites it.
    const int before = ports_grid->columnWidth(k);
    ports_grid->resizeColumnToContents(k);
    int width = std::min(ports_grid->columnWidth(k) + 8, kMostWidth);
    // The mode column is measured against every mode name, not just those in use, so choosing a
    // longer one later does not cut it off. This comes after the limit, which therefore does not
    // bind here.
    if (c == PortColumn::Mode)
      for (const std::string& mode : cf::port_modes())
        width = std::max(width, ports_grid->fontMetrics().horizontalAdvance(mode_name(state_, mode)) + 40);
    // The column never gets narrower than its default or its present width, so it does not jump
    // while the user edits. With a default below 420, contents of 500 pixels give 508, cut to 420;
    // if the text then shrinks to 100, the 108 loses to the present 420. A column the user dragged
    // wider than the limit also stays.
    ports_grid->setColumnWidth(k, std::max({width, kPortColumns[static_cast<std::size_t>(k)].width, before}));
  }
}

void ChannelEditorDialog::select_channel(int c) {
  if (!set_ || c < 0 || c >= set_->port_count) return;
  ports_grid->selectRow(c);
  show_channel(c);
}

void ChannelEditorDialog::show_channel(int c) {
  // An index outside the set is ignored and leaves the pages as they are. The methods called below
  // rely on this check.
  if (!set_ || c < 0 || c >= set_->port_count) return;
  io_model_->show_channel(set_.get(), c);
  // Asked after show_channel(), because which rows are visible depends on the port the model now
  // holds.
  for (int row = 0; row < 2; ++row) io_options_grid->setRowHidden(row, !io_model_->row_visible(row));
  show_process_data(c);
  events_model_->show_channel(set_.get(), c);
  variables_model_->show_channel(set_.get(), c);
  // A device that cannot be read shows nothing: its stored items are kept, not edited.
  const cf::Iodd* d = set_->iodd(c);
  // Without a readable device an empty view is shown, which clears the labels, pictures and
  // variants of the port shown before.
  const cf::IdentityView identity = d ? cf::identity_view(*d) : cf::IdentityView{};
  for (std::size_t k = 0; k < identity_values_.size(); ++k) identity_values_[k]->setText(qs(identity.values[k]));
  variants_model_->set_variants(identity.variants);
  show_picture(I_Device_Symbol, identity.device_symbol, QSize(160, 120));
  show_picture(I_Vendor_Logo, identity.vendor_logo, QSize(160, 60));
  variants_title_->setVisible(!identity.variants.empty());
  variants_->setVisible(!identity.variants.empty());
  const std::array<std::string, 4> transport = d ? cf::transport_view(*d) : std::array<std::string, 4>{};
  for (std::size_t k = 0; k < transport_values_.size(); ++k) transport_values_[k]->setText(qs(transport[k]));
}

// A picture of the configuration's IODD folder (or bound since the last save), scaled
// down to fit with its aspect kept.
void ChannelEditorDialog::show_picture(QLabel* label, const std::string& file, QSize box) {
  // Stays null for an empty name, a file that is not found or bytes that do not decode; the label
  // is then hidden instead of leaving an empty space.
  QPixmap picture;
  if (const auto bytes = !file.empty() && set_ ? set_->iodd_file(file) : std::nullopt)
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()));
  // Only shrinks: for a box of 160 by 120, a picture of 320 by 120 becomes 160 by 60, while one of
  // 100 by 50 keeps its size.
  if (!picture.isNull() && (picture.width() > box.width() || picture.height() > box.height()))
    picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  label->setPixmap(picture);
  label->setVisible(!picture.isNull());
}

void ChannelEditorDialog::show_process_data(int c) {
  // Expects a set and a valid port, both checked by show_channel().
  const cf::Iodd* d = set_->iodd(c);
  const std::vector<std::string> entries = d ? cf::condition_entries(*d) : std::vector<std::string>{};
  condition_->clear();
  if (entries.empty()) {
    condition_->addItem("x");  // the placeholder of a single entry
  } else {
    for (const std::string& e : entries) condition_->addItem(qs(e));
    // The stored condition is a position in this list, and condition_chosen() passes the position
    // back to choose_variant(), so the entries must not be sorted or filtered here.
    condition_->setCurrentIndex(set_->channel(c).condition);
  }
  condition_panel_->setVisible(!entries.empty());
  for (int side = 0; side < 2; ++side) {
    process_data_models_[side]->show_channel(set_.get(), c);
    // Without a device both sub-tabs show (empty); with one, only the sides it has.
    const bool shown = !d || cf::has_process_data_side(*set_, c, side == 0);
    // A hidden tab keeps its index, so side_tab() stays right for a device with one side only.
    process_data_tabs_->setTabVisible(side, shown);
  }
}

void ChannelEditorDialog::place_automatically() {
  const int c = selected_channel();
  if (!set_ || c < 0) return;
  after_edit(cf::place_ports(*set_, c), c);
}

void ChannelEditorDialog::condition_chosen(int index) {
  const int c = selected_channel();
  if (!set_ || c < 0) return;
  after_edit(cf::choose_variant(*set_, c, index), c);
}

// What an edit of port c did: its refusal, the ports it placed again and what moved.
void ChannelEditorDialog::after_edit(const cf::ChannelEdit& e, int c) {
  // A refused edit ends here, with its reason if it has one: no rows are refreshed and the last
  // placing status stays.
  if (!e) {
    if (e.outcome.reason) show_message(this, state_, *e.outcome.reason);
    return;
  }
  const auto placed = cf::placed_message(e);
  // Cleared when this edit placed nothing, so that the text does not describe an earlier one.
  place_status->setText(placed ? qs(state_.texts.render(*placed)) : QString());
  // All rows are refreshed, not only that of port c, since an edit can place the ports after it
  // again.
  for (int row = 0; row < set_->port_count; ++row) ports_->refresh_row(row);
  fit_port_columns();
  if (c >= 0) select_channel(c);
  map_stale_ = true;
  // The boxes come after the refresh, so the grids behind them already show the result the
  // messages speak of.
  for (const cf::Message& m : e.notes) show_message(this, state_, m);
  if (const auto moved = cf::moves_message(e)) show_message(this, state_, *moved);
}

void ChannelEditorDialog::insert_description() {
  const int c = selected_channel();
  if (c >= 0) bind_to(c);
}

void ChannelEditorDialog::bind_to(int c) {
  // Reached from the button and from a double click. Without a catalog dialog nothing happens, and
  // cancelling the catalog leaves the port as it was.
  if (!set_ || c < 0 || c >= set_->port_count || !catalog_) return;
  if (catalog_->exec() != QDialog::Accepted) return;
  const std::string file = catalog_->selected_file();
  if (file.empty()) return;  // an empty row: nothing to bind
  const cf::ChannelEdit e = cf::bind_device(*set_, c, file);
  // Not in the catalog (any more) ends silently; a failed copy or decode is said.
  if (!e && e.outcome.reason && e.outcome.reason->index == cf::ui::kIoddNotInCatalog) return;
  // Offsets the image cannot hold were rounded: said now, and again at every check.
  after_edit(e, c);
}

// What the editor shows now, also before OK, as CSV (either separator) or a printable page.
void ChannelEditorDialog::export_register_map_clicked() {
  if (!set_) return;
  // The kinds the file dialog offers, in the order of their texts.
  struct Kind {
    cf::RegisterMapFormat format;
    char separator;
  };
  static constexpr Kind kKinds[] = {
      {cf::RegisterMapFormat::Csv, ','}, {cf::RegisterMapFormat::Csv, ';'}, {cf::RegisterMapFormat::Html, ','}};
  // The chosen filter is found by its position, so each kind needs its text at the same index; a
  // missing or extra one stops the build.
  static_assert(std::size(kKinds) == cf::ui::kExportRegisterMapFilters.count, "one text a kind");
  QStringList filters;
  for (int i = 0; i < cf::ui::kExportRegisterMapFilters.count; ++i)
    filters << state_.text(cf::ui::kExportRegisterMapFilters[i]);
  QString chosen = filters.front();
  const QString start = qs(cf::path_utf8(cf::default_register_map_file(set_->configuration_folder())));
  QString file = gui_hooks().save_file(this, state_.text(cf::ui::kExportRegisterMapTitle), start, filters, &chosen);
  if (file.isEmpty()) return;
  // A filter text that is not in the list gives -1, raised here to 0, the CSV with commas. The
  // third filter gives index 2, the HTML page.
  const Kind& kind = kKinds[static_cast<std::size_t>(std::max<qsizetype>(0, filters.indexOf(chosen)))];
  // For HTML, a typed "map" becomes "map.html" and "map.txt" stays. An offered name of "a.b.csv",
  // left untouched, becomes "a.b.html", as completeBaseName() drops only the last extension.
  const bool html = kind.format == cf::RegisterMapFormat::Html;
  // The offered name follows the kind chosen; a name the user typed keeps its extension.
  if (QFileInfo(file).suffix().isEmpty())
    file += html ? ".html" : ".csv";
  else if (html && file == start)
    file = QFileInfo(file).path() + '/' + QFileInfo(file).completeBaseName() + ".html";
  cf::RegisterMapRequest request{kind.format, cf::ByteOrder::HighFirst, kind.separator};
  // A clock from the hooks replaces the request's own; without one the request keeps its default.
  if (gui_hooks().clock) request.clock = gui_hooks().clock;
  if (const auto failure = cf::export_register_map(state_.paths, *set_, request, local_path(file)))
    show_message(this, state_, *failure);
}

void ChannelEditorDialog::delete_description_clicked() {
  const int c = selected_channel();
  // A device file of blanks only counts as no device, so there is nothing to ask or remove.
  if (!set_ || c < 0 || cf::trim(set_->channel(c).device_file).empty()) return;
  // The device by its name as the user reads it, and its port: the one that goes.
  const cf::Iodd* device = set_->iodd(c);
  // Left empty when the device cannot be read; the question then names the trimmed file instead,
  // so such a device can still be removed.
  const std::string name =
      device ? device->shown_description_text(false, device->ProfileBody.DeviceIdentity.DeviceName) : std::string();
  // Ports count from 0 in the code and from 1 for the user: c = 0 is asked about as port 1.
  const cf::Message question{cf::ui::kRemoveDeviceOfPort,
                             {name.empty() ? cf::trim(set_->channel(c).device_file) : name, std::int64_t{c + 1}},
                             cf::Severity::Question};
  // Two answers: remove it or leave it (Enter leaves it).
  if (show_message(this, state_, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  after_edit(cf::unbind_device(*set_, c), c);
}

void ChannelEditorDialog::accept_clicked() {
  if (!set_) return;
  // Warnings one by one, then the error that stops the check; the user's edits stay in
  // the dialog whenever they are not saved.
  const cf::Outcome saved = cf::save_channels(*set_, cf::kEditorLockWait, prompts(this, state_));
  if (!show_outcome(this, state_, saved)) return;
  // The saved state becomes the new reference, so edited() is false from here on and closing asks
  // no question about discarding.
  opened_contents_ = set_->contents();
  accept();
}

// Compares the whole contents instead of keeping a flag, so a change the user has set back by hand
// does not count. Without a set there is nothing to lose.
bool ChannelEditorDialog::edited() const { return set_ && set_->contents() != opened_contents_; }

void ChannelEditorDialog::cancel_by_user() {
  // The question is asked only when there are changes; declining it keeps the dialog open with the
  // edits in place.
  if (edited() && !confirm_discard(this, state_)) return;
  reject();
}

void ChannelEditorDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog would answer Escape with reject() directly, and the edits would be lost without a
  // question.
  if (event->key() == Qt::Key_Escape) return cancel_by_user();
  QDialog::keyPressEvent(event);
}

void ChannelEditorDialog::closeEvent(QCloseEvent* event) {
  // The window's close button comes here and not through cancel_by_user(), so the question is
  // asked again. Ignoring the event keeps the window open, and a dialog that is already hidden
  // closes without asking.
  if (isVisible() && edited() && !confirm_discard(this, state_)) return event->ignore();
  QDialog::closeEvent(event);
}
