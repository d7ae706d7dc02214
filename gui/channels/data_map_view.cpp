#include "gui/channels/data_map_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "gui/common/hooks.h"

namespace {

constexpr int kBytesPerRow = 32;
constexpr int kBitWidth = 3;
constexpr int kBitHeight = 7;
constexpr int kByteWidth = 8 * kBitWidth + 2;
constexpr int kRowHeight = kBitHeight + 2;
constexpr int kLabelWidth = 44;
constexpr int kTitleHeight = 20;
constexpr std::int64_t kBytes = cf::kMaxDataPosition + 1;
constexpr int kRows = static_cast<int>((kBytes + kBytesPerRow - 1) / kBytesPerRow);
constexpr int kAreaHeight = kTitleHeight + kRows * kRowHeight + 12;

const QColor kChannelColours[8] = {QColor(0x1f, 0x77, 0xb4), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                                   QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0x17, 0xbe, 0xcf),
                                   QColor(0xe3, 0x77, 0xc2), QColor(0xbc, 0xbd, 0x22)};

const QColor kShared(0xE0, 0x10, 0x10);
QColor disabled_shade(const QColor& c) { return c.lighter(170); }

std::size_t slot(cf::DataArea area, std::int64_t byte, int bit) {
  return static_cast<std::size_t>((area == cf::DataArea::Input ? 0 : kBytes * 8) + byte * 8 + bit);
}

}  // namespace

DataMapView::DataMapView(QWidget* parent) : QWidget(parent) {
  setObjectName("DataMap");
  setMouseTracking(true);
  on_bit_.resize(static_cast<std::size_t>(2 * kBytes * 8));
}

QSize DataMapView::sizeHint() const { return {kLabelWidth + kBytesPerRow * kByteWidth + 150, 2 * kAreaHeight}; }

void DataMapView::set_map(cf::DataMap map) {
  map_ = std::move(map);
  for (auto& v : on_bit_) v.clear();
  for (bool active : {true, false})
    for (std::size_t i = 0; i < map_.items.size(); ++i) {
      const cf::MapItem& m = map_.items[i];
      if (m.active != active) continue;
      const std::int64_t from = m.byte * 8 + m.bit;
      const std::int64_t count = m.bytes == 0 ? 1 : m.bytes * 8;
      for (std::int64_t b = from; b < from + count && b < kBytes * 8; ++b)
        on_bit_[slot(m.area, b / 8, static_cast<int>(b % 8))].push_back(i);
    }
  update();
}

QPoint DataMapView::point_of(cf::DataArea area, std::int64_t byte, int bit) const {
  const int top = (area == cf::DataArea::Input ? 0 : kAreaHeight) + kTitleHeight;
  return {kLabelWidth + static_cast<int>(byte % kBytesPerRow) * kByteWidth + bit * kBitWidth + 1,
          top + static_cast<int>(byte / kBytesPerRow) * kRowHeight + kBitHeight / 2};
}

bool DataMapView::locate(QPoint at, cf::DataArea& area, std::int64_t& byte, int& bit) const {
  area = at.y() < kAreaHeight ? cf::DataArea::Input : cf::DataArea::Output;
  const int y = at.y() - (area == cf::DataArea::Input ? 0 : kAreaHeight) - kTitleHeight;
  const int x = at.x() - kLabelWidth;
  if (x < 0 || y < 0 || x >= kBytesPerRow * kByteWidth || y >= kRows * kRowHeight) return false;
  byte = static_cast<std::int64_t>(y / kRowHeight) * kBytesPerRow + x / kByteWidth;
  bit = std::min(7, (x % kByteWidth) / kBitWidth);
  return byte < kBytes;
}

std::vector<std::pair<QColor, QString>> DataMapView::legend() const {
  std::vector<std::pair<QColor, QString>> entries;
  bool shown[8] = {};
  bool any_disabled = false;
  for (const cf::MapItem& m : map_.items) {
    shown[m.channel % 8] = true;
    any_disabled = any_disabled || !m.active;
  }
  for (int c = 0; c < 8; ++c)
    if (shown[c]) entries.emplace_back(kChannelColours[c], QString("Channel #%1").arg(c + 1, 2, 10, QChar('0')));
  if (!map_.overlaps.empty()) entries.emplace_back(kShared, shared_);
  if (any_disabled) entries.emplace_back(disabled_shade(kChannelColours[0]), disabled_);
  return entries;
}

void DataMapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  for (const cf::DataArea area : {cf::DataArea::Input, cf::DataArea::Output}) {
    const int top = area == cf::DataArea::Input ? 0 : kAreaHeight;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().text().color());
    p.drawText(QRect(0, top, width(), kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               titles_[area == cf::DataArea::Input ? 0 : 1]);
    p.setFont(font());
    if (area == cf::DataArea::Input) {
      // What the colours mean, beside the grids.
      int y = top + kTitleHeight;
      for (const auto& [colour, text] : legend()) {
        const int x = kLabelWidth + kBytesPerRow * kByteWidth + 16;
        p.fillRect(x, y + 3, 12, 10, colour);
        p.drawText(QRect(x + 18, y, 130, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += 18;
      }
    }
    for (int row = 0; row < kRows; ++row) {
      const int y = top + kTitleHeight + row * kRowHeight;
      if (row % 4 == 0)
        p.drawText(QRect(0, y - 2, kLabelWidth - 4, kRowHeight + 4), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(row * kBytesPerRow));
      for (int col = 0; col < kBytesPerRow; ++col) {
        const std::int64_t byte = static_cast<std::int64_t>(row) * kBytesPerRow + col;
        if (byte >= kBytes) break;
        for (int bit = 0; bit < 8; ++bit) {
          const auto& on = on_bit_[slot(area, byte, bit)];
          QColor c(0xEE, 0xEE, 0xEE);
          int active = 0;
          for (std::size_t i : on) active += map_.items[i].active ? 1 : 0;
          if (active > 1) {
            c = kShared;
          } else if (!on.empty()) {
            const cf::MapItem& m = map_.items[on.front()];
            c = kChannelColours[m.channel % 8];
            if (!m.active) c = disabled_shade(c);
          }
          p.fillRect(kLabelWidth + col * kByteWidth + bit * kBitWidth, y, kBitWidth - 1 + (bit == 7 ? 0 : 1),
                     kBitHeight, c);
        }
      }
    }
  }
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
      for (std::size_t i : on_bit_[slot(area, byte, bit)]) text += "\n" + qs(cf::describe(map_.items[i]));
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
  if (!on.empty()) emit itemClicked(map_.items[on.front()]);
}
