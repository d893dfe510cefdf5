#pragma once

#include <functional>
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

// A number formatter with a fixed ICU decimal pattern and nothing else set; rounding is ICU's default (half
// to even). The grouping and decimal separators come from the locale that `locale` names at the time of
// formatting (an ICU name such as "de_CH"), never from the machine's locale; the monetary variant takes the
// locale's separators for amounts of money. Thread-safe.
class PatternNumberFormatter : public kit::DVFormatter {
 public:
  enum class Separators { Number, Money };
  using LocaleLookup = std::function<std::string()>;

  PatternNumberFormatter(std::string pattern, LocaleLookup locale,
                         Separators separators = Separators::Number);
  ~PatternNumberFormatter() override;

  const std::string& pattern() const { return pattern_; }
  std::string stringFromNumber(double value) const;
  std::optional<std::string> stringForValue(const kit::DVFormattable& value) const override;

 private:
  icu::DecimalFormat* formatFor() const;  // under the lock
  // A whole number in a plain grouped pattern for a locale whose separators are known, without ICU.
  std::optional<std::string> wholeNumberWithoutIcu(double value) const;

  const std::string pattern_;
  const LocaleLookup locale_;
  const Separators separators_;
  // The pattern's form for whole numbers written without ICU (see the source); unset: always ICU.
  struct WholeNumberForm {
    std::string prefix;  // before the digits, after a minus sign
    std::string suffix;  // after them
  };
  const std::optional<WholeNumberForm> wholeNumberForm_;
  mutable std::mutex mutex_;
  mutable std::string cachedLocale_;
  mutable std::unique_ptr<icu::DecimalFormat> cached_;
};

}  // namespace app
