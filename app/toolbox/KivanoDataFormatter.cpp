#include "app/toolbox/KivanoDataFormatter.h"

#include "app/toolbox/PatternNumberFormatter.h"

namespace app {

KivanoDataFormatter& KivanoDataFormatter::sharedFormatter() {
  static KivanoDataFormatter formatter;
  return formatter;
}

KivanoDataFormatter::KivanoDataFormatter()
    : priceFormatter_(std::make_shared<PatternNumberFormatter>(kPricePattern)),
      priceNoUnitFormatter_(std::make_shared<PatternNumberFormatter>(kPriceNoUnitPattern)) {
  setDecimalFormatter(std::make_shared<PatternNumberFormatter>(kDecimalPattern));
  registerPropertyFormatters();
}

void KivanoDataFormatter::registerPropertyFormatters() { registerFormatter(priceFormatter_, "price", "VLAdvertDetail"); }

}  // namespace app
