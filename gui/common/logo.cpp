/*
 * Paints the logo onto a transparent square image, using fixed coordinates that are scaled to the
 * size asked for.
 */
#include "gui/common/logo.h"

#include <QPainter>

QImage product_logo(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  // At size 144 the factor is 2, so the 5-unit pen draws 10 pixels wide.
  g.scale(size / 72.0, size / 72.0);  // drawn on a 72-unit square
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0x1a, 0x4f, 0x8b));
  g.drawRoundedRect(QRectF(2, 2, 68, 68), 12, 12);
  g.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  g.drawEllipse(QPointF(22, 36), 8, 8);  // the IO-Link port
  g.drawLine(QPointF(30, 36), QPointF(42, 36));
  g.drawRect(QRectF(42, 24, 16, 24));  // the Modbus side
  g.drawLine(QPointF(50, 14), QPointF(50, 24));
  g.drawLine(QPointF(50, 48), QPointF(50, 58));
  return image;
}
