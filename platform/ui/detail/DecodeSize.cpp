#include "platform/ui/detail/DecodeSize.h"

#include <algorithm>
#include <cmath>

namespace ui::detail {

QSize decodeSize(QSize full, QSizeF fit, qint64 maxPixels) {
  if (full.width() <= 0 || full.height() <= 0) return full;
  const double w = full.width(), h = full.height();
  double byFit = 1;
  if (fit.width() > 0 && fit.height() > 0) byFit = std::min(1.0, std::max(fit.width() / w, fit.height() / h));
  double byCap = 1;
  if (maxPixels > 0 && w * h > static_cast<double>(maxPixels)) byCap = std::sqrt(static_cast<double>(maxPixels) / (w * h));
  if (byFit >= 1 && byCap >= 1) return full;
  // Rounded down under the cap, so that the product stays within it; to the nearest pixel otherwise.
  const bool capped = byCap < byFit;
  const double k = capped ? byCap : byFit;
  const auto side = [&](double length) {
    const double scaled = length * k;
    return std::max(1, static_cast<int>(capped ? std::floor(scaled) : std::lround(scaled)));
  };
  return {side(w), side(h)};
}

}  // namespace ui::detail
