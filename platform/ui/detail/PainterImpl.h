#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui::detail {

struct PainterImpl {
  QPainter* painter;
};

inline QColor qcolor(const Color& c) {
  return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                          static_cast<float>(c.alpha));
}
inline QRectF qrect(const Rect& r) { return QRectF(r.x(), r.y(), r.width(), r.height()); }
inline QPointF qpoint(const Point& p) { return QPointF(p.x, p.y); }

}  // namespace ui::detail
