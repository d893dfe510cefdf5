/*
 * Keeps one advert while it is created or edited. Each setter stores its value in the advert
 * detail, reruns that field's rules, and records the failed codes in advertValidation_, which the
 * form shows. Pictures are checked against their file before they go into the picture list.
 * validateLocally reruns every rule on the whole advert. asyncSendAdvert then runs a chain: save,
 * post pictures, activate (a draft skips activation), and finally reopens the stored advert.
 * Everything asserts or expects the main thread, and a manager is usable only after init or
 * initWithAdvert.
 */
#include "velmo/models/manager/VLAdvertManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/MainQueue.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

namespace {

using Codes = VLAdvertValidation::Codes;

// Unicode code points of UTF-8 text (continuation bytes are not counted).
std::size_t characterCount(const std::optional<std::string>& text) {
  if (!text) return 0;
  // A byte of the form 10xxxxxx only continues a character, so "Zürich" (7 bytes, ü being C3 BC)
  // counts 6.
  return static_cast<std::size_t>(
      std::count_if(text->begin(), text->end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Pieces between single spaces: "a b" 2, "a  b" 3, "" 1.
std::size_t wordCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1; }

// True only for a present but empty text; a null text is not "empty" here. The field rules
// therefore never flag null, and the presence checks in validateLocally cover it.
bool isEmptyText(const std::optional<std::string>& text) { return text && text->empty(); }
bool isNullOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// The number a text begins with (after white space, with an optional sign); 0 for null or no digit.
long long leadingInteger(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::size_t i = 0;
  while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i]))) ++i;
  bool negative = false;
  // The sign is consumed and remembered, so "  -0012ab" gives -12; "abc" gives 0, the same as
  // "0000".
  if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) negative = (*text)[i++] == '-';
  long long value = 0;
  for (; i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i])); ++i) {
    // Clamped at 2^40, so an arbitrarily long run of digits cannot overflow long long.
    value = std::min<long long>(value * 10 + ((*text)[i] - '0'), 1LL << 40);
  }
  return negative ? -value : value;
}

std::string lowerExtension(const std::string& path) {
  // extension() keeps the dot, as in ".JPG"; it is stripped and the rest lower-cased, so
  // "/x/IMG.JPG" gives "jpg" and a name without an extension gives "".
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Adds and clears codes of one setter call and remembers whether any rule added one.
class Rules {
 public:
  // Any added code marks the call as failed. clear never touches passed_, so a Rules that set
  // nothing reports true.
  void add(Codes& codes, std::int64_t code) {
    codes.insert(code);
    passed_ = false;
  }
  static void clear(Codes& codes, std::int64_t code) { codes.erase(code); }
  // The codes persist in the record's sets across calls, while each setter makes a fresh Rules, so
  // passed() reflects only the rules of that call.
  void set(Codes& codes, std::int64_t code, bool failed) {
    if (failed)
      add(codes, code);
    else
      clear(codes, code);
  }
  bool passed() const { return passed_; }

 private:
  bool passed_ = true;
};

bool isPriceTypeWithoutAmount(std::int32_t entryId) {
  // Both the negotiable and the free entry carry no amount; price handling and the mandatory check
  // use this to drop the price.
  return entryId == VLAdvertManager::kPriceTypeNegotiableEntryId || entryId == VLAdvertManager::kPriceTypeFreeEntryId;
}

}  // namespace

// ----- construction ---------------------------------------------------------------------------------

VLAdvertManager::Ptr VLAdvertManager::init() {
  auto manager = std::make_shared<VLAdvertManager>();
  // Only init resets; initWithAdvert keeps a default record and runs no draft check.
  manager->reset();
  return manager;
}

VLAdvertManager::Ptr VLAdvertManager::initWithAdvert(AdvertPtr advert) {
  auto manager = std::make_shared<VLAdvertManager>();
  manager->advert_ = std::move(advert);
  // The list is built from the advert it is given, so it reads that advert's id and pictures.
  manager->pictureList_ = VLPictureList::initWithAdvert(manager->advert_);
  return manager;
}

void VLAdvertManager::reset() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto advert = VLAdvertDetail::create();
  // A new advert always gets an address, so the address setters and the contact checks find one.
  advert->setAddress(VLAddress::create());
  advertValidation_ = VLAdvertValidation();
  // Built from the new advert before advert_ is replaced, so the list and advert_ always belong to
  // the same advert.
  pictureList_ = VLPictureList::initWithAdvert(advert);
  advert_ = std::move(advert);
  // Fills the fresh record with the codes of a still-empty draft, so the form opens already
  // showing what is missing.
  validateMinimumRequirementsForDraft();
}

std::shared_ptr<VLMember> VLAdvertManager::currentLoggedMember() const {
  auto client = modelContext()->apiClient();
  // Null when there is no API client, which memberMayInsert treats as "may not insert".
  return client ? client->currentMember() : nullptr;
}

// ----- pictures -------------------------------------------------------------------------------------

std::pair<bool, bool> VLAdvertManager::pictureChecks(const std::string& filePath, const PictureFile& file) {
  auto& states = advertValidation_.states;
  // Both checks set and clear their own state, so a later good file removes the codes left by an
  // earlier bad one.
  const bool sizePasses = file.verdict != PictureFile::Verdict::kTooLarge;
  // The name must say jpg, png or gif (the upload types its part by it) and the bytes must be one.
  const std::string extension = lowerExtension(filePath);
  const bool named = extension == "jpg" || extension == "png" || extension == "gif";
  // An oversized file is not read as an accepted picture; it still passes the type check when its
  // format was recognised, so it reports only the size failure.
  const bool typePasses = named && (file.accepted() || (!sizePasses && !file.format.empty()));
  if (sizePasses)
    states.erase(VLInsertionDataStateFailPictureTooLarge);
  else
    states.insert(VLInsertionDataStateFailPictureTooLarge);
  if (typePasses)
    states.erase(VLInsertionDataStateFailPictureType);
  else
    states.insert(VLInsertionDataStateFailPictureType);
  return {sizePasses, typePasses};
}

bool VLAdvertManager::checkPictureSize(const std::string& filePath) {
  // Each of these two checks reads the file on its own; checkPictureFile reads it once for both.
  return pictureChecks(filePath, PictureFile::read(filePath, kMaxPictureBytes)).first;
}

bool VLAdvertManager::checkPictureMimeType(const std::string& filePath) {
  return pictureChecks(filePath, PictureFile::read(filePath, kMaxPictureBytes)).second;
}

std::optional<std::pair<bool, bool>> VLAdvertManager::checkPictureFile(const std::optional<std::string>& filePath) {
  auto& states = advertValidation_.states;
  // Read once: the size, the type and what the upload sends come from the same bytes.
  const PictureFile file = isNullOrEmpty(filePath) ? PictureFile{} : PictureFile::read(*filePath, kMaxPictureBytes);
  // A missing file sets only the not-found state and gives no result, so the callers stop before
  // they look at size or type.
  if (file.verdict == PictureFile::Verdict::kNotFound) {
    states.insert(VLInsertionDataStateFailPictureNotFound);
    return std::nullopt;
  }
  // Cleared here, so a not-found code from an earlier attempt does not outlive a file that exists.
  states.erase(VLInsertionDataStateFailPictureNotFound);
  return pictureChecks(*filePath, file);
}

bool VLAdvertManager::addPictureByFilePath(const std::optional<std::string>& filePath) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto& states = advertValidation_.states;
  const auto checks = checkPictureFile(filePath);
  if (!checks) return false;
  // The count comes from the original-size map. Once the list holds kMaxPictures pictures, even a
  // good file is refused.
  if (getPictures().size() >= static_cast<std::size_t>(kMaxPictures)) {
    states.insert(VLInsertionDataStateFailTooManyPictures);
    return false;
  }
  states.erase(VLInsertionDataStateFailTooManyPictures);
  // The too-many state has already been settled for this attempt; size and type decide only after
  // that.
  if (!checks->first || !checks->second) return false;
  pictureList_->addPictureWithFilePath(*filePath);
  return true;
}

bool VLAdvertManager::replacePictureByFilePath(const std::optional<std::string>& filePath,
                                               const PicturePtr& oldPicture) {
  KIVANO_ASSERT_MAIN_THREAD();
  const auto checks = checkPictureFile(filePath);
  // The count is not checked, since a replacement keeps it unchanged. A null oldPicture fails only
  // after the picture states have been updated.
  if (!checks || !checks->first || !checks->second || !oldPicture) return false;
  pictureList_->replacePicture(oldPicture, *filePath);
  return true;
}

bool VLAdvertManager::swapPictures(const PicturePtr& first, const PicturePtr& second) {
  // Always reports true and forwards to the list; the same holds for removePicture.
  pictureList_->swapPicture(first, second);
  return true;
}

bool VLAdvertManager::removePicture(const PicturePtr& picture) {
  pictureList_->removePicture(picture);
  return true;
}

VLPictureList::PictureMap VLAdvertManager::getPictures() const {
  // Without a list the result is an empty map, which counts as zero pictures.
  return pictureList_ ? pictureList_->getPicturesBySize(VLPicture::kOriginal) : VLPictureList::PictureMap{};
}

// ----- field rules ----------------------------------------------------------------------------------

bool VLAdvertManager::titleRules(const std::optional<std::string>& title) {
  Rules rules;
  auto& errors = advertValidation_.advertValidationError;
  // An empty title sets all three codes: Empty here, Title because 0 < 10, and NumberOfWords
  // because "" is one piece.
  rules.set(errors, VLValidationAdvertTitleEmpty, isEmptyText(title));
  const std::size_t length = characterCount(title);
  // Every category, cars (113) included, shows the title row and takes a title by the same rule.
  rules.set(errors, VLValidationAdvertTitle, !title || length < 10 || length > 100);
  rules.set(errors, VLValidationAdvertTitleNumberOfWords, !title || wordCount(*title) < 3);
  return rules.passed();
}

bool VLAdvertManager::descriptionRules(const std::optional<std::string>& description) {
  Rules rules;
  auto& errors = advertValidation_.advertValidationError;
  rules.set(errors, VLValidationAdvertDescriptionEmptys, isEmptyText(description));
  // A description has no lower length bound, only at least three space-separated pieces and no
  // more than 4000 code points.
  rules.set(errors, VLValidationAdvertDescription,
            !description || wordCount(*description) < 3 || characterCount(description) > 4000);
  return rules.passed();
}

bool VLAdvertManager::languageRules(const std::optional<std::string>& language) {
  Rules rules;
  // Matched exactly, so "DE" or "de-CH" fails.
  const bool known = language && (*language == "de" || *language == "fr" || *language == "it" || *language == "en");
  rules.set(advertValidation_.advertValidationError, VLValidationAdvertLanguage, !known);
  return rules.passed();
}

bool VLAdvertManager::addressRules(const std::optional<std::string>& zip, const std::optional<std::string>& city,
                                   const std::optional<std::string>& countryCode) {
  Rules rules;
  auto& errors = advertValidation_.addressContactValidationError;
  // A null city passes here (not empty, 0 code points); it is flagged by validateLocally's
  // presence checks.
  rules.set(errors, VLValidationAddressCity, isEmptyText(city) || characterCount(city) > 30);
  rules.set(errors, VLValidationAddressCountry, isEmptyText(countryCode) || characterCount(countryCode) > 30);
  // A text over its bound is told apart from an empty one: the member looks for what is wrong.
  auto& tooLong = advertValidation_.addressContactTooLong;
  // The too-long set is rebuilt from this call's values, so a shortened city drops its mark.
  Rules::clear(tooLong, VLValidationAddressCity);
  Rules::clear(tooLong, VLValidationAddressCountry);
  if (characterCount(city) > 30) tooLong.insert(VLValidationAddressCity);
  if (characterCount(countryCode) > 30) tooLong.insert(VLValidationAddressCountry);
  // "8001" passes, while "abc" and "0000" fail, because both give a leading integer of 0.
  rules.set(errors, VLValidationAddressZip, isEmptyText(zip) || leadingInteger(zip) == 0);
  // Swiss zips have four digits, whichever case the code is written in.
  if (countryCode && countryCode->size() == 2 && std::tolower(static_cast<unsigned char>((*countryCode)[0])) == 'c' &&
      std::tolower(static_cast<unsigned char>((*countryCode)[1])) == 'h')
    rules.set(errors, VLValidationAddressZipLength, characterCount(zip) >= 5);
  return rules.passed();
}

bool VLAdvertManager::phoneRules(const std::optional<std::string>& phone) {
  Rules rules;
  // The phone is optional: only a present text longer than 30 code points fails.
  rules.set(advertValidation_.addressContactValidationError, VLValidationAddressPhone,
            !isEmptyText(phone) && characterCount(phone) > 30);
  return rules.passed();
}

bool VLAdvertManager::attributeTextRules() {
  auto& tooLong = advertValidation_.attributeTextTooLong;
  // Recomputed from scratch over every value the advert holds, keyed by attribute id; the Rules
  // object is not used here.
  tooLong.clear();
  for (const auto& value : advert_->attributes())
    if (value && characterCount(value->inputText()) > kMaxAttributeTextCharacters) tooLong.insert(value->attributeId());
  return tooLong.empty();
}

bool VLAdvertManager::contactTypeRules(std::int32_t contactType) {
  // At least one of the form or phone bits must be set.
  const bool kindChosen = (contactType & (VLContactTypeForm | VLContactTypePhone)) != 0;
  bool phoneMissing = false;
  if (contactType & VLContactTypePhone) {
    auto address = advert_->address();
    // The phone bit needs a non-empty private phone. setPhonePrivate does not rerun this check, so
    // a phone added after the contact type is seen only by setContactType or validateLocally.
    phoneMissing = !address || isNullOrEmpty(address->phonePrivate());
  }
  advertValidation_.isContactTypeValid = kindChosen && !phoneMissing;
  return advertValidation_.isContactTypeValid;
}

bool VLAdvertManager::memberMayInsert() const {
  auto member = currentLoggedMember();
  // All four member flags must hold; with no member, insertion is refused.
  return member && member->isLoggedIn() && member->isSmsValidated() && member->isMember();
}

// ----- field setters --------------------------------------------------------------------------------

bool VLAdvertManager::setTitle(const std::optional<std::string>& title) {
  KIVANO_ASSERT_MAIN_THREAD();
  // The value is stored even when its rules fail, so the advert always holds what the member
  // typed.
  advert_->setTitle(title);
  return titleRules(title);
}

bool VLAdvertManager::setDescription(const std::optional<std::string>& description) {
  KIVANO_ASSERT_MAIN_THREAD();
  advert_->setDescription(description);
  return descriptionRules(description);
}

bool VLAdvertManager::setLanguage(const std::optional<std::string>& language) {
  KIVANO_ASSERT_MAIN_THREAD();
  advert_->setLanguage(language);
  return languageRules(language);
}

bool VLAdvertManager::setPriceType(const EntryPtr& entry) {
  KIVANO_ASSERT_MAIN_THREAD();
  Rules rules;
  // Fails for a null entry or an entry that belongs to another attribute.
  rules.set(advertValidation_.attributeGroupValidationErrors, kPriceTypeAttributeId,
            !entry || entry->attributeId() != kPriceTypeAttributeId);
  // Creates the price-type value if the advert has none yet.
  auto priceType = getAdvertDetailAttribute(AttributeId(kPriceTypeAttributeId));
  priceType->setAttributeEntry(entry);
  priceType->setAttributeEntryId(entry ? entry->id() : 0);
  // For a price type without an amount, setPrice(0) runs and its result replaces this call's,
  // which also clears the price-type code set above.
  if (entry && isPriceTypeWithoutAmount(entry->id())) return setPrice(0);
  return rules.passed();
}

bool VLAdvertManager::setPrice(double price) {
  KIVANO_ASSERT_MAIN_THREAD();
  Rules rules;
  auto priceType = getAdvertDetailAttribute(AttributeId(kPriceTypeAttributeId));
  // With no price type chosen, the advert-price code and both group codes are set together.
  const bool hasEntry = priceType->attributeEntry() != nullptr;
  rules.set(advertValidation_.advertValidationError, VLValidationAdvertPrice, !hasEntry);
  rules.set(advertValidation_.attributeGroupValidationErrors, kPriceAttributeId, !hasEntry);
  rules.set(advertValidation_.attributeGroupValidationErrors, kPriceTypeAttributeId, !hasEntry);
  if (hasEntry && isPriceTypeWithoutAmount(priceType->attributeEntryId())) {
    // No amount is sent at all: an amount held from before must not go out as a price of 0.
    removeAttributeValues(kPriceAttributeId);
    advert_->setPrice(0);
    return rules.passed();
  }
  auto priceValue = getAdvertDetailAttribute(AttributeId(kPriceAttributeId));
  priceValue->setInputNumber(price);
  advert_->setPrice(price);
  // A positive amount only needs a price type; with none chosen the amount is stored and the call
  // returns false.
  if (price > 0) return rules.passed();
  // No amount: the price type becomes "free" (which sets the price to 0 in turn).
  auto free = VLAttributeEntry::getById(kPriceTypeFreeEntryId);
  if (!free) {
    // If the free entry is missing from the master data, the price type is marked wrong and the
    // amount stays stored.
    advertValidation_.attributeGroupValidationErrors.insert(kPriceTypeAttributeId);
    return false;
  }
  return setPriceType(free);
}

bool VLAdvertManager::setInsertionType(const EntryPtr& entry) {
  KIVANO_ASSERT_MAIN_THREAD();
  Rules rules;
  rules.set(advertValidation_.attributeGroupValidationErrors, kInsertionTypeAttributeId,
            !entry || entry->attributeId() != kInsertionTypeAttributeId);
  // The value is updated even when the entry fails the rule; a null entry stores entry id 0.
  auto insertionType = getAdvertDetailAttribute(AttributeId(kInsertionTypeAttributeId));
  insertionType->setAttributeEntry(entry);
  insertionType->setAttributeEntryId(entry ? entry->id() : 0);
  return rules.passed();
}

void VLAdvertManager::removeAttributeValues(std::int32_t attributeId) {
  auto values = advert_->attributes();
  // Each of these helpers copies the list, filters it, and sets it back; the attribute list is
  // only ever replaced as a whole.
  std::erase_if(values, [&](const AttributeValuePtr& value) { return value && value->attributeId() == attributeId; });
  advert_->setAttributes(std::move(values));
}

void VLAdvertManager::keepOnlyAttributes(const std::set<std::int32_t>& keep) {
  auto values = advert_->attributes();
  // Null values are dropped along with every attribute not in the keep set.
  std::erase_if(values, [&](const AttributeValuePtr& value) { return !value || !keep.contains(value->attributeId()); });
  advert_->setAttributes(std::move(values));
}

bool VLAdvertManager::setCategory(const CategoryPtr& category) {
  KIVANO_ASSERT_MAIN_THREAD();
  bool answer;
  // Price, price type and insertion type survive every category change.
  std::set<std::int32_t> keep = {kPriceAttributeId, kPriceTypeAttributeId, kInsertionTypeAttributeId};
  if (category && category->id() > 0) {
    advertValidation_.states.erase(VLInsertionDataStateFailAdvertCategoryInvalid);
    // The category is accepted either way; true is returned only for an advert that does not come
    // from the database.
    answer = !advert_->isFromDb();
    // Values of the old category's attributes would otherwise be sent with the new category.
    for (const auto& link : VLCategoryAttribute::getByCategoryId(CategoryId(category->id()))) keep.insert(link->attributeId());
  } else {
    advertValidation_.states.insert(VLInsertionDataStateFailAdvertCategoryInvalid);
    answer = false;
  }
  // For a null or non-positive category only the three common attributes survive, so every
  // category-specific value is dropped.
  keepOnlyAttributes(keep);
  // A null category stores 0; a category with id <= 0 stores its own id.
  advert_->setCategoryId(category ? category->id() : 0);
  advert_->setCategory(category);
  return answer;
}

bool VLAdvertManager::setContactType(std::int32_t contactType) {
  KIVANO_ASSERT_MAIN_THREAD();
  advert_->setContactType(contactType);
  return contactTypeRules(contactType);
}

std::shared_ptr<VLAddress> VLAdvertManager::addressForEditing() {
  auto address = advert_->address();
  // An advert from initWithAdvert may have no address; one is created so the address setters never
  // meet null.
  if (!address) {
    address = VLAddress::create();
    advert_->setAddress(address);
  }
  return address;
}

bool VLAdvertManager::setZip(const std::optional<std::string>& zip, const std::optional<std::string>& city,
                             const std::optional<std::string>& countryCode) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto address = addressForEditing();
  // The fields are read, changed and written back, so the fields not named here keep their values.
  auto fields = address->fields();
  fields.city = city;
  fields.zip = zip;
  fields.countryCode = countryCode;
  address->setFields(std::move(fields));
  // All three are set together because the zip rule depends on the country code.
  return addressRules(zip, city, countryCode);
}

bool VLAdvertManager::setPhonePrivate(const std::optional<std::string>& phone) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto address = addressForEditing();
  auto fields = address->fields();
  fields.phonePrivate = phone;
  address->setFields(std::move(fields));
  return phoneRules(phone);
}

bool VLAdvertManager::setStreet(const std::optional<std::string>& street) {
  // The street and the coordinates have no rules and no thread assertion; they always report true.
  auto address = addressForEditing();
  auto fields = address->fields();
  fields.street = street;
  address->setFields(std::move(fields));
  return true;
}

bool VLAdvertManager::setLatitude(double latitude) {
  auto address = addressForEditing();
  auto fields = address->fields();
  fields.latitude = latitude;
  address->setFields(std::move(fields));
  return true;
}

bool VLAdvertManager::setLongitude(double longitude) {
  auto address = addressForEditing();
  auto fields = address->fields();
  fields.longitude = longitude;
  address->setFields(std::move(fields));
  return true;
}

// These ignore their argument and store nothing.
bool VLAdvertManager::setCurrentStreet(const std::optional<std::string>&) { return true; }
bool VLAdvertManager::setCurrentLatitude(double) { return true; }
bool VLAdvertManager::setCurrentLongitude(double) { return true; }

bool VLAdvertManager::setAttributeValue(AttributeId attributeId, bool empty,
                                        const std::function<void(VLAdvertDetailAttribute&)>& store) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto category = advert_->category();
  // Rejected untouched when the attribute id is non-positive or no category has been set yet.
  if (attributeId.value() <= 0 || !category) return false;
  // Gets or creates the value first, so a mandatory value that turns out empty is created and then
  // removed below.
  auto value = getAdvertDetailAttribute(attributeId);
  auto& groups = advertValidation_.attributeGroupValidationErrors;
  const bool mandatory = isMandatory(category, attributeId);
  // A mandatory value left empty is taken out of the advert and its group is marked as failing.
  if (mandatory && empty) {
    auto values = advert_->attributes();
    // Compares pointers, so only this value goes; an unreadable value with the same id stays.
    std::erase(values, value);
    advert_->setAttributes(std::move(values));
    groups.insert(attributeId.value());
    return false;
  }
  groups.erase(attributeId.value());
  // For an optional value left empty, store is not called and the value keeps its previous input.
  if (!empty) store(*value);
  return true;
}

bool VLAdvertManager::setAdvertDetailAttributeId(AttributeId attributeId, double value) {
  // A negative number counts as empty; 0 is stored as a value.
  return setAttributeValue(attributeId, value < 0, [value](VLAdvertDetailAttribute& a) { a.setInputNumber(value); });
}

bool VLAdvertManager::setAdvertDetailAttributeId(AttributeId attributeId, const std::optional<std::string>& value) {
  // Only "" counts as empty; a null text is stored as null.
  return setAttributeValue(attributeId, isEmptyText(value), [&value](VLAdvertDetailAttribute& a) { a.setInputText(value); });
}

bool VLAdvertManager::setAdvertDetailAttributeId(AttributeId attributeId, const std::optional<kit::DVDate>& value) {
  // A null date is empty.
  return setAttributeValue(attributeId, !value, [&value](VLAdvertDetailAttribute& a) { a.setInputDate(value); });
}

bool VLAdvertManager::setAttribute(const AttributeValuePtr& value) {
  // Appended as given: a null is ignored, there is no duplicate or rule check, and the call always
  // reports true.
  if (!value) return true;
  auto values = advert_->attributes();
  values.push_back(value);
  advert_->setAttributes(std::move(values));
  return true;
}

bool VLAdvertManager::setAdvertAttributes(const std::vector<AttributeValuePtr>& added) {
  auto values = advert_->attributes();
  // Duplicates of an attribute id are possible; getAdvertDetailAttribute then returns the first
  // readable one.
  for (const auto& value : added)
    if (value) values.push_back(value);
  advert_->setAttributes(std::move(values));
  return true;
}

// ----- category and attribute helpers ---------------------------------------------------------------

bool VLAdvertManager::canSetCategory() const { return !advert_->isFromDb() && advert_->id() == 0; }

VLAdvertManager::AttributeValuePtr VLAdvertManager::getAdvertDetailAttribute(AttributeId attributeId) {
  auto values = advert_->attributes();
  // A value the reply held but that could not be read takes no new value: it stays what it is (never
  // sent), and the value set goes beside it.
  for (const auto& value : values)
    if (value && value->attributeId() == attributeId.value() && !value->isUnreadable()) return value;
  // A new advert has id 0, and the value is created with that id.
  auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(advert_->id(), attributeId.value());
  values.push_back(value);
  advert_->setAttributes(std::move(values));
  return value;
}

std::set<std::int32_t> VLAdvertManager::getMandatoryAttributes(const CategoryPtr& category) const {
  std::set<std::int32_t> ids;
  if (!category) return ids;
  // Links without the mandatory flag and null links are skipped; a null category gives an empty
  // set.
  for (const auto& link : VLCategoryAttribute::getByCategoryId(CategoryId(category->id())))
    if (link && link->isMandatory()) ids.insert(link->attributeId());
  return ids;
}

bool VLAdvertManager::isMandatory(const CategoryPtr& category, AttributeId attributeId) const {
  // The mandatory set is rebuilt from the category links on every call.
  return getMandatoryAttributes(category).contains(attributeId.value());
}

std::vector<std::shared_ptr<VLAttribute>> VLAdvertManager::getMandatoryAttributesByCategoryId(CategoryId categoryId) const {
  std::vector<std::shared_ptr<VLAttribute>> attributes;
  for (const auto& link : VLCategoryAttribute::getByCategoryId(categoryId)) {
    if (!link || !link->isMandatory()) continue;
    // A mandatory link without its attribute object is left out of the result.
    if (auto attribute = link->attribute()) attributes.push_back(std::move(attribute));
  }
  return attributes;
}

// ----- validation -----------------------------------------------------------------------------------

bool VLAdvertManager::validateLocally() {
  KIVANO_ASSERT_MAIN_THREAD();
  // The whole record is replaced, so picture states and any codes the setters or a server reply
  // left behind are dropped here.
  advertValidation_ = VLAdvertValidation();
  auto& record = advertValidation_;
  // Every field rule again, on the values the advert holds now.
  titleRules(advert_->title());
  descriptionRules(advert_->description());
  languageRules(advert_->language());
  contactTypeRules(advert_->contactType());
  auto address = advert_->address();
  // Without an address no address rule runs; the missing address is reported below.
  if (address) {
    addressRules(address->zip(), address->city(), address->countryCode());
    phoneRules(address->phonePrivate());
  }
  // Then the presence checks.
  if (!memberMayInsert()) record.states.insert(VLInsertionDataStateFailAdvertAccessDenied);
  if (!advert_->category() || advert_->categoryId() <= 0)
    record.states.insert(VLInsertionDataStateFailAdvertCategoryIsMissing);
  if (isNullOrEmpty(advert_->language())) record.advertValidationError.insert(VLValidationAdvertLanguage);
  if (isNullOrEmpty(advert_->title())) record.advertValidationError.insert(VLValidationAdvertTitleEmpty);
  if (isNullOrEmpty(advert_->description()))
    record.advertValidationError.insert(VLValidationAdvertDescriptionEmptys);
  if (advert_->contactType() == 0) record.isContactTypeValid = false;
  // A missing address sets its state and all three address codes at once.
  if (!address) {
    record.states.insert(VLInsertionDataStateFailAdvertHasNoContactAddress);
    record.addressContactValidationError.insert(
        {VLValidationAddressZip, VLValidationAddressCity, VLValidationAddressCountry});
  } else {
    if (isNullOrEmpty(address->countryCode())) record.addressContactValidationError.insert(VLValidationAddressCountry);
    if (isNullOrEmpty(address->zip())) record.addressContactValidationError.insert(VLValidationAddressZip);
    if (isNullOrEmpty(address->city())) record.addressContactValidationError.insert(VLValidationAddressCity);
  }
  // Clears the group codes the price and insertion setters left, then refills them from the
  // mandatory set.
  validateAttributes();
  attributeTextRules();
  // An empty set gets a placeholder (the only-validated success state, or code 0), so after a
  // local validation no set is empty.
  if (record.states.empty()) record.states.insert(VLInsertionDataStateSuccessAdvertOnlyValidated);
  if (record.advertValidationError.empty()) record.advertValidationError.insert(0);
  if (record.addressContactValidationError.empty()) record.addressContactValidationError.insert(0);
  if (record.addressLocationValidationError.empty()) record.addressLocationValidationError.insert(0);
  return record.isValid();
}

void VLAdvertManager::validateAttributes() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto& record = advertValidation_;
  // The group codes are always rebuilt, even when the category is missing.
  record.attributeGroupValidationErrors.clear();
  auto category = advert_->category();
  if (!category) {
    record.states.insert(VLInsertionDataStateFailAdvertCategoryIsMissing);
    return;
  }
  auto missing = getMandatoryAttributes(category);
  // A category with no mandatory attributes leaves no group code.
  if (missing.empty()) return;
  for (const auto& value : advert_->attributes()) {
    // A value that sends nothing gives the attribute nothing: one that could not be read, a choice
    // without its entry (the setters leave one where nothing was chosen).
    if (!value || !value->requestPair()) continue;
    // Example: with mandatory {price type, price} and a "free" price-type value, both are erased
    // and no group code remains.
    missing.erase(value->attributeId());
    // "Free" and "on request" are the price: such an advert has no amount to give.
    if (value->attributeId() == kPriceTypeAttributeId && isPriceTypeWithoutAmount(value->attributeEntryId()))
      missing.erase(kPriceAttributeId);
  }
  // What remains is a mandatory attribute with no sending value; each such id becomes a group
  // code.
  record.attributeGroupValidationErrors.insert(missing.begin(), missing.end());
}

bool VLAdvertManager::validateMinimumRequirementsForDraft() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto& record = advertValidation_;
  // Unlike validateLocally, this adds codes without clearing any, so codes from earlier checks
  // stay in the record.
  bool passed = true;
  auto fail = [&](VLAdvertValidation::Codes& codes, std::int64_t code) {
    codes.insert(code);
    passed = false;
  };
  if (!memberMayInsert()) fail(record.states, VLInsertionDataStateFailAdvertAccessDenied);
  if (!advert_->category() || advert_->categoryId() < 1) fail(record.states, VLInsertionDataStateFailAdvertCategoryIsMissing);
  if (isNullOrEmpty(advert_->language())) fail(record.advertValidationError, VLValidationAdvertLanguage);
  if (isNullOrEmpty(advert_->title())) fail(record.advertValidationError, VLValidationAdvertTitleEmpty);
  if (isNullOrEmpty(advert_->description())) fail(record.advertValidationError, VLValidationAdvertDescriptionEmptys);
  // The back-end keeps no draft whose attribute text is over its bound either.
  if (!attributeTextRules()) passed = false;
  return passed;
}

bool VLAdvertManager::getServerValidationOnFailure(const kit::DVJsonRequestOperation*, std::int32_t status,
                                                   const kit::DVOptionalError& error) {
  // Only a 400 that carries an error is read; any other status leaves the record and returns
  // false.
  if (status != 400 || !error) return false;
  const auto body = error->userInfo->find(kit::kDVJsonBodyKey);
  // A 400 that is no verdict (a message of another kind) leaves the record as it was.
  if (body == error->userInfo->end() || !body->is_object() || !body->contains("AdvertValidationError")) return false;
  // The record reads the body under the save operation's name and decides the result itself.
  return advertValidation_.deserializeForOperationNamed("kSaveAdvertOperationName", 400, *body);
}

// ----- forwarded operations -------------------------------------------------------------------------

kit::DVJsonRequestOperationPtr VLAdvertManager::asyncSaveAdvert() {
  // Starts the save on the advert it holds and returns that advert's operation afterwards;
  // asyncSendAdvert treats a null one as a start that did not happen.
  advert_->asyncSaveAdvert();
  return advert_->saveAdvertOperation();
}

kit::DVJsonRequestOperationPtr VLAdvertManager::asyncDeleteAdvert() {
  advert_->asyncDeleteAdvert();
  return advert_->deleteAdvertOperation();
}

kit::DVJsonRequestOperationPtr VLAdvertManager::asyncActivateAdvert() {
  advert_->asyncActivateAdvert();
  return advert_->activateAdvertOperation();
}

kit::DVJsonRequestOperationPtr VLAdvertManager::asyncDeactivateAdvert() {
  advert_->asyncDeactivateAdvert();
  return advert_->deactivateAdvertOperation();
}

// Forwards to the list; the result tells whether a start was refused, what it started, or which
// state failed.
VLPictureList::PostPicturesStart VLAdvertManager::asyncSavePictures() { return pictureList_->asyncPostPictures(); }

void VLAdvertManager::addObserverForSaveAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  // Registered on the advert held now; after reset or a finished chain replaces advert_, an
  // observer must be added again to hear the new advert.
  advert_->addObserverForSaveAdvertOperation(observer);
}
void VLAdvertManager::removeObserverForSaveAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  advert_->removeObserverForSaveAdvertOperation(observer);
}
void VLAdvertManager::addObserverForDeleteAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  advert_->addObserverForDeleteAdvertOperation(observer);
}
void VLAdvertManager::removeObserverForDeleteAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  advert_->removeObserverForDeleteAdvertOperation(observer);
}
void VLAdvertManager::addObserverForActivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  advert_->addObserverForActivateAdvertOperation(observer);
}
void VLAdvertManager::removeObserverForActivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  advert_->removeObserverForActivateAdvertOperation(observer);
}
void VLAdvertManager::addObserverForDeactivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  advert_->addObserverForDeactivateAdvertOperation(observer);
}
void VLAdvertManager::removeObserverForDeactivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  advert_->removeObserverForDeactivateAdvertOperation(observer);
}
void VLAdvertManager::addObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  // Likewise tied to the current picture list, which reset and a finished chain replace.
  pictureList_->addObserverForPostPictureOperation(observer);
}
void VLAdvertManager::removeObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  pictureList_->removeObserverForPostPictureOperation(observer);
}

// ----- send chain -----------------------------------------------------------------------------------

// One run of the chain. The advert and the picture list are held here, not read from the manager, so
// a setter that swaps them mid-chain cannot split the steps across two adverts.
struct VLAdvertManager::Chain {
  // Called once, by finishChain, with the step at which the chain ended.
  SendCompletion completion;
  // Asked before the pictures and activation steps; false stops the chain with a rejected status.
  SendStepHook beforeStep;
  AdvertPtr advert;
  VLPictureList::Ptr pictureList;
  // Fixed at start from the advert's state, so the chain's route cannot change while it runs.
  bool draft = false;
  // Kept so that finishChain can remove exactly these adapters from the chain's own advert and
  // list.
  kit::DVOperationObserverAdapterPtr save, pictures, activate;
};

namespace {

// An adapter that hears only the outcome of one step; a cancellation counts as a failure.
kit::DVOperationObserverAdapterPtr stepObserver(std::function<void(std::int32_t status)> success,
                                           std::function<void(std::int32_t status, const kit::DVOptionalError& error)> failure) {
  // The start and progress callbacks do nothing; a cancellation reaches the failure callback with
  // status 0 and no error.
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [] {}, [](std::int32_t, std::int32_t) {},
      [success](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) { success(status); },
      [failure](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status, const kit::DVOptionalError& error) {
        failure(status, error);
      },
      [failure] { failure(0, std::nullopt); });
}

}  // namespace

bool VLAdvertManager::asyncSendAdvert(SendCompletion completion, SendStepHook beforeStep) {
  KIVANO_ASSERT_MAIN_THREAD();
  // Only one chain runs at a time; a second call returns false, and its completion is never
  // called.
  if (chain_) return false;
  auto chain = std::make_shared<Chain>();
  chain->completion = std::move(completion);
  chain->beforeStep = std::move(beforeStep);
  chain->advert = advert_;
  chain->pictureList = pictureList_;
  chain->draft = advert_->state() == VLAdvertStateDraft;
  // Set before any step starts, so the guards below recognise this run.
  chain_ = chain;

  // Weak references let the posted work and the observers run after the manager or the chain has
  // gone without keeping them alive.
  std::weak_ptr<VLAdvertManager> weak = weak_from_this();
  std::weak_ptr<Chain> weakChain = chain;
  // Ends this run (not a later one) with the step's outcome; posted, so the caller always hears it
  // after asyncSendAdvert has returned.
  auto finishLater = [weak, weakChain](SendStep step, std::int32_t status, kit::DVOptionalError error) {
    platform::MainQueue::shared().post([weak, weakChain, step, status, error] {
      auto self = weak.lock();
      auto running = weakChain.lock();
      // A finished or replaced chain ignores a late post, so a completion fires only once per run.
      if (self && running && self->chain_ == running)
        self->finishChain({.step = step, .status = status, .error = error});
    });
  };
  auto fail = [weak, weakChain](SendStep step) {
    // Used by observers, which already report after asyncSendAdvert has returned, so nothing is
    // posted here.
    return [weak, weakChain, step](std::int32_t status, const kit::DVOptionalError& error) {
      auto self = weak.lock();
      auto running = weakChain.lock();
      if (self && running && self->chain_ == running) self->finishChain({.step = step, .status = status, .error = error});
    };
  };

  // The full validation fills the record the form shows; a draft needs only the smaller check.
  const bool fullyValid = validateLocally();
  const bool mayGo = chain->draft ? validateMinimumRequirementsForDraft() : fullyValid;
  if (!mayGo) {
    finishLater(SendStep::Validation, 0, std::nullopt);
    // The chain did start: true is returned, and the completion follows through the post with step
    // Validation and status 0.
    return true;
  }

  auto reopen = [weak, weakChain](std::int32_t status) {
    auto self = weak.lock();
    auto running = weakChain.lock();
    if (!self || !running || self->chain_ != running) return;
    // The stored advert, opened again for editing: its pictures as stored, a fresh record.
    if (auto stored = VLAdvertDetail::advertDetailWithId(AdvertId(running->advert->id()))) {
      self->advert_ = stored;
      self->pictureList_ = VLPictureList::initWithAdvert(stored);
      self->advertValidation_ = VLAdvertValidation();
    }
    self->finishChain({.step = SendStep::Done, .status = status, .error = std::nullopt});
  };
  chain->activate = stepObserver(reopen, fail(SendStep::Activation));
  chain->pictures = stepObserver(
      [weakChain, reopen, finishLater](std::int32_t status) {
        auto running = weakChain.lock();
        if (!running) return;
        // A draft is not activated; its pictures end the chain.
        if (running->draft) return reopen(status);
        if (running->beforeStep && !running->beforeStep(SendStep::Activation))
          return finishLater(SendStep::Activation, kit::DVOperationStatusRejected, std::nullopt);
        running->advert->asyncActivateAdvert();
        // A start that was refused or could not be built reports to no observer.
        if (!running->advert->activateAdvertOperation())
          finishLater(SendStep::Activation, kit::DVOperationStatusRejected, std::nullopt);
      },
      fail(SendStep::Pictures));
  // The steps are wired backwards so each observer knows the next step: the save starts the
  // pictures, and the pictures start activation.
  chain->save = stepObserver(
      [weakChain, finishLater](std::int32_t) {
        auto running = weakChain.lock();
        if (!running) return;
        if (running->beforeStep && !running->beforeStep(SendStep::Pictures))
          return finishLater(SendStep::Pictures, kit::DVOperationStatusRejected, std::nullopt);
        // The list reads the advert's id, which the save's reply has just set.
        const auto start = running->pictureList->asyncPostPictures();
        // A refused start reports nothing to the observers (the running upload is another one's); an
        // unreadable file reports its own failure to them.
        if (start.refused || (!start.operation && start.failedState == 0))
          finishLater(SendStep::Pictures, kit::DVOperationStatusRejected, std::nullopt);
      },
      fail(SendStep::Save));
  // All three adapters are registered before the save starts, so no outcome can arrive unheard.
  chain->advert->addObserverForSaveAdvertOperation(chain->save);
  chain->pictureList->addObserverForPostPictureOperation(chain->pictures);
  chain->advert->addObserverForActivateAdvertOperation(chain->activate);
  chain->advert->asyncSaveAdvert();
  // A save that was never started is reported through the post, after this call has returned true.
  if (!chain->advert->saveAdvertOperation()) finishLater(SendStep::Save, kit::DVOperationStatusRejected, std::nullopt);
  return true;
}

void VLAdvertManager::finishChain(SendOutcome outcome) {
  // chain_ is cleared before any callback runs, so the guards ignore late outcomes and the
  // completion may start a new chain.
  auto chain = std::move(chain_);
  chain_ = nullptr;
  // With no chain running there is nothing to end, and no completion is called.
  if (!chain) return;
  // The adapters are removed from the chain's own advert and list, which reopen may have replaced
  // in advert_ and pictureList_.
  chain->advert->removeObserverForSaveAdvertOperation(chain->save);
  chain->pictureList->removeObserverForPostPictureOperation(chain->pictures);
  chain->advert->removeObserverForActivateAdvertOperation(chain->activate);
  // Called last: after a successful reopen, the manager already holds the stored advert when the
  // caller hears Done.
  if (chain->completion) chain->completion(outcome);
}

}  // namespace velmo
