// The catalog dialog filling its grid (offscreen) from a warm index, against the
// command line's warm listing of the same catalog; and one keystroke of the filter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>

#include "bench/bench_catalog.h"
#include "bench/bench_main.h"
#include "core/iodd/catalog.h"
#include "gui/iodd/catalog_dialog.h"

namespace {

using cf::bench::catalog;

AppState& app_state() {
  static int argc = 1;
  static char name[] = "catalog_dialog";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  static AppState state(catalog().paths);
  static const bool warm = (cf::list_catalog(state.paths), true);
  (void)warm;
  return state;
}

void fill(CatalogDialog& dialog) {
  QEventLoop loop;
  QObject::connect(&dialog, &CatalogDialog::listingFinished, &loop, &QEventLoop::quit);
  dialog.read_catalog();
  loop.exec();
}

void BM_CliCatalogListWarm(benchmark::State& state) {
  app_state();
  cf::bench::cli_list(state, false);
}

// Until the last row is in the grid and the listing has finished.
void BM_CatalogDialogFill(benchmark::State& state) {
  CatalogDialog dialog(app_state(), nullptr);
  for (auto _ : state) {
    fill(dialog);
    if (dialog.model()->rowCount() == 0) state.SkipWithError("nothing listed");
  }
}

// One keystroke in the filter over the whole catalog: a vendor id typed ahead.
void BM_CatalogFilterKeystroke(benchmark::State& state) {
  CatalogDialog dialog(app_state(), nullptr);
  fill(dialog);
  const QString texts[] = {"0x", "0x1", "0x13", "0x"};
  std::size_t k = 0;
  for (auto _ : state) {
    dialog.filter()->setText(texts[k++ % 4]);
    benchmark::DoNotOptimize(dialog.view()->rowCount());
  }
}

BENCHMARK(BM_CliCatalogListWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogDialogFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogFilterKeystroke)->Unit(benchmark::kMillisecond);

const bool registered = (cf::bench::report_ratios({{"BM_CatalogDialogFill", "BM_CliCatalogListWarm"},
                                                   {"BM_CatalogFilterKeystroke", "BM_CliCatalogListWarm"}}),
                         true);

}  // namespace
