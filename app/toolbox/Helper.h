#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/formatters/DVFormatters.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "velmo/models/base/TypedId.h"

namespace velmo {
class AttributeOption;
}
namespace ui {
class Font;
class Label;
class Painter;
}  // namespace ui

namespace app {

// The listing pixel's device channel.
enum ClientChannel : std::int32_t { ClientChannelPhone = 2, ClientChannelTablet = 5 };

// Class-operation toolbox of the app shell: blank tests, number, price and date texts, user defaults
// that treat JSON null as absent, the documents folder, web links, the e-mail form's sender and the
// values of the listing pixel. Main thread, except the number and price texts (any thread).
class Helper {
 public:
  using Options = std::vector<std::shared_ptr<velmo::AttributeOption>>;

  // True for no text, the JSON null, and a text that is empty once white space and line breaks (Unicode
  // White_Space) are trimmed from both ends. A JSON value that is neither null nor a string is not empty
  // text, so false.
  static bool isEmptyText(std::string_view text);
  static bool isEmptyText(const std::string& text) { return isEmptyText(std::string_view(text)); }
  static bool isEmptyText(const char* text) { return text == nullptr || isEmptyText(std::string_view(text)); }
  static bool isEmptyText(const std::optional<std::string>& text);
  static bool isEmptyText(const nlohmann::json& value);
  // The same trimming; null for blank text.
  static std::optional<std::string> removeEndSpaceAndNewLineFrom(const std::optional<std::string>& text);

  // A label on the smallest whole-point rectangle that holds the frame: clear, not opaque, unlimited lines.
  static std::shared_ptr<ui::Label> labelWithFrame(const ui::Rect& frame, const ui::Font& font, ui::Color color,
                                                   const std::optional<std::string>& text);
  // The text's size and drawing as StringExtended measures and draws them (0 for no text).
  static double widthForText(const std::optional<std::string>& text, double height, const ui::Font& font);
  static double heightForText(const std::optional<std::string>& text, double width, const ui::Font& font);
  static void drawText(ui::Painter& painter, const std::optional<std::string>& text, const ui::Rect& frame,
                       const ui::Font& font, ui::Color color);

  // A list that is there and has elements.
  template <class T>
  static bool isValidArray(const std::optional<std::vector<T>>& list) {
    return list && !list->empty();
  }
  static bool isValidArray(const nlohmann::json& value) { return value.is_array() && !value.empty(); }

  // Copies sorted by name (byte order, a missing name first) or by numeric value; stable. Empty lists
  // and no list come back as they are.
  static std::optional<Options> alphabeticallySortedAvailableOptions(const std::optional<Options>& options,
                                                                     bool ascending);
  static std::optional<Options> numericallySortedAvailableOptions(const std::optional<Options>& options,
                                                                  bool ascending);

  // A finite value without a fraction (tested in double precision, so large whole prices are whole).
  static bool isInteger(double value);

  // "dd.MM.yyyy" in the device's time zone; null for no date.
  static std::optional<std::string> stringFromDate(const std::optional<kit::DVDate>& date);
  // Numbers and prices are written with the separators of the app's language in Switzerland (de_CH,
  // fr_CH, it_CH), whatever the machine's locale (see KivanoDataFormatter).
  static std::string formattedInt(std::int32_t value);
  static std::string formattedDouble(double value);
  // Whole: "CHF 1’250.-" (the locale's separators for money); otherwise "CHF 1’250.50".
  static std::string formattedPrice(double value);
  // Whole: grouped number and ".-" whatever the locale; otherwise two decimals.
  static std::string formattedPriceNoUnit(double value);
  // Null for 0; type 6 (integer) writes the value truncated toward zero, other types as a decimal.
  static std::optional<std::string> formattedNumber(double value, std::int32_t attributeType);
  // Attributes that hold a year (shown without grouping): 4, 82, 108, 155.
  static bool isYearAttribute(velmo::AttributeId attributeId);

  // Web links. The opener says whether the system could open the link; the app installs the real one.
  using UrlOpener = std::function<bool(const std::string& url)>;
  static void setUrlOpener(UrlOpener opener);
  // Rewrites the link for the test stage, opens it when the opener can, and logs the link passed in.
  // True when the opener took the link.
  static bool openURL(const std::string& link);
  // The link as it is, without the test-stage rewrite (a store link has no test stage); logged likewise.
  static void openURLUnchanged(const std::string& link);
  // The link text's "%@" placeholders filled with the URL-encoded token (no other "%" is touched, so a
  // link holding "%20" stays intact), then opened as openURL does. The log shows the token redacted.
  static void openLink(const std::string& linkFormat, const std::string& token);
  // Unchanged when the live back-end is chosen; otherwise the web hosts swapped for the test stage's
  // (tablet: the public site's first label; phone: the mobile host). Applying it twice changes nothing more.
  static std::string urlForTesting(const std::string& link);
  // The site's name in a link: the host's label in front of its public suffix ("kivano" for
  // "https://www.kivano.ch/x" and "https://kivano.ch"); "" for blank input, a one-label host or an
  // IP address.
  static std::string domainFromStringUrl(const std::optional<std::string>& link);

  // The e-mail form's sender: blank text removes the stored value.
  static constexpr const char* kNameSenderKey = "kNameSender";
  static constexpr const char* kEmailSenderKey = "kEmailSender";
  static void saveSenderName(const std::optional<std::string>& name);
  static void saveSenderEmail(const std::optional<std::string>& email);
  // The stored value; when blank, the logged-in member's value that the caller passes (null when nobody
  // is logged in). The result is stored back (null removes the key).
  static std::optional<std::string> senderName(const std::optional<std::string>& loggedInMemberUsername);
  static std::optional<std::string> senderEmail(const std::optional<std::string>& loggedInMemberEmail);
  // The same with the API client's current member.
  static std::optional<std::string> senderName();
  static std::optional<std::string> senderEmail();
  // The same reading without storing anything: a form prefilled from the member who is logged in now
  // must not hand that member's name and address to whoever uses the device after the log-out.
  static std::optional<std::string> readSenderName(const std::optional<std::string>& loggedInMemberUsername);
  static std::optional<std::string> readSenderEmail(const std::optional<std::string>& loggedInMemberEmail);

  // Files in the documents (data) folder.
  static void deleteFileAtPath(const std::filesystem::path& path);
  static std::filesystem::path pathForPublicFile(const std::string& fileName);
  static std::filesystem::path publicDataPath();

  // User defaults: JSON null reads as absent; storing null removes the key; every write is saved at once.
  static nlohmann::json objectForKey(const std::string& key);
  static void saveObject(const nlohmann::json& object, const std::string& key);

  static std::string appVersion();
  static std::string appBuildNumber();
  static std::int32_t pixelTrackingChannel();
  // "preferredLanguageCode" as stored (null when it is not a text).
  static std::optional<std::string> pixelTrackingCurrentLanguage();
};

}  // namespace app
