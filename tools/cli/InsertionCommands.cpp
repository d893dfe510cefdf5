#include "tools/cli/InsertionCommands.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "app/toolbox/FailedChecksText.h"
#include "app/toolbox/SearchHelper.h"
#include "app/toolbox/TypedNumber.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/MainQueue.h"
#include "tools/cli/Args.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CommandTable.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/AdvertRowCoding.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/history/KeptInsertKeys.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/member/VLMember.h"

namespace cli {

namespace {

using velmo::VLAdvertManager;

// What the command line asks to change; only what is given is written into the advert.
struct Changes {
  std::optional<std::int32_t> category;
  std::optional<std::string> title, description;
  std::optional<double> price;
  std::optional<std::int32_t> priceType, insertionType;
  std::vector<std::pair<std::int32_t, std::string>> attributes;
  std::optional<std::string> zip, city, country, street, phone;
  std::optional<std::int32_t> contactType;
  std::vector<std::string> photos;
  std::vector<std::int32_t> removedPhotos;
  bool draft = false;
};

// A bound as given: "10000000", "0.5".
std::string plainNumber(double value) {
  return value == std::trunc(value) ? fmt::format("{:.0f}", value) : fmt::format("{}", value);
}

// Why a number given for an attribute (the price's is 1) is refused, as the insertion form refuses it
// (app::TypedNumber: "1 250", "1'250.50", "12,50" and "12.-" are numbers in every language, "ca. 500" or
// "1e3" none); empty when it is taken, with `value` set. Nothing is cut or guessed: "85.5" for a whole
// number is refused, never sent as 85, and "1.250" as a price, never sent as 1.25.
std::string numberRefusal(std::int32_t attributeId, bool whole, const std::string& text, double& value) {
  const auto bounds = app::TypedNumber::catalogueBounds(attributeId);
  const auto kind = whole ? app::TypedNumber::Kind::Whole : app::TypedNumber::kindOf(attributeId);
  // At least 0 where the catalogue gives no range, as before: no attribute counts below nothing.
  const auto reading = app::TypedNumber::read(
      text, kind, bounds ? bounds : std::optional(app::TypedNumber::Bounds{0, 1e300}));
  value = reading.value;
  switch (reading.verdict) {
    case app::TypedNumber::Verdict::Number:
      return {};
    case app::TypedNumber::Verdict::NotWhole:
      return "a whole number";
    case app::TypedNumber::Verdict::TooManyDecimals:
      return std::string(kind == app::TypedNumber::Kind::Whole   ? "a whole number"
                         : kind == app::TypedNumber::Kind::Money ? "an amount with at most two decimals"
                                                                 : "a number with at most two decimals") +
             " (thousands grouped with a blank or an apostrophe: 1 250 or 1'250)";
    case app::TypedNumber::Verdict::OutOfRange:
      if (!bounds) return "a number of 0 or more";
      return fmt::format("a number from {} to {}", plainNumber(bounds->min), plainNumber(bounds->max));
    case app::TypedNumber::Verdict::Unreadable:
      break;
  }
  return whole ? "a number, e.g. 1250 or 1 250" : "a number, e.g. 3300, 1 250 or 12.50";
}

std::string withoutBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The price types whose adverts have no amount: free and on request.
bool hasNoAmount(std::int32_t priceType) {
  return priceType == VLAdvertManager::kPriceTypeNegotiableEntryId ||
         priceType == VLAdvertManager::kPriceTypeFreeEntryId;
}

// Whether two values given for one attribute say the same: numbers as they read, anything else as written.
bool sameValue(std::int32_t attributeId, const std::string& a, const std::string& b) {
  auto attribute = velmo::VLAttribute::getById(attributeId);
  if (attribute &&
      (attributeId == VLAdvertManager::kPriceAttributeId || velmo::isNumericInputType(attribute->type()))) {
    const bool whole = attribute->type() == velmo::VLAttributeTypeInteger;
    const auto x = app::TypedNumber::read(a, whole, std::nullopt);
    const auto y = app::TypedNumber::read(b, whole, std::nullopt);
    if (x.verdict == app::TypedNumber::Verdict::Number && y.verdict == app::TypedNumber::Verdict::Number)
      return x.value == y.value;
  }
  return withoutBlanks(a) == withoutBlanks(b);
}

std::string attributeOption(std::int32_t id, const std::string& value) {
  return "--attribute " + std::to_string(id) + "=" + printable(value);
}

// Values of one attribute given by two options that say different things: the setter of the last would
// win without a word. A multiple choice takes one entry per option, the same entry twice once.
bool refuseContradictions(const Args& args, const std::vector<std::pair<std::int32_t, std::string>>& attributes,
                          std::string& error) {
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const auto& [id, value] = attributes[i];
    auto attribute = velmo::VLAttribute::getById(id);
    if (attribute && attribute->type() == velmo::VLAttributeTypeSelectMulti) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (attributes[j].first != id || sameValue(id, attributes[j].second, value)) continue;
      error = attributeOption(id, attributes[j].second) + " and " + attributeOption(id, value) +
              " contradict each other";
      return false;
    }
  }
  // The price, its type and the listing type have options of their own.
  const std::pair<const char*, std::int32_t> own[] = {{"--price", VLAdvertManager::kPriceAttributeId},
                                                      {"--price-type", VLAdvertManager::kPriceTypeAttributeId},
                                                      {"--type", VLAdvertManager::kInsertionTypeAttributeId}};
  for (const auto& [option, attributeId] : own) {
    const auto given = args.value(option);
    if (!given) continue;
    for (const auto& [id, value] : attributes) {
      if (id != attributeId || sameValue(id, *given, value)) continue;
      error = std::string(option) + " " + printable(*given) + " and " + attributeOption(id, value) +
              " contradict each other";
      return false;
    }
  }
  return true;
}

// A price or a price type as an option gave it, with the option's words ("--price \"0\"").
struct GivenPrice {
  std::optional<double> value;
  std::string option;
};
struct GivenPriceType {
  std::optional<std::int32_t> entryId;
  std::string option;
};

GivenPrice priceOption(const Args& args, std::optional<double> price) {
  return {price, "--price \"" + printable(args.value("--price").value_or("")) + "\""};
}
GivenPriceType priceTypeOption(std::optional<std::int32_t> priceType) {
  return {priceType, priceType ? "--price-type " + std::to_string(*priceType) : std::string()};
}

// A price of 0 (or none: "") and a price type: refused as the insertion form refuses them, before anything
// is sent. The manager would otherwise settle them itself: a price of 0 turns the advert into one without
// an amount, an amount beside a price type without one is dropped.
bool refusePriceWithoutAmount(const GivenPrice& price, const GivenPriceType& type, std::string& error) {
  if (!price.value) return true;
  const bool noAmount = type.entryId && hasNoAmount(*type.entryId);
  if (*price.value > 0) {
    if (!noAmount) return true;
    error = type.option + " and " + price.option + " contradict each other: that price type has no amount";
    return false;
  }
  if (noAmount) return true;
  error = (type.entryId ? type.option + " needs a price above 0, not " + price.option
                        : price.option + " gives no price (an advert without one takes --price-type " +
                              std::to_string(VLAdvertManager::kPriceTypeNegotiableEntryId) + " or " +
                              std::to_string(VLAdvertManager::kPriceTypeFreeEntryId) + ")") +
          ":\n  " + kit::DVLocalization::sharedLocalization().localizedTextForKey("#•ATTRIBUTE_PRICE");
  return false;
}

std::optional<std::int32_t> parseContactType(const std::string& text) {
  if (text == "form") return velmo::VLContactTypeForm;
  if (text == "phone") return velmo::VLContactTypePhone;
  if (text == "both") return velmo::VLContactTypeFormAndPhone;
  return std::nullopt;
}

// Reads the options both commands share, then the ones only `post` takes. False with a message.
bool readChanges(const Args& args, bool post, Changes& changes, std::string& error) {
  changes.title = args.value("--title");
  changes.description = args.value("--description");
  if (auto price = args.value("--price")) {
    double value = 0;
    const auto refusal = numberRefusal(VLAdvertManager::kPriceAttributeId, false, *price, value);
    if (!refusal.empty())
      return error = "--price needs " + refusal + ", not \"" + printable(*price) + "\"", false;
    changes.price = value;
  }
  if (!args.intValue("--price-type", changes.priceType, error, 1)) return false;
  changes.photos = args.values("--photo");
  for (const auto& slot : args.values("--remove-photo")) {
    auto n = Args::toInt(slot, 1);
    if (!n) return error = "--remove-photo needs a photo number (1 or more)", false;
    changes.removedPhotos.push_back(*n);
  }
  if (!post)
    return refusePriceWithoutAmount(priceOption(args, changes.price), priceTypeOption(changes.priceType), error);
  if (!args.intValue("--category", changes.category, error, 1) ||
      !args.intValue("--type", changes.insertionType, error, 1))
    return false;
  for (const auto& pair : args.values("--attribute")) {
    const auto equals = pair.find('=');
    auto id = equals == std::string::npos ? std::nullopt : Args::toInt(pair.substr(0, equals), 1);
    if (!id) return error = "--attribute needs ID=VALUE, e.g. 30=3101", false;
    // Nothing given is no value: read as a number it would be sent as 0.
    if (withoutBlanks(pair.substr(equals + 1)).empty())
      return error = "--attribute " + printable(pair) + " gives no value (leave the option out for none)", false;
    changes.attributes.emplace_back(*id, pair.substr(equals + 1));
  }
  if (!refuseContradictions(args, changes.attributes, error)) return false;
  // The price and its type as given by any option.
  auto price = priceOption(args, changes.price);
  auto priceType = priceTypeOption(changes.priceType);
  for (const auto& [id, value] : changes.attributes) {
    if (id == VLAdvertManager::kPriceTypeAttributeId && !priceType.entryId)
      priceType = {Args::toInt(withoutBlanks(value), 1), attributeOption(id, value)};
    // An attribute's number that cannot be read is refused with its line when the attribute is set.
    double number = 0;
    if (id == VLAdvertManager::kPriceAttributeId && !price.value && numberRefusal(id, false, value, number).empty())
      price = {number, attributeOption(id, value)};
  }
  if (!refusePriceWithoutAmount(price, priceType, error)) return false;
  changes.zip = args.value("--zip");
  changes.city = args.value("--city");
  changes.country = args.value("--country");
  changes.street = args.value("--street");
  changes.phone = args.value("--phone");
  if (auto contact = args.value("--contact")) {
    changes.contactType = parseContactType(*contact);
    if (!changes.contactType) return error = "--contact needs form, phone or both", false;
  }
  changes.draft = args.has("--draft");
  return true;
}

bool loggedIn(std::ostream& err) {
  auto context = velmo::VLContext::current();
  auto member = context ? context->currentMember() : nullptr;
  if (member && member->isLoggedIn()) return true;
  err << "kivano-cli: log in first (kivano-cli login USER)\n";
  return false;
}

std::shared_ptr<velmo::VLAttributeEntry> entryOf(std::int32_t attributeId, std::int32_t entryId,
                                                 std::ostream& err) {
  auto entry = velmo::VLAttributeEntry::getById(entryId);
  if (!entry || entry->attributeId() != attributeId) {
    err << "kivano-cli: " << entryId << " is not a value of attribute " << attributeId << "\n";
    return nullptr;
  }
  return entry;
}

// The values the insertion form's list offers for a number attribute (the rooms' half steps), or none
// where the form takes any number.
std::vector<double> offeredNumbers(std::int32_t attributeId) {
  std::vector<double> values;
  if (attributeId != app::SearchHelper::kRoomsAttributeId) return values;
  for (const auto& option : app::SearchHelper::buildRoomOptions())
    if (option) values.push_back(option->numericValue());
  return values;
}

// A number the form's list does not offer could never be shown or chosen on the form again (3.3 rooms
// would read "3 ½"): it is refused, as another attribute's entry is.
bool isOffered(std::int32_t attributeId, double number) {
  const auto values = offeredNumbers(attributeId);
  return values.empty() || std::find(values.begin(), values.end(), number) != values.end();
}

std::string offeredValues(std::int32_t attributeId) {
  const auto values = offeredNumbers(attributeId);
  if (values.size() <= 4) {
    std::string list;
    for (const double value : values) list += (list.empty() ? "" : ", ") + plainNumber(value);
    return list;
  }
  return plainNumber(values[0]) + ", " + plainNumber(values[1]) + ", " + plainNumber(values[2]) + " … " +
         plainNumber(values.back());
}

// One "--attribute ID=VALUE": an entry id for the choice attributes, a number, a date (yyyy-mm-dd) or a
// text, by the attribute's type. Price, price type and listing type go through their own setters.
bool applyAttribute(VLAdvertManager& manager, std::int32_t id, const std::string& value, std::ostream& err) {
  auto attribute = velmo::VLAttribute::getById(id);
  if (!attribute) return err << "kivano-cli: there is no attribute " << id << "\n", false;
  const std::int32_t type = attribute->type();
  if (id == VLAdvertManager::kPriceAttributeId || velmo::isNumericInputType(type)) {
    double number = 0;
    const auto refusal = numberRefusal(id, type == velmo::VLAttributeTypeInteger, value, number);
    if (!refusal.empty())
      return err << "kivano-cli: attribute " << id << " needs " << refusal << ", not \"" << printable(value)
                 << "\"\n",
             false;
    if (id == VLAdvertManager::kPriceAttributeId) return manager.setPrice(number), true;
    if (!isOffered(id, number))
      return err << "kivano-cli: attribute " << id << " needs one of the values its list offers ("
                 << offeredValues(id) << "), not \"" << printable(value) << "\"\n",
             false;
    manager.setAdvertDetailAttributeId(velmo::AttributeId(id), number);
    return true;
  }
  if (type == velmo::VLAttributeTypeDate) {
    // A day of the years 0001 to 9999, kept as the day it names (the API's form carries no other year).
    auto date = value.size() == 10 ? velmo::AdvertRowCoding::parseApiDay(value) : std::nullopt;
    if (!date)
      return err << "kivano-cli: attribute " << id
                 << " needs a day as yyyy-mm-dd, from 0001-01-01 to 9999-12-31, not \"" << printable(value)
                 << "\"\n",
             false;
    manager.setAdvertDetailAttributeId(velmo::AttributeId(id), date);
    return true;
  }
  if (type == velmo::VLAttributeTypeText) {
    manager.setAdvertDetailAttributeId(velmo::AttributeId(id), std::optional<std::string>(value));
    return true;
  }
  if (type == 5) {
    // The id of one of its entries chooses that entry, as the app's list does; any other text is kept. The
    // id of another attribute's entry is refused: the back-end would keep it as a text.
    auto entryId = Args::toInt(value, 1);
    auto entry = entryId ? velmo::VLAttributeEntry::getById(*entryId) : nullptr;
    if (entry && entry->attributeId() != id)
      return err << "kivano-cli: " << *entryId << " is not a value of attribute " << id << "\n", false;
    manager.setAdvertDetailAttributeId(velmo::AttributeId(id), std::optional<std::string>(value));
    if (entry) {
      auto held = manager.getAdvertDetailAttribute(velmo::AttributeId(id));
      held->setAttributeEntry(entry);
      held->setAttributeEntryId(entry->id());
    }
    return true;
  }
  auto entryId = Args::toInt(value, 1);
  auto entry = entryId ? entryOf(id, *entryId, err) : nullptr;
  if (!entry) {
    if (!entryId) err << "kivano-cli: attribute " << id << " needs the id of one of its values\n";
    return false;
  }
  if (id == VLAdvertManager::kPriceTypeAttributeId) return manager.setPriceType(entry), true;
  if (id == VLAdvertManager::kInsertionTypeAttributeId) return manager.setInsertionType(entry), true;
  auto held = manager.getAdvertDetailAttribute(velmo::AttributeId(id));
  if (type == velmo::VLAttributeTypeSelectMulti && held->attributeEntryId() != 0 &&
      held->attributeEntryId() != entry->id()) {
    // A multiple choice takes every entry given ("--attribute 32=3201 --attribute 32=3202"), each a value.
    for (const auto& value : manager.advert()->attributes())
      if (value && value->attributeId() == id && value->attributeEntryId() == entry->id()) return true;
    held = velmo::VLAdvertDetailAttribute::initWithAdvertDetailId(manager.advert()->id(), id);
    manager.setAttribute(held);
  }
  held->setAttributeEntry(entry);
  held->setAttributeEntryId(entry->id());
  return true;
}

// The attributes the insertion form offers for the category: its own, and the listing type, the price
// type and the price, which every category shows.
std::set<std::int32_t> offeredAttributes(velmo::CategoryId categoryId) {
  std::set<std::int32_t> ids = {VLAdvertManager::kPriceAttributeId, VLAdvertManager::kPriceTypeAttributeId,
                                VLAdvertManager::kInsertionTypeAttributeId};
  for (const auto& link : velmo::VLCategoryAttribute::getByCategoryId(categoryId))
    if (link) ids.insert(link->attributeId());
  return ids;
}

std::string attributeName(std::int32_t id) {
  auto attribute = velmo::VLAttribute::getById(id);
  return attribute && attribute->name() ? *attribute->name() : "#" + std::to_string(id);
}

// Why the manager did not take a photo, from the states its check recorded.
std::string photoRefusal(const velmo::VLAdvertValidation& record) {
  if (record.states.contains(velmo::VLInsertionDataStateFailPictureNotFound)) return "no such file";
  if (record.states.contains(velmo::VLInsertionDataStateFailTooManyPictures))
    return "an advert has at most " + std::to_string(VLAdvertManager::kMaxPictures) + " photos";
  if (record.states.contains(velmo::VLInsertionDataStateFailPictureType))
    return "not a picture (a .jpg, .png or .gif file holding a whole JPEG, PNG or GIF)";
  if (record.states.contains(velmo::VLInsertionDataStateFailPictureTooLarge))
    return "larger than " + std::to_string(VLAdvertManager::kMaxPictureBytes) + " bytes";
  return "refused";
}

bool applyPhotos(VLAdvertManager& manager, const Changes& changes, std::ostream& err) {
  // Positions count the photos as they are before this edit: 1 is the first, whatever its slot.
  std::vector<velmo::VLPictureList::PicturePtr> shown;
  for (const auto& [slot, picture] : manager.getPictures())
    if (picture) shown.push_back(picture);
  std::vector<velmo::VLPictureList::PicturePtr> removed;
  for (std::int32_t position : changes.removedPhotos) {
    if (position > static_cast<std::int32_t>(shown.size())) {
      err << "kivano-cli: the advert has no photo " << position << " (it has " << shown.size() << ")\n";
      return false;
    }
    removed.push_back(shown[static_cast<std::size_t>(position - 1)]);
  }
  for (const auto& picture : removed) manager.removePicture(picture);
  for (const auto& path : changes.photos) {
    if (!manager.addPictureByFilePath(path)) {
      err << "kivano-cli: the photo " << printable(path)
          << " cannot be posted: " << photoRefusal(manager.advertValidation()) << "\n";
      return false;
    }
  }
  return true;
}

// The fields both commands change, through the manager's setters.
bool applyFields(VLAdvertManager& manager, const Changes& changes, std::ostream& err) {
  if (changes.title) manager.setTitle(changes.title);
  if (changes.description) manager.setDescription(changes.description);
  if (changes.priceType) {
    auto entry = entryOf(VLAdvertManager::kPriceTypeAttributeId, *changes.priceType, err);
    if (!entry) return false;
    manager.setPriceType(entry);
  }
  if (changes.price) manager.setPrice(*changes.price);
  return true;
}

// The record's bullet text without the line of state 21 ("every precondition passed"), which among
// failures would read as one of them.
std::optional<std::string> failureBullets(const velmo::VLAdvertValidation& record) {
  auto failed = record;
  failed.states.erase(velmo::VLInsertionDataStateSuccessAdvertOnlyValidated);
  return failed.errorInfors();
}

bool hasBullets(const velmo::VLAdvertValidation& record) { return failureBullets(record).has_value(); }

// The bullet lines, one per failed check in the sentence the app's failed-checks box shows, indented
// under the line that names the failure.
void printBullets(const velmo::VLAdvertValidation& record, std::ostream& err) {
  auto lookup = [](const std::string& key) {
    return kit::DVLocalization::sharedLocalization().localizedTextForKey(key);
  };
  auto text = app::FailedChecksText::shown(failureBullets(record), lookup, app::FailedChecksText::catalogueAttributeName);
  if (!text) return;
  std::istringstream lines(*text);
  // An attribute's name comes from the catalogue the back-end sends.
  for (std::string line; std::getline(lines, line);) err << "  " << printable(line) << "\n";
}

// A progress line on standard error while the chain runs, when that is a terminal.
struct ChainProgress {
  explicit ChainProgress(VLAdvertManager& manager) {
    if (!isatty(STDERR_FILENO)) return;
    auto tell = [](const char* step) {
      return kit::ObserverCallbacks{
          .start = [step] { std::cerr << "\r\x1b[K" << step << std::flush; },
          .progress =
              [step](std::int32_t type, std::int32_t percent) {
                if (type == kit::DVOperationProgressTypeUpload)
                  std::cerr << "\r\x1b[K" << step << " " << percent << "%" << std::flush;
              },
      };
    };
    using A = velmo::VLAdvertDetail;
    using P = velmo::VLPictureList;
    auto advert = manager.advert();
    observations.push_back(kit::Observation::observe(advert, &A::addObserverForSaveAdvertOperation,
                                                     &A::removeObserverForSaveAdvertOperation,
                                                     tell("saving the advert")));
    observations.push_back(kit::Observation::observe(manager.pictureList(), &P::addObserverForPostPictureOperation,
                                                     &P::removeObserverForPostPictureOperation,
                                                     tell("uploading the photos")));
    observations.push_back(kit::Observation::observe(advert, &A::addObserverForActivateAdvertOperation,
                                                     &A::removeObserverForActivateAdvertOperation,
                                                     tell("publishing")));
  }
  ~ChainProgress() {
    if (observations.empty()) return;
    observations.clear();
    std::cerr << "\r\x1b[K" << std::flush;
  }
  ChainProgress(const ChainProgress&) = delete;
  ChainProgress& operator=(const ChainProgress&) = delete;

  std::vector<kit::Observation> observations;
};

// `sameKeyAgain`: the same command sends the save again under the key of this one (an edit, or a post
// whose key the device kept); without it, advice to run it again could make a second advert.
std::string stepFailure(const VLAdvertManager::SendOutcome& sent, std::int32_t advertId, bool sameKeyAgain) {
  Outcome outcome{
      .finished = true, .succeeded = false, .cancelled = false, .status = sent.status, .error = sent.error};
  const std::string saved = "advert " + std::to_string(advertId) + " is saved, ";
  switch (sent.step) {
    case VLAdvertManager::SendStep::Save:
      if (replyLost(sent.status))
        return "the reply to the save was lost: " + describeFailure(outcome) +
               "; the advert may have been saved (kivano-cli own lists yours)" +
               (sameKeyAgain ? ", and the same command again saves it once"
                             : "; this device could not keep the save's insert key, so look there before you "
                               "send it again");
      return "the advert could not be saved: " + describeFailure(outcome);
    case VLAdvertManager::SendStep::Pictures:
      if (sent.error && sent.error->code == velmo::VLInsertionDataStateFailPictureNotFound)
        return saved + "but a photo's file can no longer be read";
      return saved + "but its photos could not be uploaded: " + describeFailure(outcome);
    case VLAdvertManager::SendStep::Activation:
      if (replyLost(outcome))
        return saved + "but the reply to its publishing was lost: " + describeFailure(outcome) +
               "; it may have been published (kivano-cli own lists yours)";
      return saved + "but it could not be published: " + describeFailure(outcome);
    default:
      return describeFailure(outcome);
  }
}

// Validates and runs the send chain; prints the advert's id on success. On a failed validation, and on
// a save the back-end refused with its verdict, the record's bullet lines follow the failure's line.
int send(const VLAdvertManager::Ptr& manager, std::ostream& out, std::ostream& err,
         const std::function<bool()>& sameKeyAgain) {
  auto advert = manager->advert();
  std::optional<VLAdvertManager::SendOutcome> sent;
  bool answered = false;
  {
    ChainProgress progress(*manager);
    manager->asyncSendAdvert([&sent](const VLAdvertManager::SendOutcome& outcome) { sent = outcome; });
    // Three requests, each with its own time-out. Given up, the step that runs is cancelled.
    const double limit = 3 * (kit::DVJsonRequestOperation::timeoutInterval() + 10);
    answered = waitUntil([&sent] { return sent.has_value(); }, limit, [&] {
      using A = velmo::VLAdvertDetail;
      auto pictures = manager->pictureList();
      return cancelRunning(advert, &A::saveAdvertOperation)() ||
             (pictures && cancelRunning(pictures, &velmo::VLPictureList::postPictureOperation)()) ||
             cancelRunning(advert, &A::activateAdvertOperation)();
    });
  }
  if (!answered) return err << "kivano-cli: the advert was not sent: no outcome before the time-out\n", 1;
  if (sent->step == VLAdvertManager::SendStep::Validation) {
    err << "kivano-cli: the advert did not pass the validation:\n";
    printBullets(manager->advertValidation(), err);
    return 1;
  }
  if (!sent->succeeded()) {
    if (sent->step == VLAdvertManager::SendStep::Save && sent->status == 400) {
      // A refused save carries the back-end's verdict in the record's form.
      manager->setAdvertValidation(velmo::VLAdvertValidation());
      manager->getServerValidationOnFailure(nullptr, sent->status, sent->error);
      if (hasBullets(manager->advertValidation())) {
        err << "kivano-cli: the back-end refused the advert (HTTP 400):\n";
        printBullets(manager->advertValidation(), err);
        return 1;
      }
    }
    // The back-end saved it and answered; this device could not store the answer.
    if (sent->step == VLAdvertManager::SendStep::Save && sent->status == kit::DVOperationStatusRejected &&
        advert->id() > 0 &&
        kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabaseRefusesWrites()) {
      err << "kivano-cli: advert " << advert->id()
          << " saved on the server, not on this device (its data could not be written); nothing after the save "
             "was sent (photos, publication)\n";
      return 1;
    }
    err << "kivano-cli: " << stepFailure(*sent, advert->id(), sameKeyAgain()) << "\n";
    return 1;
  }
  out << manager->advert()->id() << "\n";
  return 0;
}

}  // namespace

int runPost(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  args.option("--category")
      .option("--title")
      .option("--description")
      .option("--price")
      .option("--price-type")
      .option("--type")
      .repeated("--attribute")
      .option("--zip")
      .option("--city")
      .option("--country")
      .option("--street")
      .option("--phone")
      .option("--contact")
      .repeated("--photo")
      .flag("--draft");
  std::string error;
  Changes changes;
  if (!args.parse(error) || !readChanges(args, true, changes, error))
    return usageError(err, "post: " + error);
  if (!loggedIn(err)) return 1;

  // A new advert in the app's language, as the insertion form starts it.
  auto manager = VLAdvertManager::init();
  manager->setLanguage(kit::DVLocalization::sharedLocalization().appLanguageIsoString());
  if (changes.category) {
    auto category = velmo::VLCategory::getById(*changes.category);
    if (!category) return err << "kivano-cli: there is no category " << *changes.category << "\n", 1;
    manager->setCategory(category);
  }
  if (changes.insertionType) {
    auto entry = entryOf(VLAdvertManager::kInsertionTypeAttributeId, *changes.insertionType, err);
    if (!entry) return 1;
    manager->setInsertionType(entry);
  }
  if (!applyFields(*manager, changes, err)) return 1;
  const auto offered = changes.category
                           ? std::optional(offeredAttributes(velmo::CategoryId(*changes.category)))
                           : std::nullopt;
  for (const auto& [id, value] : changes.attributes) {
    // A value of an attribute the category does not have would be stored with the advert, never shown
    // on its form.
    if (offered && !offered->contains(id) && velmo::VLAttribute::getById(id)) {
      err << "kivano-cli: category " << *changes.category << " has no attribute " << id << " ("
          << printable(attributeName(id)) << ")\n";
      return 1;
    }
    if (!applyAttribute(*manager, id, value, err)) return 1;
  }
  if (changes.zip || changes.city || changes.country)
    manager->setZip(changes.zip, changes.city, changes.country.value_or("CH"));
  if (changes.street) manager->setStreet(changes.street);
  if (changes.phone) manager->setPhonePrivate(changes.phone);
  manager->setContactType(changes.contactType.value_or(velmo::VLContactTypeForm));
  if (!applyPhotos(*manager, changes, err)) return 1;
  manager->advert()->setState(changes.draft ? velmo::VLAdvertStateDraft : velmo::VLAdvertStateActive);
  // The same command carries the same insert key until it went through: run again after a lost reply
  // (or a failed upload or publication), it finishes the advert the first run made instead of a second.
  const velmo::MemberId member = velmo::VLContext::current()->currentMember()->memberId();
  std::string what = "post";
  for (const auto& word : words) what += "\n" + word;
  manager->advert()->setInsertKey(velmo::KeptInsertKeys::keyFor(member, what));
  const int status =
      send(manager, out, err, [&] { return velmo::KeptInsertKeys::isKept(member, what); });
  if (status == 0) velmo::KeptInsertKeys::forget(member, what);
  return status;
}

int runEdit(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  args.positionals(1, 1)
      .option("--title")
      .option("--description")
      .option("--price")
      .option("--price-type")
      .repeated("--photo")
      .repeated("--remove-photo");
  std::string error;
  Changes changes;
  std::int32_t advertId = 0;
  if (!args.parseWithId("edit", "an advert id", advertId, error)) return usageError(err, error);
  const std::optional<std::int32_t> id = advertId;
  if (!readChanges(args, false, changes, error)) return usageError(err, "edit: " + error);
  if (!loggedIn(err)) return 1;

  // The own advert as the back-end has it, attributes and address included.
  auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(*id));
  if (!advert) return err << "kivano-cli: " << advertRowFailure(*id) << "\n", 1;
  Outcome outcome;
  {
    using A = velmo::VLAdvertDetail;
    auto observation = observeOutcome(advert, &A::addObserverForGetAdvertDetailOperation,
                                      &A::removeObserverForGetAdvertDetailOperation, outcome);
    if (!advert->asyncGetAdvertDetail()) outcome.finished = true;
    waitFor(outcome, cancelRunning(advert, &A::getAdvertDetailOperation));
  }
  if (!outcome.succeeded) {
    err << "kivano-cli: the advert could not be " << (storageRefused(outcome) ? "kept on this device" : "read")
        << ": " << describeFailure(outcome) << "\n";
    return 1;
  }
  if (advert->userId() != velmo::VLContext::current()->currentMember()->id()) {
    err << "kivano-cli: advert " << *id << " is not one of yours\n";
    return 1;
  }

  // An amount for an advert whose price type has none would be dropped by the manager's setter.
  if (changes.price && *changes.price > 0 && !changes.priceType) {
    for (const auto& value : advert->attributes())
      if (value && value->attributeId() == VLAdvertManager::kPriceTypeAttributeId &&
          hasNoAmount(value->attributeEntryId()))
        return usageError(err, "edit: advert " + std::to_string(*id) + " has price type " +
                                   std::to_string(value->attributeEntryId()) +
                                   ", which has no amount: give --price-type with --price \"" +
                                   printable(args.value("--price").value_or("")) + "\"");
  }

  // Every value the command does not change goes back as the back-end holds it, also one of an attribute
  // the category does not show; nothing goes for a value that holds nothing, which keeps it without one.
  // A value that cannot go back as it is held (unreadable, an entry that is not its attribute's own, a
  // value held in another type's field such as a text where a number belongs) would be deleted: the
  // command stops and names it instead.
  std::set<std::int32_t> changed;
  if (changes.price || changes.priceType) changed.insert(VLAdvertManager::kPriceAttributeId);
  if (changes.priceType) changed.insert(VLAdvertManager::kPriceTypeAttributeId);
  std::vector<std::int32_t> lost;
  for (const auto& value : advert->attributes())
    if (value && value->isLostBySave() && !changed.contains(value->attributeId()) &&
        std::find(lost.begin(), lost.end(), value->attributeId()) == lost.end())
      lost.push_back(value->attributeId());
  if (!lost.empty()) {
    err << "kivano-cli: advert " << *id
        << " holds values that kivano-cli cannot read or send back as they are"
        << " held, which an edit would delete:";
    for (std::size_t i = 0; i < lost.size(); ++i)
      err << (i == 0 ? " " : ", ") << printable(lost[i] > 0 ? attributeName(lost[i]) : "?") << " (" << lost[i]
          << ")";
    err << "; nothing was sent\n";
    return 1;
  }

  auto manager = VLAdvertManager::initWithAdvert(advert);
  manager->setLanguage(kit::DVLocalization::sharedLocalization().appLanguageIsoString());
  if (!applyFields(*manager, changes, err) || !applyPhotos(*manager, changes, err)) return 1;
  // Published in its own category (not set again: that would drop the values the category does not show).
  advert->setState(velmo::VLAdvertStateActive);
  return send(manager, out, err, [] { return true; });
}

}  // namespace cli
