#pragma once

#include <memory>

#include "kit/formatters/DVCommonFormattersProvider.h"

namespace app {

class PatternNumberFormatter;

// The number texts of the whole interface: plain numbers "#,##0.##", whole prices "CHF #,##0.-" and
// prices with a fraction "#,##0.00", each in the device's locale. Thread-safe.
class KivanoDataFormatter : public kit::DVCommonFormattersProvider {
 public:
  static constexpr const char* kDecimalPattern = "#,##0.##";
  // The dash is quoted so that it stays a dash instead of becoming the locale's minus sign.
  static constexpr const char* kPricePattern = "CHF #,##0.'-'";
  static constexpr const char* kPriceNoUnitPattern = "#,##0.00";

  static KivanoDataFormatter& sharedFormatter();

  KivanoDataFormatter();

  std::shared_ptr<const PatternNumberFormatter> priceFormatter() const { return priceFormatter_; }
  std::shared_ptr<const PatternNumberFormatter> priceNoUnitFormatter() const { return priceNoUnitFormatter_; }

  // The price formatter for "price" of "VLAdvertDetail" in the property registry.
  void registerPropertyFormatters();

 private:
  std::shared_ptr<const PatternNumberFormatter> priceFormatter_;
  std::shared_ptr<const PatternNumberFormatter> priceNoUnitFormatter_;
};

}  // namespace app
