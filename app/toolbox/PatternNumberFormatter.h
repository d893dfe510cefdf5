#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <unicode/uversion.h>

#include "kit/formatters/DVFormatters.h"

U_NAMESPACE_BEGIN
class DecimalFormat;
U_NAMESPACE_END

namespace app {

// A number formatter with a fixed ICU decimal pattern and nothing else set: the grouping and decimal
// separators come from ICU's default locale at the time of formatting (the device's locale), rounding
// is ICU's default (half to even). Thread-safe.
class PatternNumberFormatter : public kit::DVFormatter {
 public:
  explicit PatternNumberFormatter(std::string pattern);
  ~PatternNumberFormatter() override;

  const std::string& pattern() const { return pattern_; }
  std::string stringFromNumber(double value) const;
  std::optional<std::string> stringForValue(const kit::DVFormattable& value) const override;

 private:
  icu::DecimalFormat* formatFor() const;  // under the lock

  const std::string pattern_;
  mutable std::mutex mutex_;
  mutable std::string cachedLocale_;
  mutable std::unique_ptr<icu::DecimalFormat> cached_;
};

}  // namespace app
