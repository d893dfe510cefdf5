#include "app/screens/insertion/NewAdForm.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "app/screens/insertion/InsertionRowType.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/AdvertManagerHelper.h"
#include "app/toolbox/CalendarDate.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/FailedChecksText.h"
#include "app/toolbox/HeldNumber.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/TypedNumber.h"
#include "app/toolbox/KivanoDataFormatter.h"
#include "app/toolbox/SearchHelper.h"
#include "velmo/models/adverts/AdvertRowCoding.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/masterdata/Pair.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/pictures/VLPictureList.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {

std::shared_ptr<velmo::Pair> row(const std::string& title, std::string value, InsertionRowType type) {
  auto pair = velmo::Pair::pairWithTitle(title, std::move(value));
  pair->setType(type);
  return pair;
}

std::string nameOf(const NewAdForm::RowPtr& categoryAttribute) {
  if (!categoryAttribute) return {};
  auto attribute = categoryAttribute->attribute();
  return attribute ? attribute->name().value_or("") : std::string();
}

bool isNoPriceEntry(const std::shared_ptr<velmo::VLAttributeEntry>& entry) {
  return entry && (entry->id() == velmo::VLAdvertManager::kPriceTypeNegotiableEntryId ||
                   entry->id() == velmo::VLAdvertManager::kPriceTypeFreeEntryId);
}

bool isMultiSelect(const std::shared_ptr<velmo::VLAttribute>& attribute) {
  return attribute && (attribute->type() == velmo::VLAttributeTypeSelectMulti ||
                       attribute->type() == velmo::VLAttributeTypeSelectSingleSearchMulti);
}

bool containsEntry(const std::vector<NewAdForm::EntryPtr>& entries, const NewAdForm::EntryPtr& entry) {
  return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e && entry && e->id() == entry->id(); });
}


// A value as it compares: its entry, number, text and date.
std::string comparable(const AdvertAttributeValue& value) {
  return fmt::format("{}|{}|{}|{};", value.attributeEntryId,
                     value.inputNumber ? fmt::format("{}", *value.inputNumber) : std::string("-"),
                     value.inputText ? "t" + *value.inputText : std::string("-"),
                     value.inputDate ? value.inputDate->time_since_epoch().count() : -1);
}

// A stored value the back-end can be sent again as it is: it has a request form that the back-end stores
// as it holds it (a choice its own entry; not a value the reply held but that could not be read).
bool resendable(const std::shared_ptr<velmo::VLAdvertDetailAttribute>& value) {
  return value && value->requestPair().has_value();
}

}  // namespace

NewAdForm::NewAdForm(Services services) : services_(std::move(services)), kept_(services_.userDatabase) {
  roomOptions_ = SearchHelper::buildRoomOptions();
  manager_ = velmo::VLAdvertManager::init();
  search_ = velmo::VLSearchParameters::getById(velmo::VLSearchParameters::kInsertionSearchId);
  if (!search_) {
    search_ = velmo::VLSearchParameters::create();
    search_->setId(velmo::VLSearchParameters::kInsertionSearchId);
  }
  clear(false);
  // A picture a kept form names waits for its member; any other was left by a form that is gone.
  dropLocalPictures();
}

std::string NewAdForm::text(const std::string& key) const { return services_.text ? services_.text(key) : key; }

std::shared_ptr<velmo::VLAdvertDetail> NewAdForm::advert() const { return manager_->getCurrentAdvert(); }

bool NewAdForm::isEmpty() const {
  auto held = advert();
  if (!held) return true;
  const bool noPictures = !manager_->pictureList() || manager_->getPictures().empty();
  return held->id() <= 0 && held->title().value_or("").empty() && held->description().value_or("").empty() &&
         noPictures && search_->categoryId() <= 0 &&
         AdvertManagerHelper::addressToString(held->address()).value_or("").empty();
}

void NewAdForm::dropLocalPictures() {
  if (services_.deleteLocalPictures) services_.deleteLocalPictures(kept_.keptPictures());
}

// ---- whose form ----

NewAdForm::Arrival NewAdForm::memberArrives(std::int32_t memberId) {
  if (memberId <= 0) return Arrival::Nothing;
  if (owner_ != 0 && owner_ != memberId) memberWillLogOut(velmo::MemberId(owner_));
  owner_ = memberId;
  if (arrived_ == memberId) return Arrival::Nothing;
  arrived_ = memberId;
  offer_.reset();
  auto content = kept_.read(memberId);
  if (!content) return Arrival::Nothing;
  // A form already typed into is not overwritten: the member is asked instead.
  if (content->leftAtLogout && isEmpty()) {
    // Back in the form as the member left it; from here on it is an unsent form like any other.
    continueKept(*content);
    kept_.forget(memberId);
    return Arrival::Restored;
  }
  offer_ = std::move(content);
  return Arrival::Offer;
}

std::optional<KeptInsertion::Content> NewAdForm::takeOffer() {
  auto offer = std::move(offer_);
  offer_.reset();
  return offer;
}

void NewAdForm::memberWillLogOut(velmo::MemberId leaving) {
  if (leaving.value() <= 0 || leaving.value() != owner_) return;
  // What the member typed waits for them; an offer they have not answered stays as it was kept.
  if (!isEmpty()) {
    // Only the pictures not yet sent: the others are the saved advert's already.
    auto content = contentToKeep();
    content.leftAtLogout = true;
    kept_.keep(content);
  }
  clear(false);
  owner_ = 0;
  arrived_.reset();
  offer_.reset();
}

// ---- the advert held ----

void NewAdForm::clear(bool dropKept) {
  if (dropKept) {
    if (owner_ > 0) kept_.forget(owner_);
    offer_.reset();
  }
  manager_->reset();
  search_->clear();
  manager_->setLanguage(services_.language ? services_.language() : std::nullopt);
  serverState_.reset();
  editsOwnAdvert_ = false;
  sentPictures_.clear();
  storedValues_.clear();
  storedInRow16_.clear();
  storedCategoryId_ = 0;
  picked_.reset();
  refusedValues_.clear();
  if (dropKept) dropLocalPictures();
}

void NewAdForm::takeOver(const std::shared_ptr<velmo::VLAdvertDetail>& handed) {
  clear(true);
  manager_ = velmo::VLAdvertManager::initWithAdvert(handed);
  manager_->setLanguage(services_.language ? services_.language() : std::nullopt);
  serverState_ = handed->state();
  editsOwnAdvert_ = true;
  refillFromAdvert(advert());
}

void NewAdForm::refillFromAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& held) {
  // The helper builds the advert's search in memory; row 16 takes its values over.
  auto filled = SearchHelper::searchParameterFromAdvertDetail(held);
  search_->clear();
  auto target = search_->attributeFilter();
  auto source = filled->attributeFilter();
  target->setAttributeIds(source->attributeIds());
  target->setAttributeOrIds(source->attributeOrIds());
  target->setAttributeTexts(source->attributeTexts());
  target->setAttributeRanges(source->attributeRanges());
  target->insertOrUpdate();
  search_->setCategoryId(filled->categoryId());
  search_->setAdvertType(filled->advertType());
  search_->insertOrUpdate();
  storedValues_.clear();
  storedCategoryId_ = held->categoryId();
  for (const auto& value : held->attributes()) {
    if (!value) continue;
    auto copy = velmo::VLAdvertDetailAttribute::create();
    copy->setFields(value->fields());
    copy->setAttribute(value->attribute());
    storedValues_.push_back(std::move(copy));
  }
  storedInRow16_ = valuesInRow16();
  // An attribute row 16 holds nothing of is unchanged while it still holds nothing.
  for (const auto& value : storedValues_) storedInRow16_.try_emplace(value->attributeId());
}

void NewAdForm::continueKept(const KeptInsertion::Content& content) {
  offer_.reset();
  manager_ = KeptInsertion::restore(content, *search_);
  manager_->setLanguage(services_.language ? services_.language() : std::nullopt);
  sentPictures_.clear();
  refusedValues_.clear();
  takeStoredValues(content.storedValues);
  serverState_.reset();
  // Saved before: the next run updates that advert, in the state it was sent in.
  if (advert()->id() > 0) serverState_ = advert()->state();
  // Only an advert taken over keeps its stored values.
  editsOwnAdvert_ = advert()->id() > 0 && !storedValues_.empty();
}

bool NewAdForm::mayDraft() const {
  auto held = advert();
  return held && (held->id() <= 0 || serverState_ == velmo::VLAdvertStateDraft);
}

// ---- publishing ----

void NewAdForm::prepareToSend(bool draft) {
  auto held = advert();
  SearchHelper::setAdvertDetailAttributesFrom(search_, held);
  const auto fromRow16 = held->attributes();
  // The category keeps only its own attributes (and price, price type, insertion type): values of another
  // category that row 16 still holds are not sent.
  manager_->setCategory(search_->category());
  if (!storedValues_.empty()) {
    // What the member left as it was goes out as the back-end holds it, in the category it was stored in
    // also where the category shows no row for it.
    const auto now = valuesInRow16();
    auto values = held->attributes();
    for (const auto attributeId : keptStoredAttributes(now)) {
      std::erase_if(values,
                    [id = attributeId](const auto& value) { return value && value->attributeId() == id; });
      auto unchanged = unchangedStoredValues(attributeId, now);
      // Nothing to send as stored: row 16's reading of the value goes (a yes held as a number).
      if (unchanged.empty())
        for (const auto& value : fromRow16)
          if (value && value->attributeId() == attributeId) unchanged.push_back(value);
      for (auto& value : unchanged) {
        value->setAdvertDetailId(held->id());
        values.push_back(std::move(value));
      }
    }
    held->setAttributes(std::move(values));
  }
  // Row 16 keeps the amount typed before a no-amount price type was chosen: no amount is published.
  const auto priceType = SearchHelper::selectedAttributeEntryOfCategoryAttribute(
      velmo::VLCategoryAttribute::getById(kPriceTypeCategoryAttributeId), search_);
  if (isNoPriceEntry(priceType)) {
    auto values = held->attributes();
    std::erase_if(values, [](const auto& value) {
      return value && value->attributeId() == velmo::VLAdvertManager::kPriceAttributeId;
    });
    held->setAttributes(std::move(values));
    held->setPrice(0);
  }
  held->setState(draft ? velmo::VLAdvertStateDraft : velmo::VLAdvertStateActive);
  // The new pictures' files: once sent they are the advert's pictures, and a new advert made when the
  // back-end lost this one takes them again.
  for (auto& file : KeptInsertion::contentOf(*manager_, *search_, owner_).pictures)
    if (std::find(sentPictures_.begin(), sentPictures_.end(), file) == sentPictures_.end())
      sentPictures_.push_back(std::move(file));
}

KeptInsertion::Result NewAdForm::keep() {
  if (owner_ <= 0) return KeptInsertion::Result::Failed;
  return kept_.keep(contentToKeep());
}

void NewAdForm::sendEnded(bool saved, bool draft, bool finished) {
  if (saved) serverState_ = draft ? velmo::VLAdvertStateDraft : velmo::VLAdvertStateActive;
  if (finished && owner_ > 0) kept_.forget(owner_);
}

std::vector<std::string> NewAdForm::existingSentPictures() const {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& file : sentPictures_)
    if (std::filesystem::is_regular_file(file, error)) files.push_back(file);
  return files;
}

bool NewAdForm::releaseAdvert(std::int32_t advertId) {
  if (advertId <= 0) return false;
  kept_.releaseAdvert(advertId);
  if (offer_ && offer_->advertId == advertId) {
    offer_->advertId = 0;
    offer_->insertKey.clear();
  }
  auto held = advert();
  if (!held || held->id() != advertId) return false;
  // A new advert with everything typed (the deleted one's record may be the own-adverts list's).
  auto content = contentToKeep();
  content.advertId = 0;
  auto pictures = existingSentPictures();
  for (auto& file : content.pictures)
    if (std::find(pictures.begin(), pictures.end(), file) == pictures.end()) pictures.push_back(std::move(file));
  content.pictures = std::move(pictures);
  continueKept(content);
  return true;
}

// ---- rows ----

const NewAdForm::Sections& NewAdForm::buildRows() {
  settlePicked();
  auto held = advert();
  const auto category = search_->category();
  Sections sections;

  // The title row shows in every category: without it an advert of category 113 could never pass the
  // title check and be published.
  sections.push_back({row(text("#Title hinzufugen"), held->title().value_or(""), InsertionRowTypeTitle)});
  sections.push_back({row(text("#Beschhreibung"), held->description().value_or(""), InsertionRowTypeDescription)});

  const auto insertionType = velmo::VLCategoryAttribute::getById(kInsertionTypeCategoryAttributeId);
  sections.push_back({row(nameOf(insertionType), selectionText(insertionType), InsertionRowTypeInsertionType)});

  std::vector<PairPtr> categoryRows;
  if (category) {
    categoriesHierarchy_ = getCategoriesHierarchy(category);
    for (const auto& level : categoriesHierarchy_) {
      if (level)
        categoryRows.push_back(row(text(level->parent() ? "apps.subcategory" : "apps.category"),
                                   level->name().value_or(""), InsertionRowTypeCategory));
      else
        categoryRows.push_back(row(text("apps.subcategory"), text("apps.all"), InsertionRowTypeCategory));
    }
  } else {
    categoriesHierarchy_.clear();
    categoryRows.push_back(row(text("apps.category"), " ", InsertionRowTypeCategory));
  }
  sections.push_back(std::move(categoryRows));

  std::vector<PairPtr> priceRows;
  const auto priceType = velmo::VLCategoryAttribute::getById(kPriceTypeCategoryAttributeId);
  priceRows.push_back(row(nameOf(priceType), selectionText(priceType), InsertionRowTypePriceType));
  const auto priceEntry = SearchHelper::selectedAttributeEntryOfCategoryAttribute(priceType, search_);
  manager_->setPriceType(priceEntry);
  if (!isNoPriceEntry(priceEntry)) {
    if (!categoryAttributePrice_)
      categoryAttributePrice_ =
          CategoryAttributeHelper::categoryAttributeWithName(text("apps.price"), velmo::VLAttributeTypeDecimal, "price");
    // Read as a double from the stored range: a text round trip would lose digits of large prices.
    const double price = priceFromSearchParameters();
    // Shown as prices are shown everywhere in the app; a refused one as it was typed, and one held with
    // more than two decimals in full.
    const auto refused = refusedValue(categoryAttributePrice_->attributeId());
    const auto unshown = unshownNumber(categoryAttributePrice_);
    priceRows.push_back(row(nameOf(categoryAttributePrice_),
                            refused    ? *refused
                            : unshown  ? "CHF " + *unshown
                            : price > 0 ? Helper::formattedPrice(price)
                                        : std::string(),
                            InsertionRowTypePrice));
    manager_->setPrice(price);
  } else {
    manager_->setPrice(0);
  }
  sections.push_back(std::move(priceRows));

  populateAttributes_ = CategoryAttributeHelper::categoryAttributesFromCategory(category);
  if (!populateAttributes_.empty()) {
    if (auto rooms = CategoryAttributeHelper::categoryAttributeByAttributeId(
            velmo::AttributeId(SearchHelper::kRoomsAttributeId), populateAttributes_))
      rooms->setOptions(roomOptions_);
    std::vector<PairPtr> attributeRows;
    for (const auto& attribute : populateAttributes_)
      attributeRows.push_back(row(nameOf(attribute), selectionText(attribute), InsertionRowTypeAttribute));
    sections.push_back(std::move(attributeRows));
  }

  sections.push_back({row(text("#Standort des Angebotes"),
                          AdvertManagerHelper::addressToString(held->address()).value_or(""),
                          InsertionRowTypeAddress)});
  rows_ = std::move(sections);
  return rows_;
}

NewAdForm::PairPtr NewAdForm::pairAt(int section, int rowIndex) const {
  if (section < 0 || section >= static_cast<int>(rows_.size())) return nullptr;
  const auto& rows = rows_[static_cast<size_t>(section)];
  if (rowIndex < 0 || rowIndex >= static_cast<int>(rows.size())) return nullptr;
  return rows[static_cast<size_t>(rowIndex)];
}

void NewAdForm::selectCategory(const CategoryPtr& category) {
  if (category) search_->setCategoryId(category->id());
}

std::vector<NewAdForm::CategoryPtr> NewAdForm::getCategoriesHierarchy(const CategoryPtr& category) {
  auto chain = CategoryHelper::hierarchyOfCategory(category);
  if (!chain.empty() && chain.back()->children().empty()) return chain;
  chain.push_back(nullptr);
  return chain;
}

std::vector<NewAdForm::EntryPtr> NewAdForm::chosenEntries(const std::shared_ptr<velmo::VLAttribute>& attribute) const {
  auto filter = search_->attributeFilter();
  auto entries = filter->selectedAndAttributeEntriesForAttribute(attribute);
  for (auto& entry : filter->selectedOrAttributeEntriesForAttribute(attribute))
    if (!containsEntry(entries, entry)) entries.push_back(std::move(entry));
  return entries;
}

void NewAdForm::markPicked(const RowPtr& categoryAttribute) {
  picked_.reset();
  auto attribute = categoryAttribute ? categoryAttribute->attribute() : nullptr;
  if (!attribute || attribute->type() != velmo::VLAttributeTypeSelectSingleSearchMulti) return;
  picked_ = Picked{categoryAttribute, chosenEntries(attribute)};
}

void NewAdForm::settlePicked() {
  if (!picked_) return;
  const auto picked = std::move(*picked_);
  picked_.reset();
  auto attribute = picked.categoryAttribute->attribute();
  auto filter = search_->attributeFilter();
  // One choice per attribute: the entry the picker added, else the one held before (a tap on the held
  // entry keeps it), in the AND list that publishing reads.
  const auto now = chosenEntries(attribute);
  EntryPtr chosen;
  for (const auto& entry : now)
    if (!containsEntry(picked.entriesBefore, entry)) chosen = entry;
  if (!chosen && !picked.entriesBefore.empty()) chosen = picked.entriesBefore.front();
  for (const auto& entry : filter->selectedOrAttributeEntriesForAttribute(attribute))
    filter->setOrAttributeEntry(entry, false);
  for (const auto& entry : filter->selectedAndAttributeEntriesForAttribute(attribute))
    if (!chosen || entry->id() != chosen->id()) filter->setAndAttributeEntry(entry, false);
  if (chosen && !containsEntry(filter->selectedAndAttributeEntriesForAttribute(attribute), chosen))
    filter->setAndAttributeEntry(chosen, true);
  filter->insertOrUpdate();
  search_->insertOrUpdate();
}

KeptInsertion::Content NewAdForm::contentToKeep() const {
  auto content = KeptInsertion::contentOf(*manager_, *search_, owner_);
  content.storedValues = storedValuesText();
  return content;
}

std::string NewAdForm::storedValuesText() const {
  if (storedValues_.empty()) return {};
  nlohmann::json values = nlohmann::json::array();
  for (const auto& value : storedValues_) {
    const auto f = value->fields();
    // The reply's form of a value, which the reader takes back.
    nlohmann::json object = {{"AttributeId", f.attributeId}, {"AttributeEntryId", f.attributeEntryId}};
    if (f.inputNumber) object["InputNumber"] = *f.inputNumber;
    if (f.inputText) object["InputText"] = *f.inputText;
    if (f.inputDate) object["InputDate"] = velmo::AdvertRowCoding::formatApiDate(*f.inputDate);
    values.push_back(std::move(object));
  }
  nlohmann::json inRow16 = nlohmann::json::object();
  for (const auto& [attributeId, text] : storedInRow16_) inRow16[std::to_string(attributeId)] = text;
  return nlohmann::json{
      {"values", std::move(values)}, {"inRow16", std::move(inRow16)}, {"categoryId", storedCategoryId_}}
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void NewAdForm::takeStoredValues(const std::string& text) {
  storedValues_.clear();
  storedInRow16_.clear();
  storedCategoryId_ = 0;
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (!data.is_object()) return;
  // Kept before the category was: 0, which keeps only the values of the category's own attributes.
  if (auto category = data.find("categoryId"); category != data.end() && category->is_number_integer())
    storedCategoryId_ = category->get<std::int32_t>();
  if (auto values = data.find("values"); values != data.end() && values->is_array())
    for (const auto& object : *values) {
      auto value = velmo::VLAdvertDetailAttribute::create();
      if (object.is_object() && value->deserialize(object)) storedValues_.push_back(std::move(value));
    }
  if (auto inRow16 = data.find("inRow16"); inRow16 != data.end() && inRow16->is_object())
    for (const auto& [key, value] : inRow16->items()) {
      std::int32_t attributeId = 0;
      const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), attributeId);
      if (error == std::errc() && end == key.data() + key.size() && value.is_string())
        storedInRow16_[attributeId] = value.get<std::string>();
    }
  // Half of it is of no use.
  if (storedValues_.empty() || storedInRow16_.empty()) {
    storedValues_.clear();
    storedInRow16_.clear();
  }
}

std::map<std::int32_t, std::string> NewAdForm::valuesInRow16() const {
  std::map<std::int32_t, std::string> values;
  for (const auto& value : SearchHelper::advertAttributeValuesFromSearch(search_))
    values[value.attributeId] += comparable(value);
  return values;
}

bool NewAdForm::isUnchanged(std::int32_t attributeId, const std::map<std::int32_t, std::string>& now) const {
  const auto taken = storedInRow16_.find(attributeId);
  if (taken == storedInRow16_.end()) return false;
  const auto current = now.find(attributeId);
  return (current == now.end() ? std::string() : current->second) == taken->second;
}

std::vector<std::int32_t> NewAdForm::keptStoredAttributes(
    const std::map<std::int32_t, std::string>& now) const {
  // In another category only the attributes that category has: the member moved the advert.
  std::optional<std::set<std::int32_t>> offered;
  if (search_->categoryId() != storedCategoryId_ || storedCategoryId_ <= 0) {
    offered.emplace(std::set<std::int32_t>{velmo::VLAdvertManager::kPriceAttributeId,
                                           velmo::VLAdvertManager::kPriceTypeAttributeId,
                                           velmo::VLAdvertManager::kInsertionTypeAttributeId});
    for (const auto& link :
         velmo::VLCategoryAttribute::getByCategoryId(velmo::CategoryId(search_->categoryId())))
      if (link) offered->insert(link->attributeId());
  }
  std::vector<std::int32_t> kept;
  for (const auto& [attributeId, taken] : storedInRow16_)
    if (isUnchanged(attributeId, now) && (!offered || offered->contains(attributeId)))
      kept.push_back(attributeId);
  return kept;
}

std::vector<std::shared_ptr<velmo::VLAdvertDetailAttribute>> NewAdForm::unchangedStoredValues(
    std::int32_t attributeId, const std::map<std::int32_t, std::string>& now) const {
  if (!isUnchanged(attributeId, now)) return {};
  std::vector<std::shared_ptr<velmo::VLAdvertDetailAttribute>> values;
  for (const auto& stored : storedValues_) {
    // A value the back-end would not store as it holds it is not sent (lostStoredValues names it).
    if (stored->attributeId() != attributeId || !resendable(stored)) continue;
    auto copy = velmo::VLAdvertDetailAttribute::create();
    copy->setFields(stored->fields());
    copy->setAttribute(stored->attribute());
    values.push_back(std::move(copy));
  }
  return values;
}

std::vector<std::string> NewAdForm::lostStoredValues() const {
  std::vector<std::string> names;
  if (storedValues_.empty()) return names;
  const auto now = valuesInRow16();
  for (const auto attributeId : keptStoredAttributes(now)) {
    bool sent = false, lost = false;
    for (const auto& stored : storedValues_) {
      if (stored->attributeId() != attributeId) continue;
      // A value that holds nothing stays without one when nothing is sent for it.
      if (resendable(stored))
        sent = true;
      else if (!stored->holdsNothing())
        lost = true;
    }
    if (!lost) continue;
    // Nothing sendable as stored, but row 16 read it (a yes held as a number): that reading goes.
    const auto reading = now.find(attributeId);
    if (!sent && reading != now.end() && !reading->second.empty()) continue;
    auto attribute = attributeId > 0 ? velmo::VLAttribute::getById(attributeId) : nullptr;
    auto name = attribute ? attribute->name() : std::nullopt;
    names.push_back(!Helper::isEmptyText(name) ? *name : text("apps.insertion.unnamedvalue"));
  }
  return names;
}

std::vector<std::string> NewAdForm::unshownValues() const {
  std::vector<RowPtr> shown;
  for (const auto& section : rows_)
    for (const auto& pair : section)
      if (pair->type() == InsertionRowTypePrice && categoryAttributePrice_) shown.push_back(categoryAttributePrice_);
  for (const auto& row : populateAttributes_) shown.push_back(row);
  std::vector<std::string> values;
  for (const auto& row : shown) {
    const auto held = unshownNumber(row);
    if (!held) continue;
    const bool price = row == categoryAttributePrice_;
    values.push_back(nameOf(row) + " (" + (price ? "CHF " : "") + *held + ")");
  }
  return values;
}

std::optional<std::string> NewAdForm::unshownNumber(const RowPtr& categoryAttribute) const {
  const auto attribute = categoryAttribute ? categoryAttribute->attribute() : nullptr;
  if (!attribute || !attribute->isNumericInputType() || refusedValue(attribute->id())) return std::nullopt;
  const auto range = search_->attributeFilter()->selectedRangeForAttribute(attribute);
  if (range.notFound || range.from == 0) return std::nullopt;
  const auto options = categoryAttribute->options();
  bool placed = false;
  if (options && !options->empty())
    placed = std::any_of(options->begin(), options->end(),
                         [&](const auto& option) { return option && option->numericValue() == range.from; });
  else
    // A whole number is sent as one (a fraction held is cut by the request's form), so it is shown as one.
    placed = attribute->type() == velmo::VLAttributeTypeInteger || HeldNumber::fitsForm(range.from, false);
  if (placed) return std::nullopt;
  return HeldNumber::text(range.from, TypedNumber::decimalMark());
}

std::string NewAdForm::selectionText(const RowPtr& categoryAttribute) const {
  if (!categoryAttribute) return {};
  auto text = rowText(categoryAttribute);
  if (!text.empty() || storedValues_.empty()) return text;
  // A value row 16 cannot hold (a colour given as a text) shows as the advert page shows it while it is
  // published as it is stored.
  auto attribute = categoryAttribute->attribute();
  if (!attribute) return text;
  for (const auto& value : unchangedStoredValues(attribute->id(), valuesInRow16())) {
    const auto shown = AdvertDetailHelper::valueOfAdvertDetailAttribute(value);
    if (Helper::isEmptyText(shown)) continue;
    text += (text.empty() ? "" : ", ") + *shown;
  }
  return text;
}

std::string NewAdForm::rowText(const RowPtr& categoryAttribute) const {
  auto attribute = categoryAttribute->attribute();
  const auto options = categoryAttribute->options();
  // Numbers typed on the form are shown in full (a refused one as it was typed); the rooms keep their
  // option names. A number the form would show as another is shown as it is held.
  if (auto held = unshownNumber(categoryAttribute)) return *held;
  if (attribute && attribute->isNumericInputType() && !(options && !options->empty())) {
    if (auto refused = refusedValue(attribute->id())) return *refused;
    const auto range = search_->attributeFilter()->selectedRangeForAttribute(attribute);
    if (range.notFound || range.from == 0) return {};
    if (attribute->type() == velmo::VLAttributeTypeInteger)
      return fmt::format("{}", static_cast<long long>(std::trunc(range.from)));
    return numberText(range.from, TypedNumber::decimalMark());
  }
  // A multiple choice holds its entries in the AND list on the advert (the search keeps some in the OR
  // list): one picked on the form, or the several an advert taken over holds, all of which are sent.
  if (isMultiSelect(attribute)) {
    std::string text;
    for (const auto& entry : search_->attributeFilter()->selectedAndAttributeEntriesForAttribute(attribute))
      if (entry && !Helper::isEmptyText(entry->name())) text += (text.empty() ? "" : ", ") + *entry->name();
    return text;
  }
  // A day is kept as "yyyy-MM-dd" and shown as the app shows dates; a refused text as it was typed.
  if (attribute && attribute->type() == velmo::VLAttributeTypeDate) {
    if (auto refused = refusedValue(attribute->id())) return *refused;
    const auto kept = search_->attributeFilter()->selectedTextForAttribute(attribute).value_or("");
    const auto day = CalendarDate::fromText(kept);
    return day ? CalendarDate::shownText(*day) : kept;
  }
  return SearchHelper::selectionTextForCategoryAttribute(categoryAttribute, search_);
}

double NewAdForm::priceFromSearchParameters() const {
  if (!categoryAttributePrice_) return 0;
  auto attribute = categoryAttributePrice_->attribute();
  if (!attribute) return 0;
  const auto range = search_->attributeFilter()->selectedRangeForAttribute(attribute);
  return range.notFound ? 0 : range.from;
}

// ---- numbers and dates ----

void NewAdForm::setRefusedValue(std::int32_t attributeId, std::optional<std::string> text) {
  if (text)
    refusedValues_[attributeId] = std::move(*text);
  else
    refusedValues_.erase(attributeId);
}

std::optional<std::string> NewAdForm::refusedValue(std::int32_t attributeId) const {
  const auto found = refusedValues_.find(attributeId);
  if (found == refusedValues_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> NewAdForm::refusedValueChecks() const {
  // Only the rows shown count: a value refused for another category's attribute is not sent either.
  std::vector<std::shared_ptr<velmo::VLAttribute>> shown;
  for (const auto& section : rows_)
    for (const auto& pair : section)
      if (pair->type() == InsertionRowTypePrice && categoryAttributePrice_)
        shown.push_back(categoryAttributePrice_->attribute());
  for (const auto& row : populateAttributes_)
    if (auto attribute = row ? row->attribute() : nullptr;
        attribute && (attribute->isNumericInputType() || attribute->type() == velmo::VLAttributeTypeDate))
      shown.push_back(attribute);
  std::string lines;
  for (const auto& attribute : shown) {
    if (!attribute) continue;
    const auto refused = refusedValue(attribute->id());
    if (!refused) continue;
    std::string_view prefix = FailedChecksText::kNumberInvalidPrefix;
    if (attribute->type() == velmo::VLAttributeTypeDate) {
      prefix = FailedChecksText::kDateInvalidPrefix;
    } else {
      const bool whole = attribute->type() == velmo::VLAttributeTypeInteger;
      const auto reading =
          TypedNumber::read(*refused, whole ? TypedNumber::Kind::Whole : TypedNumber::kindOf(attribute->id()),
                            TypedNumber::catalogueBounds(attribute->id()));
      // A whole number with a third digit after the mark ("1.000") is asked for as a whole number.
      if (reading.verdict == TypedNumber::Verdict::NotWhole ||
          (whole && reading.verdict == TypedNumber::Verdict::TooManyDecimals))
        prefix = FailedChecksText::kNumberWholePrefix;
      if (reading.verdict == TypedNumber::Verdict::OutOfRange) prefix = FailedChecksText::kNumberRangePrefix;
    }
    lines += (lines.empty() ? "" : "\n") + std::string(prefix) + std::to_string(attribute->id());
  }
  if (lines.empty()) return std::nullopt;
  return lines;
}

std::string NewAdForm::numberText(double value, std::string_view decimalMark) {
  if (std::isnan(value) || std::isinf(value)) return {};
  std::string text = fmt::format("{:.2f}", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, decimalMark);
  return text;
}

}  // namespace app
