#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <array>
#include <cstddef>

#include "platform/ui/Geometry.h"

namespace ui::detail {

struct ImageData {
  QImage image;
  double scale = 1;
  // The picture stretched between caps at the sizes it was last drawn (Painter::drawImage), the latest
  // first, kept for the next draw at one of them: the sections of a page share one background at their
  // different heights, and a page is drawn more than once. Drawing only, so main thread only.
  struct Stretched {
    QImage image;
    QSizeF size;
    double pixelRatio = 0;
    EdgeInsets caps;
    // The middle's pixels when the picture's middle is one opaque colour (empty otherwise): filled
    // with that colour when put together and when drawn, the frame around it copied from the image.
    QRect plainMiddle;
    QRgb middleColour = 0;
  };
  static constexpr std::size_t kStretchedSizes = 4;
  mutable std::array<Stretched, kStretchedSizes> stretched;
};

}  // namespace ui::detail
