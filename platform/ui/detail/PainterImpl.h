#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PaintedText.h"

namespace ui::detail {

struct PainterImpl {
  explicit PainterImpl(QPainter* painter, std::vector<PaintedText>* recordedTexts = nullptr)
      : painter(painter), recordedTexts(recordedTexts) {}
  QPainter* painter;
  // Set: texts are noted (where they would show, in the drawing's coordinates) instead of drawn, and
  // pictures are left out; the view tree reads a view's texts so.
  std::vector<PaintedText>* recordedTexts;
  // Set: the part of the surface that this paint shows, in the painter's coordinates before any transform
  // (a widget's paint event's rect; for noted texts, the part of the view in the window). Text lines
  // outside it are neither drawn nor noted: a view as tall as thousands of lines shapes only those that
  // show.
  std::optional<QRectF> visible;
};

inline QColor qcolor(const Color& c) {
  return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                          static_cast<float>(c.alpha));
}
inline QRectF qrect(const Rect& r) { return QRectF(r.x(), r.y(), r.width(), r.height()); }
inline QPointF qpoint(const Point& p) { return QPointF(p.x, p.y); }

}  // namespace ui::detail
