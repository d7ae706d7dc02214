#pragma once
// Both data areas as a byte x bit grid: each taken bit in its channel's colour,
// collisions in red, disabled items pale; a tooltip names what lies on a bit, and a
// click on an item asks the editor to show it.
#include <QColor>
#include <QWidget>
#include <utility>
#include <vector>

#include "core/channels/data_map.h"

class DataMapView : public QWidget {
  Q_OBJECT
 public:
  explicit DataMapView(QWidget* parent);
  void set_map(cf::DataMap map);
  void set_titles(const QString& input, const QString& output, const QString& shared, const QString& disabled) {
    titles_[0] = input;
    titles_[1] = output;
    shared_ = shared;
    disabled_ = disabled;
    update();
  }
  // What the colours beside the grids mean: each channel that takes bits, then shared
  // bits and disabled items where the map has them.
  std::vector<std::pair<QColor, QString>> legend() const;
  const cf::DataMap& map() const { return map_; }
  QSize sizeHint() const override;
  // The area, byte and bit under a point of the widget; false outside the grids.
  bool locate(QPoint at, cf::DataArea& area, std::int64_t& byte, int& bit) const;
  QPoint point_of(cf::DataArea area, std::int64_t byte, int bit) const;

 signals:
  void itemClicked(const cf::MapItem& item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  cf::DataMap map_;
  QString titles_[2];
  QString shared_, disabled_;
  // Per area and bit: the items on it, active ones first (built with the map).
  std::vector<std::vector<std::size_t>> on_bit_;
};
