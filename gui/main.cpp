/*
 * Starts the GUI: it sets the application's name and icon, works out the program's folders from
 * the directory the executable lies in, and returns the event loop's exit code.
 */
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include "core/base/text_ids.h"
#include "core/base/text_util.h"
#include "core/lang/ui_texts.h"
#include "gui/app/main_window.h"
#include "gui/common/hooks.h"
#include "gui/common/logo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("CF52816");
  QApplication::setDesktopFileName("example.korvex.CF52816");
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(product_logo(size)));
  QApplication::setWindowIcon(icon);
  const std::filesystem::path program = local_path(QCoreApplication::applicationDirPath());
  const auto paths = cf::AppPaths::for_executable(program);
  if (!paths) {
    // No paths means no stored language can be looked up, so the refusal is rendered with
    // default-made texts and 1 is returned before any window exists.
    const cf::Message refusal = cf::error_message(cf::ui::kNoUserFolder, {});
    QMessageBox::critical(nullptr, "CF52816", QString::fromStdString(cf::UiTexts().render(refusal)));
    return 1;
  }
  MainWindow window(*paths);
  window.show();
  return app.exec();
}
