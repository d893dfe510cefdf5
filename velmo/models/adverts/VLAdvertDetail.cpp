/*
 * An advert record: its stored fields, the objects derived from them (seller, category, contact
 * address, attribute values, pictures), batch look-ups, and the six back-end operations on it.
 * Stored fields sit behind the entity's fields mutex; derived objects, their loaded flags, the
 * per-size picture memo and the insert key sit behind objectsMutex_. Derived objects are loaded
 * lazily by their getters, or filled all at once by advertsWithRelatedObjects or by
 * replaceHeldObjects. Look-ups prefer the shared cache, and records made from rows go through
 * addIfAbsent so that one record per id is held. Operation replies come back through
 * deserializeForOperationNamed to readAdvertReply, which hands the advert object to
 * AdvertReplyReader.
 */
#include "velmo/models/adverts/VLAdvertDetail.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "kit/security/DVGuid.h"
#include "kit/logging/DVLogger.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/adverts/AdvertCachePurge.h"
#include "velmo/models/adverts/AdvertReplyReader.h"
#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertRowCoding.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/adverts/VLUser.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using LinkMap = std::map<std::string, std::string>;

VLAdvertDetail::VLAdvertDetail() = default;
VLAdvertDetail::~VLAdvertDetail() = default;

// ---- look-ups ----

VLAdvertDetail::Ptr VLAdvertDetail::advertDetailWithId(AdvertId advertId) {
  const std::int32_t rowId = advertId.value();
  // The cached or stored record comes first; only when neither exists is a new record with that id
  // made and stored.
  if (auto found = getById(rowId)) return found;
  auto advert = create();
  advert->setId(rowId);
  if (advert->insertOrUpdate()) return advert;
  // Another thread may have stored the row in between: take that one.
  if (auto stored = getById(rowId)) return stored;
  // Null only when the insert failed and no row with the id can be read afterwards either.
  return nullptr;
}

std::map<std::int32_t, VLAdvertDetail::Ptr> VLAdvertDetail::advertsWithAdvertIds(const std::vector<std::int32_t>& ids) {
  // An empty list returns an empty map without touching the cache or the database.
  if (ids.empty()) return {};
  // Records all held in memory (a page just read) need no connection of the database at all.
  {
    std::map<std::int32_t, Ptr> held;
    auto& cache = sharedCache();
    bool allHeld = true;
    // Stops at the first id not held; the partial map is then dropped, and the database overload
    // below takes the cached records again one by one.
    for (const auto advertId : ids) {
      auto cached = cache.objectForKey(advertId);
      if (!cached) {
        allHeld = false;
        break;
      }
      held.emplace(advertId, std::move(cached));
    }
    if (allHeld) return held;
  }
  auto queue = dbQueue();
  // Without a database queue the answer is empty, even for ids that are partly held in the cache.
  if (!queue) return {};
  return queue->withDatabase([&ids](kit::DVDatabase& db) { return advertsWithAdvertIds(ids, db); });
}

// The answer is keyed by id: ids found nowhere are absent, and a repeated id gives one entry.
std::map<std::int32_t, VLAdvertDetail::Ptr> VLAdvertDetail::advertsWithAdvertIds(const std::vector<std::int32_t>& ids,
                                                                                  kit::DVDatabase& db) {
  std::map<std::int32_t, Ptr> adverts;
  if (ids.empty()) return adverts;
  // The records held in memory are taken as they are; only the others are read.
  auto& cache = sharedCache();
  std::vector<std::int32_t> missing;
  for (const auto advertId : ids) {
    if (auto cached = cache.objectForKey(advertId)) adverts.emplace(advertId, std::move(cached));
    else missing.push_back(advertId);
  }
  if (missing.empty()) return adverts;
  // The ids travel as one bound JSON array, so the statement text is constant whatever the count.
  auto rows = db.executeQuery("SELECT * FROM VLAdvertDetails WHERE id IN (SELECT value FROM json_each(?))",
                              {kit::DVSqlValue(nlohmann::json(missing).dump())});
  // A failed query is logged, and only the records already taken from the cache are returned.
  if (!rows) {
    platform::log("Last error: " + db.lastErrorMessage());
    return adverts;
  }
  while (rows->next()) {
    const std::int32_t rowId = rows->intForColumn("id");
    // The cache is checked again for each row, because another thread may have cached the record
    // since the first pass. addIfAbsent returns whichever record reached the cache first, so all
    // callers share one record per id.
    Ptr advert = cache.objectForKey(rowId);
    if (!advert) {
      advert = instanceFromResultSet(*rows);
      advert->setIsFromDb(true);
      advert = cache.addIfAbsent(rowId, std::move(advert));
    }
    adverts.emplace(rowId, std::move(advert));
  }
  return adverts;
}

// Orders the found records as in ids; an id is taken once because its entry is erased, and missing
// ids are skipped. Example: ids [5, 3, 5] with both found gives [record 5, record 3].
std::vector<VLAdvertDetail::Ptr> VLAdvertDetail::advertsByAdvertIds(const std::vector<std::int32_t>& ids) {
  auto found = advertsWithAdvertIds(ids);
  std::vector<Ptr> adverts;
  adverts.reserve(found.size());
  for (auto advertId : ids) {
    auto it = found.find(advertId);
    if (it == found.end()) continue;
    adverts.push_back(std::move(it->second));
    found.erase(it);
  }
  return adverts;
}

namespace {

std::string idArray(const std::vector<std::int32_t>& ids) { return nlohmann::json(ids).dump(); }

}  // namespace

std::vector<VLAdvertDetail::Ptr> VLAdvertDetail::advertsWithRelatedObjects(const std::vector<std::int32_t>& ids) {
  // Empty ids, or no database queue, gives an empty list without opening a transaction.
  if (ids.empty()) return {};
  auto queue = dbQueue();
  if (!queue) return {};
  std::vector<Ptr> adverts;
  // One read transaction: the rows of all five tables come from one snapshot.
  queue->inDeferredTransaction([&](kit::DVDatabase& db, bool&) {
    // The connection overload is used so that the cached-or-row look-up runs inside this same
    // transaction.
    auto found = advertsWithAdvertIds(ids, db);
    std::vector<std::int32_t> advertIds, userIds, addressIds;
    // Keeps the order of ids, each advert once; advertIds collects only the adverts found, for the
    // child queries below.
    for (auto advertId : ids) {
      auto it = found.find(advertId);
      if (it == found.end()) continue;
      adverts.push_back(it->second);
      advertIds.push_back(advertId);
      found.erase(it);
    }
    for (const auto& advert : adverts) {
      const Fields f = advert->fields();
      // An id of 0 means the advert has no seller or address row, so it is left out of those
      // queries.
      if (f.userId != 0) userIds.push_back(f.userId);
      if (f.addressId != 0) addressIds.push_back(f.addressId);
    }
    std::map<std::int32_t, PictureList> pictures;
    std::map<std::int32_t, AttributeList> values;
    std::map<std::int32_t, std::shared_ptr<VLUser>> users;
    std::map<std::int32_t, std::shared_ptr<VLAddress>> addresses;
    const std::string advertList = idArray(advertIds);
    // Each table's rows for every advert at once; cached objects are preferred, as the single look-ups do.
    auto each = [&db](const char* sql, const std::string& list, auto&& take) {
      auto rows = db.executeQuery(sql, {kit::DVSqlValue(list)});
      if (!rows) return;
      while (rows->next()) take(*rows);
    };
    each("SELECT * FROM VLPictures WHERE advertDetailId IN (SELECT value FROM json_each(?)) ORDER BY id", advertList,
         [&](kit::DVResultSet& row) {
           // Pictures and attribute values are taken from their caches when held, but new ones are
           // not added to those caches, unlike sellers and addresses below.
           auto picture = VLPicture::sharedCache().objectForKey(row.intForColumn("id"));
           if (!picture) {
             picture = VLPicture::instanceFromResultSet(row);
             picture->setIsFromDb(true);
           }
           // Grouped by each row's own advertDetailId; the ORDER BY id keeps each advert's list in
           // id order.
           pictures[picture->advertDetailId()].push_back(std::move(picture));
         });
    each("SELECT * FROM VLAdvertDetailAttributes WHERE advertDetailId IN (SELECT value FROM json_each(?)) ORDER BY id",
         advertList, [&](kit::DVResultSet& row) {
           auto value = VLAdvertDetailAttribute::sharedCache().objectForKey(row.intForColumn("id"));
           if (!value) {
             value = VLAdvertDetailAttribute::instanceFromResultSet(row);
             value->setIsFromDb(true);
           }
           values[value->advertDetailId()].push_back(std::move(value));
         });
    each("SELECT * FROM VLUsers WHERE id IN (SELECT value FROM json_each(?))", idArray(userIds), [&](kit::DVResultSet& row) {
      const std::int32_t rowId = row.intForColumn("id");
      auto seller = VLUser::sharedCache().objectForKey(rowId);
      if (!seller) {
        seller = VLUser::instanceFromResultSet(row);
        seller->setIsFromDb(true);
        seller = VLUser::sharedCache().addIfAbsent(rowId, std::move(seller));
      }
      users[rowId] = std::move(seller);
    });
    each("SELECT * FROM VLAddresses WHERE id IN (SELECT value FROM json_each(?))", idArray(addressIds),
         [&](kit::DVResultSet& row) {
           const std::int32_t rowId = row.intForColumn("id");
           auto address = VLAddress::sharedCache().objectForKey(rowId);
           if (!address) {
             address = VLAddress::instanceFromResultSet(row);
             address->setIsFromDb(true);
             address = VLAddress::sharedCache().addIfAbsent(rowId, std::move(address));
           }
           addresses[rowId] = std::move(address);
         });
    // values[...] and pictures[...] create an empty list for an advert that has none, so
    // adoptUnheldObjects marks both as loaded even then. A seller or address that was not found
    // passes null.
    for (const auto& advert : adverts) {
      const Fields f = advert->fields();
      auto seller = users.find(f.userId);
      auto address = addresses.find(f.addressId);
      advert->adoptUnheldObjects(seller == users.end() ? nullptr : seller->second,
                                 address == addresses.end() ? nullptr : address->second,
                                 std::move(values[advert->id()]), std::move(pictures[advert->id()]));
    }
  });
  return adverts;
}

// Fills only the slots the record does not already hold, so objects set meanwhile by a reply or a
// caller are kept. A null user or address leaves that slot empty for the lazy getter to try again.
void VLAdvertDetail::adoptUnheldObjects(std::shared_ptr<VLUser> user, std::shared_ptr<VLAddress> address,
                                        AttributeList attributes, PictureList pictures) {
  std::lock_guard lock(objectsMutex_);
  if (!user_) user_ = std::move(user);
  if (!address_) address_ = std::move(address);
  if (!attributesLoaded_) {
    attributes_ = std::move(attributes);
    attributesLoaded_ = true;
  }
  if (!picturesLoaded_) {
    pictures_ = std::move(pictures);
    picturesLoaded_ = true;
  }
}

// ---- stored fields ----

VLAdvertDetail::Fields VLAdvertDetail::fields() const {
  // Returns a copy under the fields mutex; the per-field accessors generated below take the same
  // lock.
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLAdvertDetail::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

// Each generated getter returns a copy of one field, and each setter replaces it, both under the
// fields mutex.
#define VL_ADVERT_FIELD(type, name, setter)      \
  type VLAdvertDetail::name() const {            \
    std::lock_guard lock(fieldsMutex());         \
    return fields_.name;                         \
  }                                              \
  void VLAdvertDetail::setter(type value) {      \
    std::lock_guard lock(fieldsMutex());         \
    fields_.name = std::move(value);             \
  }

VL_ADVERT_FIELD(std::int32_t, addressId, setAddressId)
VL_ADVERT_FIELD(std::optional<std::string>, externalUrl, setExternalUrl)
VL_ADVERT_FIELD(bool, isFullyPopulated, setIsFullyPopulated)
VL_ADVERT_FIELD(std::optional<std::string>, abstractString, setAbstractString)
VL_ADVERT_FIELD(std::int32_t, type, setType)
VL_ADVERT_FIELD(std::optional<std::string>, description, setDescription)
VL_ADVERT_FIELD(std::optional<kit::DVDate>, expiring, setExpiring)
VL_ADVERT_FIELD(std::optional<std::string>, location, setLocation)
VL_ADVERT_FIELD(std::optional<kit::DVDate>, modified, setModified)
VL_ADVERT_FIELD(std::optional<std::string>, title, setTitle)
VL_ADVERT_FIELD(std::optional<kit::DVDate>, posted, setPosted)
VL_ADVERT_FIELD(std::optional<std::string>, thumbnail, setThumbnail)
VL_ADVERT_FIELD(std::int32_t, categoryId, setCategoryId)
VL_ADVERT_FIELD(double, price, setPrice)
VL_ADVERT_FIELD(std::int32_t, userId, setUserId)
VL_ADVERT_FIELD(std::optional<std::vector<std::int32_t>>, productIds, setProductIds)
VL_ADVERT_FIELD(std::optional<LinkMap>, advertDetailLinks, setAdvertDetailLinks)
VL_ADVERT_FIELD(std::int32_t, state, setState)
VL_ADVERT_FIELD(std::optional<std::string>, externalCode, setExternalCode)
VL_ADVERT_FIELD(std::optional<std::string>, language, setLanguage)
VL_ADVERT_FIELD(std::int32_t, contactType, setContactType)
VL_ADVERT_FIELD(std::int32_t, hits, setHits)

#undef VL_ADVERT_FIELD

// ---- derived objects ----

std::shared_ptr<VLUser> VLAdvertDetail::user() {
  {
    std::lock_guard lock(objectsMutex_);
    if (user_) return user_;
  }
  // The lock is released while the store is read. If another thread set user_ in the meantime, its
  // value wins over the one just loaded. A userId of 0 loads nothing, and a null result is not
  // kept, so the next call reads the store again.
  const std::int32_t sellerId = userId();
  auto loaded = sellerId != 0 ? VLUser::getById(sellerId) : nullptr;
  std::lock_guard lock(objectsMutex_);
  if (!user_) user_ = std::move(loaded);
  return user_;
}

std::shared_ptr<VLCategory> VLAdvertDetail::category() {
  {
    std::lock_guard lock(objectsMutex_);
    if (category_) return category_;
  }
  // Same pattern as user(): a categoryId of 0 loads nothing, and a null result is read again on
  // the next call.
  const std::int32_t wanted = categoryId();
  auto loaded = wanted != 0 ? VLCategory::getById(wanted) : nullptr;
  std::lock_guard lock(objectsMutex_);
  if (!category_) category_ = std::move(loaded);
  return category_;
}

void VLAdvertDetail::setCategory(std::shared_ptr<VLCategory> category) {
  std::lock_guard lock(objectsMutex_);
  category_ = std::move(category);
}

std::shared_ptr<VLAddress> VLAdvertDetail::address() {
  {
    std::lock_guard lock(objectsMutex_);
    if (address_) return address_;
  }
  // Same pattern as user(), keyed by addressId.
  const std::int32_t rowId = addressId();
  auto loaded = rowId != 0 ? VLAddress::getById(rowId) : nullptr;
  std::lock_guard lock(objectsMutex_);
  if (!address_) address_ = std::move(loaded);
  return address_;
}

void VLAdvertDetail::setAddress(std::shared_ptr<VLAddress> address) {
  std::lock_guard lock(objectsMutex_);
  address_ = std::move(address);
}

VLAdvertDetail::AttributeList VLAdvertDetail::attributes() {
  {
    std::lock_guard lock(objectsMutex_);
    if (attributesLoaded_) return attributes_;
  }
  // Read outside the lock; after this an advert with no values counts as loaded with an empty
  // list, so later calls do not query the store again.
  auto loaded = VLAdvertDetailAttribute::attributesWithAdvertDetailId(id());
  std::lock_guard lock(objectsMutex_);
  if (!attributesLoaded_) {
    attributes_ = std::move(loaded);
    attributesLoaded_ = true;
  }
  return attributes_;
}

// Marks the list as loaded even when it is empty, so attributes() no longer reads the store.
void VLAdvertDetail::setAttributes(AttributeList attributes) {
  std::lock_guard lock(objectsMutex_);
  attributes_ = std::move(attributes);
  attributesLoaded_ = true;
}

VLAdvertDetail::PictureList VLAdvertDetail::pictures() {
  {
    std::lock_guard lock(objectsMutex_);
    if (picturesLoaded_) return pictures_;
  }
  // Same pattern as attributes(): the first read wins, and an empty result still counts as loaded.
  auto loaded = VLPicture::picturesWithAdvertDetailId(id());
  std::lock_guard lock(objectsMutex_);
  if (!picturesLoaded_) {
    pictures_ = std::move(loaded);
    picturesLoaded_ = true;
  }
  return pictures_;
}

void VLAdvertDetail::setPictures(PictureList pictures) {
  std::lock_guard lock(objectsMutex_);
  pictures_ = std::move(pictures);
  picturesLoaded_ = true;
}

// Memoized per size: the first call filters pictures() and stores the result. emplace keeps an
// entry another thread stored meanwhile and returns that entry. dropHeldObjects and
// replaceHeldObjects clear the memo.
VLAdvertDetail::PictureList VLAdvertDetail::picturesOfSize(std::int32_t size) {
  {
    std::lock_guard lock(objectsMutex_);
    if (auto it = picturesBySize_.find(size); it != picturesBySize_.end()) return it->second;
  }
  PictureList matching;
  for (const auto& picture : pictures()) {
    if (picture && picture->pictureSize() == size) matching.push_back(picture);
  }
  std::lock_guard lock(objectsMutex_);
  return picturesBySize_.emplace(size, std::move(matching)).first->second;
}

VLAdvertDetail::PictureList VLAdvertDetail::picturesOriginal() { return picturesOfSize(VLPicture::kOriginal); }
VLAdvertDetail::PictureList VLAdvertDetail::picturesLarge() { return picturesOfSize(VLPicture::kLarge); }
VLAdvertDetail::PictureList VLAdvertDetail::picturesMedium() { return picturesOfSize(VLPicture::kMedium); }
VLAdvertDetail::PictureList VLAdvertDetail::picturesSmall() { return picturesOfSize(VLPicture::kSmall); }
VLAdvertDetail::PictureList VLAdvertDetail::picturesTiny() { return picturesOfSize(VLPicture::kTiny); }

std::optional<std::string> VLAdvertDetail::detailLink() const {
  // The language is read before the fields mutex is taken. Null when there is no app language, no
  // link map, or no link for that language code.
  const auto languageCode = modelContext()->localization().appLanguageIsoString();
  if (!languageCode) return std::nullopt;
  std::lock_guard lock(fieldsMutex());
  if (!fields_.advertDetailLinks) return std::nullopt;
  auto it = fields_.advertDetailLinks->find(*languageCode);
  if (it == fields_.advertDetailLinks->end()) return std::nullopt;
  return it->second;
}

// True when any attribute value has kSkgAttributeId; the first call may load the values from the
// store.
bool VLAdvertDetail::isSKGValidated() {
  for (const auto& value : attributes()) {
    if (value && value->attributeId() == kSkgAttributeId) return true;
  }
  return false;
}

// Forgets every derived object and the size memo, so each getter reads the store again on its next
// call; the insert key is kept.
void VLAdvertDetail::dropHeldObjects() {
  std::lock_guard lock(objectsMutex_);
  user_.reset();
  category_.reset();
  address_.reset();
  attributes_.clear();
  attributesLoaded_ = false;
  pictures_.clear();
  picturesLoaded_ = false;
  picturesBySize_.clear();
}

// A present optional replaces its slot, possibly with null, and an absent one leaves user, address
// and attributes as they are. Pictures differ: absent empties them and marks them unloaded, so the
// next pictures() reads the store. The category is always dropped, so it is looked up again from
// categoryId, and the size memo is always cleared.
void VLAdvertDetail::replaceHeldObjects(std::optional<std::shared_ptr<VLUser>> user,
                                        std::optional<std::shared_ptr<VLAddress>> address,
                                        std::optional<AttributeList> attributes, std::optional<PictureList> pictures) {
  std::lock_guard lock(objectsMutex_);
  if (user) user_ = std::move(*user);
  if (address) address_ = std::move(*address);
  category_.reset();
  if (attributes) {
    attributes_ = std::move(*attributes);
    attributesLoaded_ = true;
  }
  if (pictures) {
    pictures_ = std::move(*pictures);
    picturesLoaded_ = true;
  } else {
    pictures_.clear();
    picturesLoaded_ = false;
  }
  picturesBySize_.clear();
}

// Logs the main fields; it may load the category, the seller and the attribute values from the
// store as a side effect.
void VLAdvertDetail::debugPrint() {
  const Fields f = fields();
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
  platform::log("----------------------------------------");
  if (auto c = category()) {
    platform::log(fmt::format("category: {} / {} / {} / {}", text(c->nameDe()), text(c->nameFr()), text(c->nameIt()),
                              text(c->nameEn())));
  }
  auto seller = user();
  platform::log("title: " + text(f.title));
  platform::log("abstract: " + text(f.abstractString));
  platform::log("externalUrl: " + text(f.externalUrl));
  platform::log("user: " + (seller ? text(seller->username()) : std::string("(null)")));
  platform::log("description: " + text(f.description));
  platform::log("id: " + std::to_string(id()));
  platform::log("location: " + text(f.location));
  platform::log(fmt::format("price: {}", f.price));
  platform::log("thumbnail: " + text(f.thumbnail));
  platform::log("type: " + std::to_string(f.type));
  platform::log("roles: " + (seller ? text(seller->roles()) : std::string("(null)")));
  for (const auto& value : attributes()) {
    if (!value) continue;
    // A value with an entry logs the entry's name. Otherwise it logs the value in its request form
    // for its attribute's type, with type 0 when the definition is unknown.
    if (auto entry = value->attributeEntry()) {
      platform::log("attribute " + std::to_string(value->attributeId()) + ": " + text(entry->name()));
    } else {
      auto definition = value->attribute();
      const std::int32_t attributeType = definition ? definition->type() : 0;
      platform::log("attribute " + std::to_string(value->attributeId()) + " (type " + std::to_string(attributeType) +
                    "): " + VLAdvertDetailAttribute::requestValue(attributeType, value->fields()).value_or("(null)"));
    }
  }
}

// ---- entity protocol ----

const kit::DVColumns<VLAdvertDetail::Fields>& VLAdvertDetail::columns() {
  // productIds and advertDetailLinks are coded by AdvertRowCoding as JSON text in a BLOB; every
  // other field maps directly to its column.
  static const kit::DVColumns<Fields> columns{
      kit::IdColumn::Written,
      {
          {"addressId", &Fields::addressId},
          {"externalUrl", &Fields::externalUrl},
          {"isFullyPopulated", &Fields::isFullyPopulated},
          {"abstractString", &Fields::abstractString},
          {"type", &Fields::type},
          {"description", &Fields::description},
          {"expiring", &Fields::expiring},
          {"location", &Fields::location},
          {"modified", &Fields::modified},
          {"title", &Fields::title},
          {"posted", &Fields::posted},
          {"thumbnail", &Fields::thumbnail},
          {"categoryId", &Fields::categoryId},
          {"price", &Fields::price},
          {"userId", &Fields::userId},
          {"productIds", &Fields::productIds, &AdvertRowCoding::encodeIntArray, &AdvertRowCoding::decodeIntArray},
          {"advertDetailLinks", &Fields::advertDetailLinks, &AdvertRowCoding::encodeTextMap,
           &AdvertRowCoding::decodeTextMap},
          {"state", &Fields::state},
          {"externalCode", &Fields::externalCode},
          {"language", &Fields::language},
          {"contactType", &Fields::contactType},
          {"hits", &Fields::hits},
      }};
  return columns;
}

}  // namespace velmo

// ---- operations ----

namespace velmo {

namespace {

// The save body as the request channel may show it: the contact person's fields masked.
nlohmann::json maskedForLog(nlohmann::json body) {
  // Every ContactAddress value except CountryCode and Gender becomes "***", while nulls stay null.
  // The body is taken by value, so the body actually sent is not masked.
  if (auto it = body.find("ContactAddress"); it != body.end() && it->is_object()) {
    for (auto& [key, value] : it->items()) {
      if (key != "CountryCode" && key != "Gender" && !value.is_null()) value = "***";
    }
  }
  return body;
}

}  // namespace

// Every kind carries the language; all but the fetch send the member's Basic authorization.
struct VLAdvertDetail::Kinds {
  // The "{}" in each path is filled by the start call's path argument. getAdvertDetail is the only
  // read-only kind and the only one without kAuthorized.
  explicit Kinds(VLAdvertDetail& advert)
      : getAdvertDetail{kGetAdvertDetailOperation,
                        {.method = kit::DVHttpMethodGet, .path = "advertdetails/{}", .readOnly = true},
                        advert.advertReading(true)},
        saveAdvert{kSaveAdvertOperation,  // "{}": "update" for an advert with an id, else "insert"
                   {.method = kit::DVHttpMethodPost, .path = "advertdetails/{}", .options = kAuthorized},
                   advert.advertReading(true)},
        activateAdvert{kActivateAdvertOperation,
                       {.method = kit::DVHttpMethodPost,
                        .path = "advertdetails/activate?advertId={}",
                        .options = kAuthorized},
                       advert.advertReading()},
        deactivateAdvert{kDeactivateAdvertOperation,
                         {.method = kit::DVHttpMethodPost,
                          .path = "advertdetails/deactivate?advertId={}",
                          .options = kAuthorized},
                         advert.advertReading()},
        deleteAdvert{
            kDeleteAdvertOperation,
            {.method = kit::DVHttpMethodDelete, .path = "advertdetails?advertId={}", .options = kAuthorized},
            advert.advertReading()},
        postAdvert{
            kPostAdvertOperation,
            {.method = kit::DVHttpMethodPost, .path = "adverts?type=2&resolve=true", .options = kAuthorized},
            advert.advertReading(true)} {}

  OperationKind getAdvertDetail, saveAdvert, activateAdvert, deactivateAdvert, deleteAdvert, postAdvert;
};

VLAdvertDetail::Kinds& VLAdvertDetail::kinds() {
  // Built once per record under call_once. madeKinds_ is published with release ordering so that
  // the running-operation getters can read it without building Kinds.
  std::call_once(kindsOnce_, [this] {
    kinds_ = std::make_unique<Kinds>(*this);
    madeKinds_.store(kinds_.get(), std::memory_order_release);
  });
  return *kinds_;
}

// Never builds Kinds: before any operation was started or observed, each getter answers null.
#define VL_ADVERT_RUNNING(getter, member)                           \
  kit::DVJsonRequestOperationPtr VLAdvertDetail::getter() const {   \
    const Kinds* made = madeKinds_.load(std::memory_order_acquire); \
    return made ? made->member.operation() : nullptr;               \
  }
VL_ADVERT_RUNNING(getAdvertDetailOperation, getAdvertDetail)
VL_ADVERT_RUNNING(saveAdvertOperation, saveAdvert)
VL_ADVERT_RUNNING(activateAdvertOperation, activateAdvert)
VL_ADVERT_RUNNING(deactivateAdvertOperation, deactivateAdvert)
VL_ADVERT_RUNNING(deleteAdvertOperation, deleteAdvert)
VL_ADVERT_RUNNING(postAdvertOperation, postAdvert)
#undef VL_ADVERT_RUNNING

VLAdvertDetail::Ptr VLAdvertDetail::self() { return std::static_pointer_cast<VLAdvertDetail>(weak_from_this().lock()); }

kit::DVJsonRequestOperationPtr VLAdvertDetail::asyncGetAdvertDetail() {
  // Main thread only. Null when no shared_ptr owns this record any more, or when the kind refused
  // to start.
  KIVANO_ASSERT_MAIN_THREAD();
  auto target = self();
  if (!target) return nullptr;
  auto result = kinds().getAdvertDetail.start(
      target, {.request = {.pathArgument = std::to_string(id())}, .refusalLogLine = kRefusalLogLine});
  return result.refused ? nullptr : result.operation;
}

// Shared start for kinds that need only a path argument; a record without a shared_ptr owner
// starts nothing.
void VLAdvertDetail::startKind(OperationKind& kind, const std::string& pathArgument) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto target = self();
  if (!target) return;
  kind.start(target, {.request = {.pathArgument = pathArgument}, .refusalLogLine = kRefusalLogLine});
}

void VLAdvertDetail::asyncSaveAdvert() {
  // A record with a positive id is updated; from here on it is an insert.
  if (id() > 0) return startKind(kinds().saveAdvert, "update");
  KIVANO_ASSERT_MAIN_THREAD();
  auto target = self();
  if (!target) return;
  // Every retry of this record's insert carries the same key until setInsertKey replaces it, and
  // the request is marked repeatable.
  const platform::http::HeaderMap headers{{kInsertKeyHeader, ensureInsertKey()}};
  kinds().saveAdvert.start(
      target, {.request = {.pathArgument = "insert", .headers = &headers, .repeatable = true},
               .refusalLogLine = kRefusalLogLine});
}

std::string VLAdvertDetail::insertKey() const {
  std::lock_guard lock(objectsMutex_);
  return insertKey_;
}

// Makes a UUID only while the key is empty and keeps it, so later calls return the same key.
std::string VLAdvertDetail::ensureInsertKey() {
  std::lock_guard lock(objectsMutex_);
  if (insertKey_.empty()) insertKey_ = kit::DVGuid::generateUuidString();
  return insertKey_;
}

void VLAdvertDetail::setInsertKey(std::string key) {
  std::lock_guard lock(objectsMutex_);
  insertKey_ = std::move(key);
}

void VLAdvertDetail::asyncActivateAdvert() { startKind(kinds().activateAdvert, std::to_string(id())); }

void VLAdvertDetail::asyncDeactivateAdvert() { startKind(kinds().deactivateAdvert, std::to_string(id())); }

void VLAdvertDetail::asyncDeleteAdvert() { startKind(kinds().deleteAdvert, std::to_string(id())); }

void VLAdvertDetail::asyncPostAdvert() { startKind(kinds().postAdvert); }

// Adding or removing an observer builds Kinds if needed, so observers can be registered before any
// operation runs.
#define VL_ADVERT_OBSERVERS(Kind, member)                                                                \
  void VLAdvertDetail::addObserverFor##Kind##Operation(const kit::DVOperationObserverAdapterPtr& o) {    \
    kinds().member.addObserver(o);                                                                       \
  }                                                                                                      \
  void VLAdvertDetail::removeObserverFor##Kind##Operation(const kit::DVOperationObserverAdapterPtr& o) { \
    kinds().member.removeObserver(o);                                                                    \
  }
VL_ADVERT_OBSERVERS(GetAdvertDetail, getAdvertDetail)
VL_ADVERT_OBSERVERS(SaveAdvert, saveAdvert)
VL_ADVERT_OBSERVERS(ActivateAdvert, activateAdvert)
VL_ADVERT_OBSERVERS(DeactivateAdvert, deactivateAdvert)
VL_ADVERT_OBSERVERS(DeleteAdvert, deleteAdvert)
VL_ADVERT_OBSERVERS(PostAdvert, postAdvert)
#undef VL_ADVERT_OBSERVERS

nlohmann::json VLAdvertDetail::advertDetailToDictionary() {
  // UserId is the signed-in member from the API client, not the stored userId, and is 0 without a
  // client. Without an address, an empty VLAddress's form is sent, so ContactAddress always
  // carries every key. attributes() and address() may read the store.
  const Fields f = fields();
  auto text = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  nlohmann::json attributesBody = VLAdvertDetailAttribute::requestAttributes(attributes());
  auto contact = address();
  std::int32_t memberId = 0;
  if (auto client = modelContext()->apiClient()) memberId = client->currentMemberId();
  return nlohmann::json{
      {"Id", id()},
      {"Title", text(f.title)},
      {"Description", text(f.description)},
      {"Price", f.price},
      {"ContactType", f.contactType},
      {"CategoryId", f.categoryId},
      {"Language", text(f.language)},
      {"Attributes", std::move(attributesBody)},
      {"UserId", memberId},
      {"ContactAddress", contact ? contact->serialize() : VLAddress().serialize()},
  };
}

nlohmann::json VLAdvertDetail::serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation*,
                                                          kit::DVOptionalError*,
                                                          const std::function<void(std::int32_t percent)>&) {
  // Activate, deactivate and delete send no body (null); the other kinds send the full dictionary.
  if (operationName == kActivateAdvertOperation || operationName == kDeactivateAdvertOperation ||
      operationName == kDeleteAdvertOperation) {
    return nullptr;
  }
  auto body = advertDetailToDictionary();
  // Names, phones and the address are personal: only the request channel shows the body, masked.
  kit::LogRequest("Advert", "Advert {}", JsonReader::dump(maskedForLog(body)));
  return body;
}

bool VLAdvertDetail::deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                                  const nlohmann::json& data, const platform::http::HeaderMap& headers,
                                                  kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                                  const std::function<void(std::int32_t percent)>& progressBlock) {
  // The reply, together with all six kinds, goes to OperationKind::read, which works out which
  // kind it belongs to.
  Kinds& k = kinds();
  return OperationKind::read({&k.getAdvertDetail, &k.saveAdvert, &k.activateAdvert, &k.deactivateAdvert,
                              &k.deleteAdvert, &k.postAdvert},
                             {operationName, status, data, headers, operation, progressBlock}, error, true);
}

bool VLAdvertDetail::readAdvertReply(const OperationReply& reply, kit::DVOptionalError& error) {
  const std::string& operationName = reply.operationName;
  const std::int32_t status = reply.status;
  const nlohmann::json& data = reply.data;
  // Only 200 and 201 are read; any other status is refused before the body is looked at.
  if (status != 200 && status != 201) {
    error = refusal("VLAdvertDetail", "status " + std::to_string(status));
    return false;
  }
  const std::int32_t ownId = id();
  const bool isFetch = operationName == kGetAdvertDetailOperation;
  // An insert reply is a save or post from a record without a positive id. It must carry some
  // positive Id, while any other reply must carry this record's own id. Example: record 0 saving
  // receives {"Id": 812} and it is read; record 812 answered with {"Id": 7} is not this advert.
  const bool isInsertReply = ownId <= 0 && (operationName == kSaveAdvertOperation || operationName == kPostAdvertOperation);
  std::optional<std::int32_t> replyId;
  if (data.is_object() && data.contains("Id")) replyId = JsonReader::toInt32(data["Id"]);
  const bool isThisAdvert = data.is_object() && (isInsertReply ? replyId.value_or(0) > 0 : replyId == ownId);
  if (!isThisAdvert) {
    if (!isFetch && !isInsertReply) return true;  // a short answer, not an advert: nothing to read
    error = refusal("VLAdvertDetail", "the reply is not advert " + std::to_string(ownId));
    return false;
  }
  std::string why;
  // readReply writes the rows in one transaction on the user database and then applies them to the
  // record.
  if (!AdvertReplyReader::readReply(data, self(), &why)) {
    // The back-end holds the new advert whether or not its reply could be stored here (a full disk):
    // the id stays, so that the next save updates that advert instead of inserting a second one.
    if (isInsertReply && replyId && *replyId > 0) setId(*replyId);
    error = refusal("VLAdvertDetail", why);
    return false;
  }
  return true;
}

// The id list is not used; the purge works from listId alone.
bool VLAdvertDetail::deleteAdvertsOnlyInThisDetailList(std::int32_t listId, const std::vector<std::int32_t>&) {
  return AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(listId);
}

}  // namespace velmo
