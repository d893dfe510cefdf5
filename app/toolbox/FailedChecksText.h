#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The failed-checks box as a member reads it. A validation lists its failed checks as keys, one a line
// ("#•VLValidationAdvertTitleEmpty", "#•AttributteId:17"); each becomes the sentence the text database
// holds for it in the app's language. An attribute's line ("#•AttributteId:N") names the attribute: its
// sentence has a "%@" for the name, which falls back to N when the catalogue does not know the attribute.
// A number or a date the form refused for an attribute has a line of its own ("#•AttributeNumberWhole:N",
// "#•AttributeNumberRange:N" with the catalogue's bounds after the name, "#•AttributeNumberInvalid:N",
// "#•AttributeDateInvalid:N"), and so has a text over its bound ("#•AttributeTextTooLong:N", the bound
// after the name).
struct FailedChecksText {
  using TextLookup = std::function<std::string(const std::string& key)>;
  using AttributeName = std::function<std::optional<std::string>(std::int64_t attributeId)>;

  static constexpr std::string_view kAttributeLinePrefix = "#•AttributteId:";
  static constexpr const char* kAttributeLineKey = "#•AttributteId:%d";
  static constexpr std::string_view kNumberWholePrefix = "#•AttributeNumberWhole:";
  static constexpr std::string_view kNumberRangePrefix = "#•AttributeNumberRange:";
  static constexpr std::string_view kNumberInvalidPrefix = "#•AttributeNumberInvalid:";
  static constexpr std::string_view kDateInvalidPrefix = "#•AttributeDateInvalid:";
  static constexpr std::string_view kTextTooLongPrefix = "#•AttributeTextTooLong:";

  // Null for null; lines stay in their order, joined by line feeds.
  static std::optional<std::string> shown(const std::optional<std::string>& keys, const TextLookup& text,
                                          const AttributeName& attributeName);
  // The keys with one line per field the member fills in, in their order: a field that fails several
  // checks keeps the first of them in this order (empty before too short before too few words); an
  // address that misses two or more of its zip, town and country is one line asking for the address;
  // the advert's missing price type and the price-type attribute's are one line; an attribute whose
  // number or date was refused has the refusal's line only, not the one asking to fill it in. Null for null.
  static std::optional<std::string> onePerField(const std::optional<std::string>& keys);
  // The text key of the box's heading for a validation's keys (read one line per field, as onePerField
  // reads them): that required fields are empty when every line asks for one (a category, a title, a
  // price, an attribute to fill in, ...); that entries need correcting when none does (a refused number or
  // date, a title too short, an invalid zip, the back-end refusing a filled field, a check without a known
  // line); both when both are there. The back-end's general "not accepted", which comes with each of its
  // verdicts, counts for neither. The required heading for null or nothing.
  static const char* headingKey(const std::optional<std::string>& keys);
  static constexpr const char* kHeadingRequired = "#Nicht alle Pflichtfelder ausgefullt";
  static constexpr const char* kHeadingCorrect = "apps.insertion.checks.correct";
  static constexpr const char* kHeadingRequiredAndCorrect = "apps.insertion.checks.requiredandcorrect";
  // The attribute's name in the app's language from the catalogue.
  static std::optional<std::string> catalogueAttributeName(std::int64_t attributeId);
};

}  // namespace app
