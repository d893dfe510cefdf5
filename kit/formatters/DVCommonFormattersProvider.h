#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/formatters/DVFormatters.h"

namespace kit {

// The shared toolbox of formatting and value-cleaning services: fixed-pattern date formatters, a decimal
// number formatter, a yes/no formatter, a registry of formatters per class and property, the e-mail
// check, phone-number cleaning and a few conversions. Thread-safe: the reply queue and the main thread
// both format dates; the fields may be replaced (a subclass replaces the decimal formatter).
class DVCommonFormattersProvider {
 public:
  using FormatterPtr = std::shared_ptr<const DVFormatter>;
  using DateFormatterPtr = std::shared_ptr<const DVDateFormatter>;

  DVCommonFormattersProvider();  // reads the default time zone once for the local date formatters
  virtual ~DVCommonFormattersProvider() = default;
  DVCommonFormattersProvider(const DVCommonFormattersProvider&) = delete;
  DVCommonFormattersProvider& operator=(const DVCommonFormattersProvider&) = delete;

  static DVCommonFormattersProvider& sharedDVCommonFormattersProvider();

  // Null helpers over JSON values.
  static std::optional<nlohmann::json> toNilIfNull(const nlohmann::json* object);
  static std::optional<nlohmann::json> toNilIfNullOrEmpty(const nlohmann::json* dictionary);
  // The named member of a JSON object; null when missing, JSON null, a number whose integer value is 0,
  // or an empty string.
  static std::optional<nlohmann::json> toNilIfNull(const nlohmann::json& object, const std::string& propertyName);
  // The value of a JSON object's key, or null when missing or JSON null.
  static std::optional<nlohmann::json> valueOrNilIfNullForKey(const nlohmann::json& dictionary, const std::string& key);

  // Whole-text check, linear time. Texts longer than kMaxEmailLength are refused without scanning.
  static constexpr std::size_t kMaxEmailLength = 254;
  static bool isValidEmail(std::string_view text);
  // Keeps only the decimal digits, in order.
  static std::string toPhoneNumberString(std::string_view text);
  // Unbroken standard base64 of the text's bytes.
  static std::string base64Encode(std::string_view text);
  // The week of the year of today (or of the given date) in the current calendar and locale.
  static std::int32_t calendarWeek();
  static std::int32_t calendarWeek(DVDate date);
  // "name=value" pieces joined by "&"; pieces without exactly one "=" or with an empty value are skipped,
  // a later name replaces an earlier one, nothing is decoded.
  static std::optional<std::map<std::string, std::string>> parametersFromQueryString(
      const std::optional<std::string>& text);

  // Formatter registry.
  void registerFormatter(FormatterPtr formatter, const std::string& propertyName, const std::string& className);
  FormatterPtr formatterForPropertyName(const std::string& propertyName, const std::string& className) const;

  // Formatting through a formatter: the boolean formatter writes "yes"/"no" (null for no value); a number
  // or date formatter writes the value; anything else gives null.
  std::optional<std::string> formatter(const FormatterPtr& formatter, const DVFormattable& value) const;
  std::optional<std::string> formatterInt(const FormatterPtr& formatter, std::int32_t value) const;
  std::optional<std::string> formatterFloat(const FormatterPtr& formatter, float value) const;
  std::optional<std::string> formatterDouble(const FormatterPtr& formatter, double value) const;

  // The same day at 00:00:00 in the default time zone.
  static DVDate dateWithoutTime(DVDate date);

  // Field accessors (copies of the shared pointers; the setters replace them).
  FormatterPtr decimalFormatter() const;
  void setDecimalFormatter(FormatterPtr formatter);
  DateFormatterPtr sortableDateFormatter() const;            // "yyyyMMdd"
  DateFormatterPtr shortDateFormatter() const;               // "dd.MM.yyyy"
  DateFormatterPtr shortStyleDateFormatter() const;          // "dd. MMMM yyyy"
  DateFormatterPtr shortDateAndTimeFormatter() const;        // "dd.MM.yyyy HH:mm:ss"
  DateFormatterPtr veryShortDateAndTimeFormatter() const;    // "dd.MM.yy HH:mm:ss"
  DateFormatterPtr httpHeaderDateFormatter() const;          // GMT, en_US
  DateFormatterPtr rfc3339DateFormatter() const;             // GMT, en_US
  FormatterPtr booleanFormatter() const;
  std::string localizedStringForYes() const;
  void setLocalizedStringForYes(std::string text);
  std::string localizedStringForNo() const;
  void setLocalizedStringForNo(std::string text);
  std::string localizedStringForMonths() const;
  void setLocalizedStringForMonths(std::string text);

 private:
  mutable std::mutex mutex_;
  FormatterPtr decimalFormatter_;
  DateFormatterPtr sortable_, shortDate_, shortStyle_, shortDateAndTime_, veryShortDateAndTime_, http_, rfc3339_;
  FormatterPtr boolean_;
  std::optional<std::map<std::string, std::map<std::string, FormatterPtr>>> registeredProperties_;
  std::string yes_ = "yes";
  std::string no_ = "no";
  std::string months_ = "months";
};

}  // namespace kit
