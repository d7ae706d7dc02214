#include <QApplication>

#include "app/main_window.h"
#include "app/text_util.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("CF52816");
  QApplication::setDesktopFileName("example.korvex.CF52816");
  const std::filesystem::path program = cf::utf8_path(QCoreApplication::applicationDirPath().toStdString());
  TFDireduraveeFirmWare window(cf::AppPaths::for_executable(program));
  window.show();
  return app.exec();
}
