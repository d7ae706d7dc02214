/*
 * Draws two bit grids, input above output, and turns points on them back into area, byte and bit.
 * set_map fills on_bit_, a lookup from each bit to the indices of the items lying on it; painting,
 * tooltips and clicks read that lookup instead of searching the map. The indices point into
 * map_.items, so the two are replaced together. Every measure is computed from the zoom by
 * geometry(), which keeps drawing and hit testing in agreement. The legend is rebuilt when the map
 * or the texts change, and its place follows the visible part of the widget.
 */
#include "gui/channels/data_map_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "core/comm/comm_params.h"
#include "gui/common/hooks.h"

namespace {

constexpr int kBytesPerRow = 32;
constexpr int kTitleHeight = 20;
constexpr int kLegendWidth = 170;
constexpr std::int64_t kBytes = cf::kMaxDataPosition + 1;
// Rounded up, so a last row that is only partly filled still counts: 100 bytes would take (100 +
// 31) / 32 = 4 rows.
constexpr int kRows = static_cast<int>((kBytes + kBytesPerRow - 1) / kBytesPerRow);

// The byte labels, a little smaller than the text, so every row has one.
QFont label_font(const QFont& base) {
  QFont f = base;
  f.setPointSizeF(base.pointSizeF() * 0.8);
  return f;
}

// One colour a port of the largest variant.
const QColor kChannelColours[cf::max_ports()] = {
    QColor(0x1f, 0x77, 0xb4), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd),
    QColor(0x8c, 0x56, 0x4b), QColor(0x17, 0xbe, 0xcf), QColor(0xe3, 0x77, 0xc2), QColor(0xbc, 0xbd, 0x22)};

const QColor kShared(0xE0, 0x10, 0x10);
QColor disabled_shade(const QColor& c) { return c.lighter(170); }

// Flat index into on_bit_: all input bits first, then all output bits. Input byte 2 bit 3 is slot
// 19, the same output bit is kBytes * 8 + 19.
std::size_t slot(cf::DataArea area, std::int64_t byte, int bit) {
  return static_cast<std::size_t>((area == cf::DataArea::Input ? 0 : kBytes * 8) + byte * 8 + bit);
}

}  // namespace

// Where things are drawn at the present zoom.
struct DataMapView::Geometry {
  int bit_width, bit_height, byte_width, row_height, label_width, area_height;
};

// At zoom 1 a bit is 3 x 7 px and a byte 8 * 3 + 2 = 26 px wide, the 2 px being the gap to the
// next byte.
DataMapView::Geometry DataMapView::geometry() const {
  Geometry g{};
  g.bit_width = 3 * zoom_;
  g.bit_height = 5 + 2 * zoom_;
  g.byte_width = 8 * g.bit_width + 2;
  const QFontMetrics labels(label_font(font()));
  // At low zoom the label font can be taller than a bit, so the row takes the larger of the two
  // and labels of neighbouring rows do not overlap.
  g.row_height = std::max(g.bit_height + 2, labels.height());
  g.label_width = labels.horizontalAdvance(QString::number(kBytes)) + 8;
  g.area_height = kTitleHeight + kRows * g.row_height + 12;
  return g;
}

int DataMapView::bit_width() const { return geometry().bit_width; }

QRect DataMapView::shown_rect() const {
  // The visible region is empty while the widget is not on screen; the whole widget then stands
  // in, so the label and legend positions stay usable.
  const QRect r = visibleRegion().boundingRect();
  return r.isEmpty() ? rect() : r;
}

int DataMapView::labels_left() const { return shown_rect().left(); }

QRect DataMapView::legend_rect() const {
  const Geometry g = geometry();
  const QRect shown = shown_rect();
  const int height = 18 * static_cast<int>(legend().size()) + 96;  // the entries and the zoom hint
  // Beside the grid if that is on screen, otherwise pulled back to the visible right edge. The max
  // in the return then keeps it from covering the byte labels when the view is narrow.
  const int x = std::min(g.label_width + kBytesPerRow * g.byte_width + 16, shown.right() - kLegendWidth);
  const int y = std::max(kTitleHeight, shown.top() + 4);
  return {std::max(x, shown.left() + g.label_width), y, kLegendWidth, height};
}

void DataMapView::set_zoom(int zoom) {
  zoom = std::clamp(zoom, 1, kMaxZoom);
  // Stepping past either end of the range stops here, without a new layout or repaint.
  if (zoom == zoom_) return;
  zoom_ = zoom;
  // The minimum size has to grow with the zoom, or a surrounding layout could keep the widget
  // smaller than its grids.
  setMinimumSize(sizeHint());
  updateGeometry();
  update();
}

DataMapView::DataMapView(QWidget* parent) : QWidget(parent) {
  setObjectName("DataMap");
  setMouseTracking(true);
  setFocusPolicy(Qt::WheelFocus);
  // Sized once for both areas and independent of the zoom. Later code indexes it without a size
  // check, so set_map empties the inner lists but keeps the outer size.
  on_bit_.resize(static_cast<std::size_t>(2 * kBytes * 8));
}

QSize DataMapView::sizeHint() const {
  const Geometry g = geometry();
  return {g.label_width + kBytesPerRow * g.byte_width + kLegendWidth, 2 * g.area_height};
}

void DataMapView::set_map(cf::DataMap map) {
  map_ = std::move(map);
  for (auto& v : on_bit_) v.clear();
  // Two passes, active items first: painting and clicks take front() as the item to show, which is
  // thus a disabled one only if no active item lies on the bit.
  for (bool active : {true, false})
    for (std::size_t i = 0; i < map_.items.size(); ++i) {
      const cf::MapItem& m = map_.items[i];
      if (m.active != active) continue;
      const std::int64_t from = m.byte * 8 + m.bit;
      // Zero bytes means a single bit. An item of 2 bytes at byte 4 bit 0 covers bits 32 to 47;
      // one that runs past the end of its area is cut there, so it cannot spill from input into
      // output slots.
      const std::int64_t count = m.bytes == 0 ? 1 : m.bytes * 8;
      for (std::int64_t b = from; b < from + count && b < kBytes * 8; ++b)
        on_bit_[slot(m.area, b / 8, static_cast<int>(b % 8))].push_back(i);
    }
  build_legend();
  update();
}

// Counterpart of locate: a point inside the given bit. At zoom 1, byte 33 bit 2 is column 1 of row
// 1, so x is label_width + 26 + 6 + 1. Where the labels or legend cover that point, locate still
// returns false.
QPoint DataMapView::point_of(cf::DataArea area, std::int64_t byte, int bit) const {
  const Geometry g = geometry();
  const int top = (area == cf::DataArea::Input ? 0 : g.area_height) + kTitleHeight;
  return {g.label_width + static_cast<int>(byte % kBytesPerRow) * g.byte_width + bit * g.bit_width + g.bit_width / 2,
          top + static_cast<int>(byte / kBytesPerRow) * g.row_height + g.bit_height / 2};
}

// The outputs may already be written when the result is false, so callers use them only after
// true.
bool DataMapView::locate(QPoint at, cf::DataArea& area, std::int64_t& byte, int& bit) const {
  const Geometry g = geometry();
  if (at.x() < labels_left() + g.label_width || legend_rect().contains(at)) return false;  // drawn over the grid
  area = at.y() < g.area_height ? cf::DataArea::Input : cf::DataArea::Output;
  // Negative over a title line, which the check below rejects along with the margin under each
  // grid.
  const int y = at.y() - (area == cf::DataArea::Input ? 0 : g.area_height) - kTitleHeight;
  const int x = at.x() - g.label_width;
  if (x < 0 || y < 0 || x >= kBytesPerRow * g.byte_width || y >= kRows * g.row_height) return false;
  byte = static_cast<std::int64_t>(y / g.row_height) * kBytesPerRow + x / g.byte_width;
  // The gap after a byte counts as its bit 7: at zoom 1, offset 25 gives 25 / 3 = 8, limited to 7.
  bit = std::min(7, (x % g.byte_width) / g.bit_width);
  return byte < kBytes;
}

void DataMapView::build_legend() {
  std::vector<std::pair<QColor, QString>> entries;
  bool shown[cf::max_ports()] = {};
  bool any_disabled = false;
  for (const cf::MapItem& m : map_.items) {
    // The same modulo as in painting, so an entry's colour matches its bits and the index stays
    // within the colour table.
    shown[m.channel % cf::max_ports()] = true;
    any_disabled = any_disabled || !m.active;
  }
  for (int c = 0; c < cf::max_ports(); ++c)
    if (shown[c]) entries.emplace_back(kChannelColours[c], channels_[static_cast<std::size_t>(c)]);
  if (!map_.overlaps.empty()) entries.emplace_back(kShared, shared_);
  if (any_disabled) entries.emplace_back(disabled_shade(kChannelColours[0]), disabled_);
  legend_ = std::move(entries);
}

void DataMapView::paintEvent(QPaintEvent* event) {
  const Geometry g = geometry();
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QFont labels = label_font(font());
  for (const cf::DataArea area : {cf::DataArea::Input, cf::DataArea::Output}) {
    const int top = area == cf::DataArea::Input ? 0 : g.area_height;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().text().color());
    p.drawText(QRect(labels_left(), top, width(), kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               titles_[area == cf::DataArea::Input ? 0 : 1]);
    p.setFont(font());
    for (int row = 0; row < kRows; ++row) {
      const int y = top + kTitleHeight + row * g.row_height;
      // Rows outside the area to repaint are skipped, as a full pass visits every bit of both
      // areas.
      if (!event->rect().intersects(QRect(0, y, width(), g.row_height))) continue;
      for (int col = 0; col < kBytesPerRow; ++col) {
        const std::int64_t byte = static_cast<std::int64_t>(row) * kBytesPerRow + col;
        if (byte >= kBytes) break;
        for (int bit = 0; bit < 8; ++bit) {
          const auto& on = on_bit_[slot(area, byte, bit)];
          QColor c(0xEE, 0xEE, 0xEE);
          int active = 0;
          for (std::size_t i : on) active += map_.items[i].active ? 1 : 0;
          // Only active items collide: one active and two disabled items on a bit show the active
          // one's colour, not red.
          if (active > 1) {
            c = kShared;
          } else if (!on.empty()) {
            const cf::MapItem& m = map_.items[on.front()];
            c = kChannelColours[m.channel % cf::max_ports()];
            if (!m.active) c = disabled_shade(c);
          }
          // At zoom 1 the bits of a byte touch and only bit 7 is a pixel narrower; from zoom 2
          // each bit is followed by a 1 px gap.
          p.fillRect(g.label_width + col * g.byte_width + bit * g.bit_width, y + (g.row_height - g.bit_height) / 2,
                     g.bit_width - (bit == 7 || zoom_ > 1 ? 1 : 0), g.bit_height, c);
        }
      }
      // Every row says its first byte, at the left edge of what is on screen.
      const int left = labels_left();
      // Painted after the row's bits, because in a map scrolled sideways the labels lie over them.
      p.fillRect(left, y, g.label_width, g.row_height, palette().base());
      p.setFont(labels);
      p.drawText(QRect(left, y, g.label_width - 4, g.row_height), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(row * kBytesPerRow));
      p.setFont(font());
    }
  }
  // What the colours mean and how to zoom, beside the grids or over them where the map
  // is scrolled so far that their side is off screen.
  const QRect box = legend_rect();
  p.fillRect(box, palette().base());
  int y = box.top();
  for (const auto& [colour, text] : legend()) {
    p.fillRect(box.left(), y + 3, 12, 10, colour);
    p.drawText(QRect(box.left() + 18, y, kLegendWidth - 34, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
    y += 18;
  }
  p.setPen(palette().placeholderText().color());
  p.drawText(QRect(box.left(), y + 8, kLegendWidth - 16, 80), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             zoom_hint_);
}

void DataMapView::wheelEvent(QWheelEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(e);  // the page scrolls
  if (e->angleDelta().y() != 0) set_zoom(zoom_ + (e->angleDelta().y() > 0 ? 1 : -1));
  // Accepted even without a vertical step, so that the page does not scroll while Ctrl is held.
  e->accept();
}

void DataMapView::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() & Qt::ControlModifier) {
    // Equal is accepted too, since on many keyboards plus is Shift with that key.
    if (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Equal) return set_zoom(zoom_ + 1);
    if (e->key() == Qt::Key_Minus) return set_zoom(zoom_ - 1);
    if (e->key() == Qt::Key_0) return set_zoom(1);
  }
  QWidget::keyPressEvent(e);
}

bool DataMapView::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    cf::DataArea area;
    std::int64_t byte = 0;
    int bit = 0;
    QString text;
    if (locate(help->pos(), area, byte, bit)) {
      text = QString("%1 %2.%3").arg(area == cf::DataArea::Input ? "Input" : "Output").arg(byte).arg(bit);
      // Lists every item on the bit, active ones first; without a render function each adds just
      // an empty line.
      for (std::size_t i : on_bit_[slot(area, byte, bit)])
        text += "\n" + (render ? render(cf::describe(map_.items[i])) : QString());
    }
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(e);
}

void DataMapView::mousePressEvent(QMouseEvent* e) {
  cf::DataArea area;
  std::int64_t byte = 0;
  int bit = 0;
  if (!locate(e->position().toPoint(), area, byte, bit)) return;
  const auto& on = on_bit_[slot(area, byte, bit)];
  // On a shared bit only the first item is reported; a free bit emits nothing.
  if (!on.empty()) emit itemClicked(map_.items[on.front()]);
}
