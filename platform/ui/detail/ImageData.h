#pragma once

#include <QImage>
#include <QSizeF>

#include "platform/ui/Geometry.h"

namespace ui::detail {

struct ImageData {
  QImage image;
  double scale = 1;
  // The picture stretched between caps as last drawn (Painter::drawImage), kept for the next draw at the
  // same size: drawing only, so main thread only.
  struct Stretched {
    QImage image;
    QSizeF size;
    double pixelRatio = 0;
    EdgeInsets caps;
  };
  mutable Stretched stretched;
};

}  // namespace ui::detail
