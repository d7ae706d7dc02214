// Opening the channel editor on a configuration with the eight largest real devices
// bound, the port list and the first channel's tabs drawn, against the core open alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTableView>
#include <algorithm>
#include <filesystem>

#include "bench/bench_main.h"
#include "bench/eight_largest.h"
#include "core/app/configurations.h"
#include "core/channels/channel_set.h"
#include "gui/channels/set_access_dialog.h"

namespace fs = std::filesystem;

namespace {

struct Setup {
  cf::bench::EightLargestFolder folder;
  std::unique_ptr<AppState> state;
  fs::path conf = folder.configuration;

  Setup() {
    // Widgets need an application; offscreen, so the benchmark runs without a display.
    static int argc = 1;
    static char name[] = "editor_open";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    state = std::make_unique<AppState>(folder.paths);
    cf::activate_configuration(state->paths, state->project, "Bench");
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_CoreOpen(benchmark::State& state) {
  for (auto _ : state) {
    cf::ChannelSet set(setup().state->paths, setup().conf);
    benchmark::DoNotOptimize(set.open());
  }
}

// Every cell the port list and the I/O options grid show, read as a view reads them.
void read_cells(QAbstractItemModel* m) {
  for (int r = 0; r < m->rowCount(); ++r)
    for (int c = 0; c < m->columnCount(); ++c)
      for (int role : {Qt::DisplayRole, Qt::CheckStateRole, Qt::ToolTipRole, Qt::BackgroundRole})
        benchmark::DoNotOptimize(m->data(m->index(r, c), role));
}

// Opened with the port list and the first channel's tabs filled (what the models hold
// and the labels show), before Qt draws the window.
void BM_EditorOpenFilled(benchmark::State& state) {
  ChannelEditorDialog dialog(*setup().state, nullptr, nullptr);
  for (auto _ : state) {
    if (!dialog.load()) state.SkipWithError("not loaded");
    read_cells(dialog.port_list()->model());
    read_cells(dialog.io_options()->model());
  }
}

// The same, and the whole 1270 x 700 window drawn.
void BM_EditorOpen(benchmark::State& state) {
  ChannelEditorDialog dialog(*setup().state, nullptr, nullptr);
  dialog.resize(1270, 700);
  // Drawn into one image, as a window draws into its one backing store.
  QImage screen(dialog.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    if (!dialog.load()) state.SkipWithError("not loaded");
    // What the user waits for: the port list and the selected channel's tabs drawn.
    dialog.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
}

// Building the core item lists of the two largest devices (ports 1 and 2).
void BM_BuildItemsOfTheTwoLargest(benchmark::State& state) {
  cf::ChannelSet set(setup().state->paths, setup().conf);
  set.open();
  for (auto _ : state) {
    for (int c : {0, 1}) {
      set.channel(c).clear_items();
      set.make_variable_items(c);
      set.make_process_data_in_items(c, 0);
      set.make_process_data_out_items(c, 0);
      set.make_event_items(c, 0);
    }
    benchmark::DoNotOptimize(set.channel(1).variables.size());
  }
}

// Showing those two channels in the editor: every grid's model reset to the channel.
void BM_ShowTheTwoLargest(benchmark::State& state) {
  ChannelEditorDialog dialog(*setup().state, nullptr, nullptr);
  if (!dialog.load()) state.SkipWithError("not loaded");
  for (auto _ : state)
    for (int c : {0, 1}) dialog.show_channel(c);
}

BENCHMARK(BM_CoreOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildItemsOfTheTwoLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowTheTwoLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpenFilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

const bool registered = (cf::bench::report_ratios({{"BM_EditorOpenFilled", "BM_CoreOpen"},
                                                   {"BM_EditorOpen", "BM_CoreOpen"},
                                                   {"BM_ShowTheTwoLargest", "BM_BuildItemsOfTheTwoLargest"}}),
                         true);

}  // namespace
