#pragma once

#include <QImage>

namespace ui::detail {

struct ImageData {
  QImage image;
  double scale = 1;
};

}  // namespace ui::detail
