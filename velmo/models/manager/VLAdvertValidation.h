#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace velmo {

// Preconditions of an insertion (the states set).
enum VLInsertionDataState : std::int32_t {
  VLInsertionDataStateFailAdvertAccessDenied = 2,         // no logged-in, SMS-validated member with the member role
  VLInsertionDataStateFailAdvertCategoryIsMissing = 3,    // no category (also: a category id below 1, see the manager)
  VLInsertionDataStateFailAdvertCategoryInvalid = 4,      // setCategory with a category without a positive id
  VLInsertionDataStateFailAdvertHasNoContactAddress = 5,
  VLInsertionDataStateFailAdvertValidation = 6,           // the back-end's validation failed
  VLInsertionDataStateFailPictureNotFound = 10,
  VLInsertionDataStateFailTooManyPictures = 11,
  VLInsertionDataStateFailPictureType = 12,
  VLInsertionDataStateFailPictureTooLarge = 13,
  VLInsertionDataStateSuccessAdvertOnlyValidated = 21,    // every precondition passed
};

// Advert field errors, one bit each.
enum VLValidationAdvertError : std::int32_t {
  VLValidationAdvertLanguage = 1,
  VLValidationAdvertTitle = 2,
  VLValidationAdvertTitleNumberOfWords = 8,
  VLValidationAdvertTitleEmpty = 256,
  VLValidationAdvertDescription = 1024,
  VLValidationAdvertDescriptionEmptys = 0x4000,
  VLValidationAdvertPrice = 0x8000,
};

// Contact-address (and, from the back-end, location) errors, one bit each.
enum VLValidationAddressError : std::int32_t {
  VLValidationAddressCity = 1,
  VLValidationAddressZip = 8,
  VLValidationAddressZipLength = 16,
  VLValidationAddressCountry = 64,
  VLValidationAddressPhone = 256,
};

// The verdict on an advert under insertion: failed preconditions, wrong fields of the advert and of its
// address, whether the contact type is usable, and mandatory attributes without a value. The advert
// manager builds it field by field; a rejected save brings the back-end's verdict in the same form.
//
// In the three error sets 0 is a placeholder ("checked, nothing found"); an empty set means nothing was
// recorded. A set passes only when it holds no code other than 0: the placeholder never hides a real code.
// The sets are ordered, so the bullet text lists codes in ascending order. Held in memory only. Main thread.
class VLAdvertValidation {
 public:
  using Codes = std::set<std::int64_t>;

  Codes states;
  Codes advertValidationError;
  Codes addressContactValidationError;
  Codes addressLocationValidationError;
  bool isContactTypeValid = true;
  Codes attributeGroupValidationErrors;  // attribute ids; no placeholder
  // Why a code was recorded, where "not filled in" would mislead: the address codes of the city (1) and
  // the country (64) set for a text over its bound rather than an empty one, and the attributes whose
  // text is over the bound of an attribute's text. Both kept by this app alone; each makes the record
  // invalid.
  Codes addressContactTooLong;
  Codes attributeTextTooLong;

  bool isValid() const;

  // Every bit set in the mask, each as its own code; {0} for an empty mask. Bits the app has no name for
  // (the back-end may add some) are kept, so they still make the record invalid.
  static Codes getAdvertValidationErrors(std::int64_t mask);
  static Codes getAddressValidationErrors(std::int64_t mask);

  // Reads the back-end's verdict, the body of a rejected save ("State", "AdvertValidationError",
  // "AddressContactValidationError", "AddressLocationValidationError", "ContactTypeValid",
  // "AttributeGroupValidationErrors"). A missing key reads as 0, false or an empty set; a null group list
  // keeps the current attribute set. A body that is not an object, or a value of the wrong type, changes
  // nothing and answers false.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data);

  // The bullet text of the insertion form: one line per listed code, null when there is nothing to list.
  // A code set for a text over its bound has a line of its own that says so
  // ("#•VLValidationAddressCityTooLong", "#•AttributeTextTooLong:N").
  std::optional<std::string> errorInfors() const;
};

}  // namespace velmo
