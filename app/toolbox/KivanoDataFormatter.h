#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/formatters/DVCommonFormattersProvider.h"

namespace app {

class PatternNumberFormatter;

// The number texts of the whole interface: plain numbers "#,##0.##", whole prices "CHF #,##0.-" and
// prices with a fraction "#,##0.00". Separators follow the app's language in Switzerland (de_CH, fr_CH,
// it_CH, en_CH), read at each formatting, whatever the machine's locale; prices take the locale's
// separators for money. Thread-safe.
class KivanoDataFormatter : public kit::DVCommonFormattersProvider {
 public:
  static constexpr const char* kDecimalPattern = "#,##0.##";
  // The dash is quoted so that it stays a dash instead of becoming the locale's minus sign.
  static constexpr const char* kPricePattern = "CHF #,##0.'-'";
  static constexpr const char* kPriceNoUnitPattern = "#,##0.00";

  // The app's language as "de", "fr", "it" or "en" (null before one is chosen).
  using LanguageLookup = std::function<std::optional<std::string>()>;

  static KivanoDataFormatter& sharedFormatter();

  // Reads the language of the shared localization.
  KivanoDataFormatter();
  explicit KivanoDataFormatter(LanguageLookup language);

  std::shared_ptr<const PatternNumberFormatter> priceFormatter() const { return priceFormatter_; }
  std::shared_ptr<const PatternNumberFormatter> priceNoUnitFormatter() const { return priceNoUnitFormatter_; }

  // The ICU locale of a language in Switzerland: "de_CH" for "de" and for no or an unknown language.
  static std::string localeForLanguage(const std::optional<std::string>& language);
  // The locale the formatters use now.
  std::string currentLocale() const;

  // The price formatter for "price" of "VLAdvertDetail" in the property registry.
  void registerPropertyFormatters();

 private:
  std::shared_ptr<const LanguageLookup> language_;
  std::shared_ptr<const PatternNumberFormatter> priceFormatter_;
  std::shared_ptr<const PatternNumberFormatter> priceNoUnitFormatter_;
};

}  // namespace app
