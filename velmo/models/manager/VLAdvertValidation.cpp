/*
 * Decides whether an advert verdict passes, splits the back-end's bit masks into single codes,
 * reads a rejected save's JSON body into a fresh record, and turns the recorded codes into bullet
 * lines for the insertion form. Lookup tables map each named code to its line. State, advert and
 * address codes without a line are left out of the text but still count in isValid(). The address
 * location codes are never listed.
 */
#include "velmo/models/manager/VLAdvertValidation.h"

#include <map>

#include <nlohmann/json.hpp>

#include "velmo/json/JsonReader.h"

namespace velmo {

namespace {

// A set passes when it is empty or holds only the placeholder 0. For example, {0} passes and {0,
// 2} fails.
bool passes(const VLAdvertValidation::Codes& codes) {
  for (auto code : codes)
    if (code != 0) return false;
  return true;
}

// Gives one code per set bit, looking at bits 0 to 62 only. For example, mask 0x8002 gives {2,
// 0x8000}.
VLAdvertValidation::Codes bitsOf(std::int64_t mask) {
  VLAdvertValidation::Codes codes;
  const auto bits = static_cast<std::uint64_t>(mask);
  for (unsigned bit = 0; bit < 63; ++bit) {
    const std::uint64_t value = std::uint64_t{1} << bit;
    if (bits & value) codes.insert(static_cast<std::int64_t>(value));
  }
  // An empty mask gives the placeholder, which means "checked, nothing found" rather than "nothing
  // recorded".
  if (codes.empty()) codes.insert(0);
  return codes;
}

// States 4 and 10 to 13 have no line here, so they make the record invalid without showing up in
// the text.
const std::map<std::int64_t, const char*>& stateLines() {
  static const std::map<std::int64_t, const char*> lines = {
      {VLInsertionDataStateFailAdvertAccessDenied, "#•VLInsertionDataStateFailAdvertAccessDenied"},
      {VLInsertionDataStateFailAdvertCategoryIsMissing, "#•VLInsertionDataStateFailAdvertCategoryIsMissing"},
      {VLInsertionDataStateFailAdvertHasNoContactAddress, "#•VLInsertionDataStateFailAdvertHasNoContactAddress"},
      {VLInsertionDataStateFailAdvertValidation, "#•VLInsertionDataStateFailAdvertValidation"},
      // State 21 ("only validated") is a success: it is never listed among the failed checks.
  };
  return lines;
}

const std::map<std::int64_t, const char*>& advertLines() {
  static const std::map<std::int64_t, const char*> lines = {
      {VLValidationAdvertLanguage, "#•VLValidationAdvertLanguage"},
      {VLValidationAdvertTitle, "#•VLValidationAdvertTitle"},
      {VLValidationAdvertTitleNumberOfWords, "#•VLValidationAdvertTitleNumberOfWords"},
      {VLValidationAdvertTitleEmpty, "#•VLValidationAdvertTitleEmpty"},
      {VLValidationAdvertDescription, "#•VLValidationAdvertDescription"},
      {VLValidationAdvertDescriptionEmptys, "#•VLValidationAdvertDescriptionEmptys"},
      {VLValidationAdvertPrice, "#•VLValidationAdvertPrice"},
  };
  return lines;
}

const std::map<std::int64_t, const char*>& addressLines() {
  static const std::map<std::int64_t, const char*> lines = {
      {VLValidationAddressCity, "#•VLValidationAddressCity"},
      {VLValidationAddressZip, "#•VLValidationAddressZip"},
      {VLValidationAddressZipLength, "#•VLValidationAddressZipLength"},
      {VLValidationAddressCountry, "#•VLValidationAddressCountry"},
      {VLValidationAddressPhone, "#•VLValidationAddressPhone"},
  };
  return lines;
}

// The address codes that a text over its bound sets, each with the line that says so.
const std::map<std::int64_t, const char*>& addressTooLongLines() {
  static const std::map<std::int64_t, const char*> lines = {
      {VLValidationAddressCity, "#•VLValidationAddressCityTooLong"},
      {VLValidationAddressCountry, "#•VLValidationAddressCountryTooLong"},
  };
  return lines;
}

// Ids 1, 207 and 208 match the manager's price, price type and insertion type attribute ids. Any
// other id gets its number appended, so 42 becomes "#•AttributteId:42".
std::string attributeLine(std::int64_t id) {
  switch (id) {
    case 1:
      return "#•ATTRIBUTE_PRICE";
    case 207:
      return "#•ATTRIBUTE_PRICE_TYPE";
    case 208:
      return "#•ATTRIBUTE_INSERTION_TYPE";
    default:
      return "#•AttributteId:" + std::to_string(id);
  }
}

// A bit mask of the verdict: missing or null is 0; a negative or non-integer value is refused.
std::optional<std::int64_t> maskOf(JsonReader& reader, const char* key) {
  // A missing or null key reads as 0, which maskOf passes through as an empty mask.
  const std::int64_t mask = reader.int64(key);
  // Marking the key as failed makes the whole verdict unreadable, so a negative mask never reaches
  // bitsOf.
  if (mask < 0) reader.fail(key);
  if (!reader.ok()) return std::nullopt;
  return mask;
}

}  // namespace

// The checks run in this order: contact type, the three error sets, the states, then the attribute
// sets. An empty states set passes, and so does any set that contains 21. For example, {3} fails
// and {21} passes.
bool VLAdvertValidation::isValid() const {
  if (!isContactTypeValid) return false;
  if (!passes(advertValidationError) || !passes(addressLocationValidationError) ||
      !passes(addressContactValidationError))
    return false;
  if (!states.empty() && !states.contains(VLInsertionDataStateSuccessAdvertOnlyValidated)) return false;
  return attributeGroupValidationErrors.empty() && attributeTextTooLong.empty();
}

VLAdvertValidation::Codes VLAdvertValidation::getAdvertValidationErrors(std::int64_t mask) { return bitsOf(mask); }

VLAdvertValidation::Codes VLAdvertValidation::getAddressValidationErrors(std::int64_t mask) { return bitsOf(mask); }

bool VLAdvertValidation::deserializeForOperationNamed(const std::string&, std::int32_t, const nlohmann::json& data) {
  JsonReader reader(data);
  if (!reader.ok()) return false;
  // Built apart and taken over only when the whole verdict reads.
  VLAdvertValidation verdict;
  // The verdict starts from a default record, so the app-only sets addressContactTooLong and
  // attributeTextTooLong come back empty after a successful read. "State" replaces every earlier
  // state with exactly one code.
  verdict.states = {reader.int64("State")};
  const auto advertMask = maskOf(reader, "AdvertValidationError");
  const auto contactMask = maskOf(reader, "AddressContactValidationError");
  const auto locationMask = maskOf(reader, "AddressLocationValidationError");
  verdict.isContactTypeValid = reader.boolean("ContactTypeValid");
  // A key that is present but null keeps the current ids. A missing key leaves the set empty.
  const bool keepGroups = reader.contains("AttributeGroupValidationErrors") && !reader.has("AttributeGroupValidationErrors");
  if (keepGroups) {
    verdict.attributeGroupValidationErrors = attributeGroupValidationErrors;
  } else if (const auto* groups = reader.array("AttributeGroupValidationErrors")) {
    // Each element must convert to an integer. The first one that does not fails the key and stops
    // the loop.
    for (const auto& element : *groups) {
      const auto id = JsonReader::toInt64(element);
      if (!id) {
        reader.fail("AttributeGroupValidationErrors");
        break;
      }
      verdict.attributeGroupValidationErrors.insert(*id);
    }
  }
  // Every exit before the assignment returns false and leaves *this untouched.
  if (!reader.ok() || !advertMask || !contactMask || !locationMask) return false;
  verdict.advertValidationError = getAdvertValidationErrors(*advertMask);
  verdict.addressContactValidationError = getAddressValidationErrors(*contactMask);
  verdict.addressLocationValidationError = getAddressValidationErrors(*locationMask);
  *this = std::move(verdict);
  return true;
}

std::optional<std::string> VLAdvertValidation::errorInfors() const {
  std::string text;
  // Each line is prefixed with a newline. The prefix of the first line is cut off at the end, so
  // "\nA\nB" is returned as "A\nB".
  auto append = [&](const std::string& line) {
    text += '\n';
    text += line;
  };
  auto appendListed = [&](const Codes& codes, const std::map<std::int64_t, const char*>& lines) {
    for (auto code : codes)
      if (auto it = lines.find(code); it != lines.end()) append(it->second);
  };
  appendListed(states, stateLines());
  appendListed(advertValidationError, advertLines());
  if (!isContactTypeValid) append("#•ValidationContactType");
  for (auto code : addressContactValidationError) {
    // A code takes its too-long line only when it is marked in addressContactTooLong and has such
    // a line (city 1, country 64). A marked zip code 8 still gets the plain zip line.
    const auto& lines = addressContactTooLong.contains(code) && addressTooLongLines().contains(code)
                            ? addressTooLongLines()
                            : addressLines();
    if (auto it = lines.find(code); it != lines.end()) append(it->second);
  }
  for (auto id : attributeGroupValidationErrors) append(attributeLine(id));
  for (auto id : attributeTextTooLong) append("#•AttributeTextTooLong:" + std::to_string(id));
  // With nothing appended the text is empty, so the answer is null rather than an empty string.
  if (text.size() < 2) return std::nullopt;
  return text.substr(1);
}

}  // namespace velmo
