#pragma once

#include <cstddef>

#include "platform/ui/TextMeasurer.h"

namespace screentest {

// The text layout work done since it was made: UTF-16 units shaped for measuring and for painting, and
// looked through by Qt's line breaking. Tests of long texts count it instead of timing the steps.
struct LayoutWork {
  std::size_t shaped = ui::detail::shapedTextUnits(), painted = ui::detail::paintShapedUnits(),
              scanned = ui::detail::lineBreakScanUnits();
  std::size_t since() const {
    return (ui::detail::shapedTextUnits() - shaped) + (ui::detail::paintShapedUnits() - painted) +
           (ui::detail::lineBreakScanUnits() - scanned);
  }
};

}  // namespace screentest
