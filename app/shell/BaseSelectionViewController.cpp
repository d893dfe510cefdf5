#include "app/shell/BaseSelectionViewController.h"

#include <cmath>

namespace app {

double BaseSelectionViewController::snappedContentOffsetY(double offsetY) {
  const auto whole = static_cast<long long>(std::trunc(offsetY));
  if (whole % static_cast<long long>(kRowHeight) == 0) return offsetY;
  return std::trunc(kRowHeight * std::round(offsetY / kRowHeight));
}

}  // namespace app
