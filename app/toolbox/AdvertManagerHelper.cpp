/*
 * Builds the insertion form's texts: a label for the contact type, a two-line postal address from
 * whichever of street, zip and city are present, the list of picture paths, and the position of
 * the first regular-expression match. The functions keep no state. matchInString uses ICU and
 * reports positions in UTF-16 units, the count ICU's UnicodeString uses.
 */
#include "app/toolbox/AdvertManagerHelper.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "app/toolbox/ArrayExtended.h"
#include "app/toolbox/StringExtended.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLPicture.h"

namespace app {

std::optional<std::string> AdvertManagerHelper::contactTextFromContactType(std::int32_t contactType) {
  switch (contactType) {
    case 1:
      return "#Form";
    case 2:
      return "#Phone";
    case 3:
      return "#Form & Phone";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> AdvertManagerHelper::addressToString(const std::optional<std::string>& street,
                                                                const std::optional<std::string>& zip,
                                                                const std::optional<std::string>& city) {
  std::optional<std::string> text;
  // Street goes on its own line, and zip and city share the next, joined by a space. Example:
  // street "Main Street 1", no zip, city "Bern" gives "Main Street 1\nBern".
  if (street && zip && city) {
    text = *street + "\n" + *zip + " " + *city;
  } else if (street && zip) {
    text = *street + "\n" + *zip;
  } else if (street && city) {
    text = *street + "\n" + *city;
  } else if (zip && city) {
    text = *zip + " " + *city;
  } else {
    // At most one part is present here, and it stands alone; with none, the text stays null and
    // null is returned.
    text = zip ? zip : city ? city : street;
  }
  if (!text) return std::nullopt;
  return StringExtended::stringByRemovingNewLinesAndWhitespace(*text);
}

std::optional<std::string> AdvertManagerHelper::addressToString(const std::shared_ptr<velmo::VLAddress>& address) {
  if (!address) return std::nullopt;
  return addressToString(address->street(), address->zip(), address->city());
}

std::vector<std::string> AdvertManagerHelper::imagesLinkFromPictures(
    const std::vector<std::shared_ptr<velmo::VLPicture>>& pictures) {
  std::vector<std::string> links;
  for (const auto& picture : pictures) {
    if (!picture) continue;
    if (auto path = picture->filePath()) links.push_back(std::move(*path));
  }
  return links;
}

AdvertManagerHelper::Range AdvertManagerHelper::matchInString(const std::string& text, const std::string& pattern) {
  const Range none{ArrayExtended::kNotFound, 0};
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
  // A pattern that does not compile, such as "(", gives the not-found range rather than an error.
  if (U_FAILURE(status) || !compiled) return none;
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  // The pattern and the input are declared before the matcher, so they are destroyed after it;
  // ICU's matcher keeps references to both.
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status) || !matcher || !matcher->find()) return none;
  const auto start = matcher->start(status);
  const auto end = matcher->end(status);
  if (U_FAILURE(status)) return none;
  // ICU indices count UTF-16 units, so a match after an emoji starts two units, not one, past it;
  // the length is end minus start.
  return Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

}  // namespace app
