#include <QApplication>

#include "app/main_window.h"
#include "app/text_util.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::filesystem::path program = cf::utf8_path(QCoreApplication::applicationDirPath().toStdString());
  TFDireduraveeFirmWare window(program);
  window.show();
  return app.exec();
}
