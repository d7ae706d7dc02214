#pragma once
// Both data areas as a byte x bit grid: each taken bit in its channel's colour,
// collisions in red, disabled items pale; a tooltip names what lies on a bit, and a
// click on an item asks the editor to show it. Ctrl+wheel (or Ctrl+plus / minus)
// zooms, so that a bit is wide enough to point at.
#include <QColor>
#include <QWidget>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "core/channels/data_map.h"
#include "core/comm/comm_params.h"

class DataMapView : public QWidget {
  Q_OBJECT
 public:
  explicit DataMapView(QWidget* parent);
  void set_map(cf::DataMap map);
  void set_titles(const QString& input, const QString& output, const QString& shared, const QString& disabled,
                  const QString& zoom_hint, const std::array<QString, cf::max_ports()>& channels) {
    channels_ = channels;
    titles_[0] = input;
    titles_[1] = output;
    shared_ = shared;
    disabled_ = disabled;
    zoom_hint_ = zoom_hint;
    build_legend();
    update();
  }
  // From 1 (a bit 3 px wide) to kMaxZoom; the widget takes the size of the grids.
  static constexpr int kMaxZoom = 8;
  int zoom() const { return zoom_; }
  void set_zoom(int zoom);
  // The width of one bit on screen at the present zoom.
  int bit_width() const;
  // What the colours beside the grids mean: each channel that takes bits, then shared
  // bits and disabled items where the map has them.
  const std::vector<std::pair<QColor, QString>>& legend() const { return legend_; }
  const cf::DataMap& map() const { return map_; }
  QSize sizeHint() const override;
  // Where the legend and the byte labels are drawn: kept in the part of the widget that is
  // on screen, so that a zoomed map scrolled sideways still says what it shows.
  QRect legend_rect() const;
  int labels_left() const;
  // The area, byte and bit under a point of the widget; false outside the grids (and
  // under the labels and the legend kept in view).
  bool locate(QPoint at, cf::DataArea& area, std::int64_t& byte, int& bit) const;
  QPoint point_of(cf::DataArea area, std::int64_t byte, int bit) const;

  // The items named in the user's language.
  std::function<QString(const cf::Message&)> render;

 signals:
  void itemClicked(const cf::MapItem& item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  cf::DataMap map_;
  QString titles_[2];
  QString shared_, disabled_, zoom_hint_;
  std::array<QString, cf::max_ports()> channels_;  // the legend's "Channel #01" … in the user's language
  int zoom_ = 1;
  struct Geometry;
  Geometry geometry() const;
  QRect shown_rect() const;
  void build_legend();  // with the map and the texts: painting and every mouse event read it
  std::vector<std::pair<QColor, QString>> legend_;
  // Per area and bit: the items on it, active ones first (built with the map).
  std::vector<std::vector<std::size_t>> on_bit_;
};
