#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/formatters/DVFormatters.h"
#include "velmo/models/base/TypedId.h"

namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailAttribute;
}  // namespace velmo

namespace app {

// Presentation rules of an advert: booked products and the listing type, type titles, the picture size
// to show, the text of an attribute value, the seller's language and the state names. The rules take
// the advert's values, so they hold for any advert record.
class AdvertDetailHelper {
 public:
  static std::vector<std::int32_t> premiumIds();
  static std::vector<std::int32_t> prestigeIds();
  // The premium list followed by the prestige list.
  static std::vector<std::int32_t> topProductIds();
  static bool isPremium(const std::vector<std::int32_t>& productIds);
  static bool isPrestige(const std::vector<std::int32_t>& productIds);
  static bool isHighlight(const std::vector<std::int32_t>& productIds);
  // "Prestige", else "Premium", else "Express".
  static std::string listingType(const std::vector<std::int32_t>& productIds);
  // The localized title of an advert type; 3 and 4 share one, unknown types read "undefined".
  static std::string getAdvertTypeTitle(std::int32_t advertType);

  // The pictures of an advert by size (1 original ... 5 tiny) and its thumbnail.
  struct PicturePaths {
    std::vector<std::string> original, large, medium, small, tiny;
    std::optional<std::string> thumbnail;
  };
  // The first non-empty list from the asked size down to tiny; else the thumbnail alone; else empty.
  static std::vector<std::string> chooseSuitableImages(const PicturePaths& pictures, std::int32_t pictureSize);

  // One attribute value of an advert as the advert page shows it.
  struct AttributeValue {
    std::int32_t attributeId = 0;
    std::int32_t attributeType = 0;
    std::optional<std::string> unit = std::nullopt;  // in the current language
    std::optional<std::string> inputText = std::nullopt;
    std::optional<double> inputNumber = std::nullopt;
    std::optional<kit::DVDate> inputDate = std::nullopt;
    std::optional<std::string> entryName = std::nullopt;  // the name of the chosen entry, for the selection types
  };
  // Text: the input; numbers: null without a number, else a year as a whole number, "CHF" units as a
  // price, else the number (null for 0), with " unit" appended; date: "dd.MM.yyyy"; yes/no: the chosen
  // entry's name, else the localized yes (a number other than 0) or no (a number 0), else null; type 5:
  // the entry's name, else its text; other types: the entry's name.
  static std::optional<std::string> valueOfAdvertDetailAttribute(const AttributeValue& value);

  // The localized "apps.sellerlanguage.<code>" when the seller's language is set and differs from the
  // app's; otherwise null.
  static std::optional<std::string> sellerLanguageText(const std::optional<std::string>& sellerLanguage);
  // The name of an advert state (through the text lookup); null for a state without one.
  static std::optional<std::string> advertStateName(std::int32_t state);

  // The same rules over an advert record (null adverts give NO, "" or null).
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;
  using AttributePtr = std::shared_ptr<velmo::VLAdvertDetailAttribute>;
  static bool isPremiumAdvertDetail(const AdvertPtr& advert);
  static bool isPrestigeAdvertDetail(const AdvertPtr& advert);
  static bool isHighlightAdvertDetail(const AdvertPtr& advert);
  static std::string listingTypeAdvertDetail(const AdvertPtr& advert);
  static std::vector<std::string> chooseSuitableImagesForAdvertDetail(const AdvertPtr& advert, std::int32_t pictureSize);
  static std::optional<std::string> sellerLanguageTextForAdvertDetail(const AdvertPtr& advert);
  static std::optional<std::string> valueOfAdvertDetailAttribute(const AttributePtr& value);
  static AttributePtr advertDetailAttributeById(velmo::AttributeId attributeId, const std::vector<AttributePtr>& values);
  static std::optional<std::string> advertStateName(const AdvertPtr& advert);
};

}  // namespace app
