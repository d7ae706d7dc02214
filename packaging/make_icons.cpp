// Writes the installed PNG icons: make_icons FOLDER writes FOLDER/NxN/apps/cf52816.png.
#include <QDir>
#include <QString>

#include "gui/common/logo.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (!QDir().mkpath(folder) || !product_logo(size).save(folder + "/cf52816.png")) return 1;
  }
  return 0;
}
