/*
 * Holds one stored search: its criteria, paging counters and result advert ids in fields_ under
 * fieldsMutex(), plus the attribute filter, a separate row with the same id that is loaded lazily
 * under objectsMutex_. The criteria leave in two forms: a query-string identity (toString, read
 * back by fromString, with identityOf dropping the paging keys) and the JSON request body
 * (toDictionary). The id array is written into the search row as a JSON blob; pages appended later
 * by appendResultIdsPage go into SearchResultIdPages, which didLoadFromDb splices back onto the
 * array and didStoreInDb deletes once the row holds every id. storedIdCount_ is the number of ids
 * the database is known to hold, and it is set to -1 whenever the array changes in memory.
 */
#include "velmo/models/search/VLSearchParameters.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "kit/url/DVUrlHelper.h"
#include "platform/Log.h"
#include "platform/SafeJson.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/models/search/VLSearchMasterData.h"
#include "velmo/models/search/VLSearchQueryCoding.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using nlohmann::json;

namespace {

// Null and empty both count as absent, so an empty string never produces a query key.
bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// A null text maps to the default-constructed SQL value rather than to an empty string.
kit::DVSqlValue textValue(const std::optional<std::string>& text) { return text ? kit::DVSqlValue(*text) : kit::DVSqlValue(); }

// The cached rows of one advert. Seller and address rows are shared by reference, so they go only when
// no other advert still points at them; the advert row goes last so the sub-selects can still find it.
constexpr const char* kRemoveAdvertStatements[] = {
    "DELETE FROM VLAdvertDetailAttributes WHERE advertDetailId = ?1",
    "DELETE FROM VLPictures WHERE advertDetailId = ?1",
    "DELETE FROM VLAddresses WHERE id IN (SELECT addressId FROM VLAdvertDetails WHERE id = ?1) AND id NOT IN "
    "(SELECT addressId FROM VLAdvertDetails WHERE id <> ?1 AND addressId IS NOT NULL)",
    "DELETE FROM VLUsers WHERE id IN (SELECT userId FROM VLAdvertDetails WHERE id = ?1) AND id NOT IN "
    "(SELECT userId FROM VLAdvertDetails WHERE id <> ?1 AND userId IS NOT NULL)",
    "DELETE FROM VLAdvertDetails WHERE id = ?1",
};

}  // namespace

// Uses the API client's prefetch count when a client exists, otherwise the app constant, so the
// first page size follows the client's setting.
std::int32_t VLSearchParameters::advertDetailIdsToPrefetch() {
  if (auto client = modelContext()->apiClient()) return client->advertDetailIdsToPrefetch();
  return VLApiClient::kAppAdvertDetailIdsToPrefetch;
}

// The search serializes itself: its JSON body replaces the language parameters.
VLSearchParameters::VLSearchParameters()
    : getAdvertDetailIds_(
          kGetAdvertDetailIdsOperation, {.method = kit::DVHttpMethodPost, .path = "search", .readOnly = true},
          {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) { return readResultIds(reply, error); },
           .reportsProgress = true,
           .stale = StaleReply::kRefuse,
           .staleError = quietRefusal("VLSearchParameters",
                                      "The result-id reply belongs to a request that was replaced."),
           // A 2xx without a body never reaches the reader; taken as a success it would leave the ids
           // as they were, and the list would ask again at once, without end.
           .successNeedsRead = true,
           .refusalDomain = "VLSearchParameters",
           .unreadReason = "the search reply carries no result ids"}) {
  // The first page asks for the same number of ids that restart() sets.
  fields_.resultRows = advertDetailIdsToPrefetch();
}

// A copy taken under one lock gives callers a consistent set of fields, which they can then format
// or encode without holding the mutex.
VLSearchParameters::Fields VLSearchParameters::snapshot() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

VLSearchParameters::Fields VLSearchParameters::storageSnapshot() const {
  std::lock_guard lock(fieldsMutex());
  // The count is captured under the same lock as the copy, so it matches exactly the array that is
  // being encoded; didStoreInDb later promotes it to storedIdCount_.
  writtenIdCount_ = fields_.resultAdvertIds ? static_cast<std::int32_t>(fields_.resultAdvertIds->size()) : 0;
  return fields_;
}

// ---- properties ----

#define VL_SEARCH_GETTER(type, name)          \
  type VLSearchParameters::name() const {     \
    std::lock_guard lock(fieldsMutex());      \
    return fields_.name;                      \
  }
#define VL_SEARCH_SETTER(type, setter, name) \
  void VLSearchParameters::setter(type value) { \
    std::lock_guard lock(fieldsMutex());     \
    fields_.name = std::move(value);         \
  }

// Each generated accessor locks for a single field only; a caller that needs several fields to
// agree should use snapshot().
VL_SEARCH_GETTER(std::int32_t, resultRows)
VL_SEARCH_GETTER(std::int32_t, resultStart)
VL_SEARCH_GETTER(std::int32_t, totalCount)
VL_SEARCH_SETTER(std::int32_t, set__resultRows, resultRows)
VL_SEARCH_SETTER(std::int32_t, set__resultStart, resultStart)
VL_SEARCH_SETTER(std::int32_t, set__totalCount, totalCount)
VL_SEARCH_GETTER(std::int32_t, attributeFilterId)
VL_SEARCH_SETTER(std::int32_t, setAttributeFilterId, attributeFilterId)
VL_SEARCH_GETTER(std::int32_t, categoryId)
VL_SEARCH_SETTER(std::int32_t, setCategoryId, categoryId)
VL_SEARCH_GETTER(std::optional<std::string>, language)
VL_SEARCH_SETTER(std::optional<std::string>, setLanguage, language)
VL_SEARCH_GETTER(std::optional<std::vector<std::int32_t>>, resultAdvertIds)
void VLSearchParameters::setResultAdvertIds(std::optional<std::vector<std::int32_t>> value) {
  std::lock_guard lock(fieldsMutex());
  fields_.resultAdvertIds = std::move(value);
  // The array in memory no longer matches what the row holds, so the stored count becomes unknown.
  storedIdCount_ = -1;
}
bool VLSearchParameters::hasResultAdvertIds() const {
  std::lock_guard lock(fieldsMutex());
  return fields_.resultAdvertIds.has_value();
}
// Returns at most count ids, starting at start; for example, with 10 ids, start 8 and count 5 it
// returns the elements at 8 and 9, and a null array or a start at or past the end returns an empty
// vector.
std::vector<std::int32_t> VLSearchParameters::resultAdvertIdsFrom(std::size_t start, std::size_t count) const {
  std::lock_guard lock(fieldsMutex());
  if (!fields_.resultAdvertIds || start >= fields_.resultAdvertIds->size()) return {};
  const auto& ids = *fields_.resultAdvertIds;
  const auto first = ids.begin() + static_cast<std::ptrdiff_t>(start);
  return {first, first + static_cast<std::ptrdiff_t>(std::min(count, ids.size() - start))};
}
VL_SEARCH_GETTER(std::int32_t, searchDistance)
VL_SEARCH_SETTER(std::int32_t, setSearchDistance, searchDistance)
VL_SEARCH_GETTER(std::optional<std::string>, searchLocation)
VL_SEARCH_SETTER(std::optional<std::string>, setSearchLocation, searchLocation)
VL_SEARCH_GETTER(std::optional<std::string>, searchText)
VL_SEARCH_SETTER(std::optional<std::string>, setSearchText, searchText)
VL_SEARCH_GETTER(std::optional<std::string>, sortField)
VL_SEARCH_SETTER(std::optional<std::string>, setSortField, sortField)
VL_SEARCH_GETTER(bool, sortOrder)
VL_SEARCH_SETTER(bool, setSortOrder, sortOrder)
VL_SEARCH_GETTER(bool, withImagesOnly)
VL_SEARCH_SETTER(bool, setWithImagesOnly, withImagesOnly)
VL_SEARCH_GETTER(std::int32_t, memberId)
VL_SEARCH_SETTER(std::int32_t, setMemberId, memberId)
VL_SEARCH_GETTER(std::optional<std::string>, username)
VL_SEARCH_SETTER(std::optional<std::string>, setUsername, username)
VL_SEARCH_GETTER(std::int32_t, advertType)
VL_SEARCH_SETTER(std::int32_t, setAdvertType, advertType)
VL_SEARCH_GETTER(std::optional<std::string>, stateCode)
VL_SEARCH_SETTER(std::optional<std::string>, setStateCode, stateCode)
VL_SEARCH_GETTER(bool, useLanguageFilter)
VL_SEARCH_SETTER(bool, setUseLanguageFilter, useLanguageFilter)

#undef VL_SEARCH_GETTER
#undef VL_SEARCH_SETTER

// ---- related records ----

std::shared_ptr<VLCategory> VLSearchParameters::category() {
  // The category is looked up again on every call, outside the lock, and only the cache assignment
  // is locked.
  auto loaded = detail::categoryById(categoryId());
  std::lock_guard lock(objectsMutex_);
  category_ = loaded;
  return loaded;
}

// Each stored search owns the filter row with its own id (list searches 1, 2, 3 and the insertion form's
// 16 each get theirs), so clearing one search's filter never reaches another search. attributeFilterId
// records that row. A search that has no id yet gets a filter of its own that is not stored.
std::shared_ptr<VLAttributeSearchParameters> VLSearchParameters::attributeFilter() {
  {
    std::lock_guard lock(objectsMutex_);
    // Fast path: once a filter is cached, every later call returns that same object.
    if (attributeFilter_) return attributeFilter_;
  }
  // The lookup and any insert run without the lock, so two threads may each build a filter; the
  // check at the end keeps only the first one.
  const std::int32_t rowId = id();
  std::shared_ptr<VLAttributeSearchParameters> filter;
  if (rowId != 0) {
    filter = VLAttributeSearchParameters::getById(rowId);
    if (!filter) {
      filter = VLAttributeSearchParameters::create();
      filter->setId(rowId);
      // Rows written before each search had its own filter kept the selections under attributeFilterId:
      // take them over so they are not lost.
      const std::int32_t previousId = attributeFilterId();
      // The migration copies only from a different row, never from the search's own id.
      if (previousId != rowId) {
        if (auto previous = VLAttributeSearchParameters::getById(previousId)) {
          filter->setAttributeIds(previous->attributeIds());
          filter->setAttributeOrIds(previous->attributeOrIds());
          filter->setAttributeTexts(previous->attributeTexts());
          filter->setAttributeRanges(previous->attributeRanges());
        }
      }
      // A failed insert is followed by a reread; if that also finds nothing, the unsaved filter
      // built here is still used.
      if (!filter->insertOrUpdate()) {
        // Another object of this search may have stored the row first: share the cached one.
        if (auto stored = VLAttributeSearchParameters::getById(rowId)) filter = std::move(stored);
      }
    }
    // attributeFilterId is pointed at the search's own row, whether that row was found or just
    // created.
    setAttributeFilterId(rowId);
  } else {
    // With id 0 the filter is never written, yet it stays cached in attributeFilter_.
    filter = VLAttributeSearchParameters::create();
  }
  std::lock_guard lock(objectsMutex_);
  // If another thread cached a filter in the meantime, that one wins and the filter built here is
  // dropped.
  if (!attributeFilter_) attributeFilter_ = std::move(filter);
  return attributeFilter_;
}

// This may create and store the filter row as a side effect of attributeFilter().
bool VLSearchParameters::hasAttributeFilters() { return attributeFilter()->hasAttributeFilters(); }

// ---- restarting ----

bool VLSearchParameters::restart(Restart kind) {
  // Reset and Clear empty the filter and save its row before the search fields change; Rewind
  // leaves the filter as it is.
  if (kind != Restart::Rewind) attributeFilter()->clearAll();
  {
    std::lock_guard lock(fieldsMutex());
    Fields& f = fields_;
    f.resultStart = 0;
    // A total of -1 marks the count as unknown until a reply arrives.
    f.totalCount = -1;
    f.resultRows = advertDetailIdsToPrefetch();
    // The ids become null rather than empty, so hasResultAdvertIds() turns false.
    f.resultAdvertIds.reset();
    storedIdCount_ = -1;
    if (kind != Restart::Rewind) {
      // Reset and Clear also drop sort, category and the images-only flag.
      f.sortField.reset();
      f.sortOrder = true;
      f.categoryId = 0;
      f.withImagesOnly = false;
    }
    if (kind == Restart::Clear) {
      // Only Clear drops the text, location, distance, advert type, state, username and language
      // filter; memberId and language survive every kind of restart.
      f.searchText.reset();
      f.searchLocation.reset();
      f.searchDistance = 0;
      f.advertType = 0;
      f.stateCode.reset();
      f.username.reset();
      f.useLanguageFilter = false;
    }
  }
  // The search row is saved, and the save's result is the method's result.
  return insertOrUpdate();
}

// Rewind only restarts paging and drops the ids, keeping every criterion and the attribute filter.
bool VLSearchParameters::rewind() { return restart(Restart::Rewind); }
bool VLSearchParameters::reset() { return restart(Restart::Reset); }
bool VLSearchParameters::clear() { return restart(Restart::Clear); }

// ---- query-string identity ----

std::string VLSearchParameters::toString() {
  // The identity is built from a snapshot, so a concurrent setter cannot change it halfway
  // through.
  const Fields f = snapshot();
  kit::DVUrlHelper helper;
  // Every text goes in percent-encoded down to the unreserved characters, so no value can break the
  // "&", "=", "," structure and the identity is always a valid query.
  if (f.categoryId > 0) helper.setValue(std::to_string(f.categoryId), "cid");
  // An empty language also falls back to the app language here, whereas toDictionary falls back
  // only when the language is null.
  const auto language = nonEmpty(f.language) ? f.language : detail::appLanguageCode();
  if (nonEmpty(language)) helper.setValue(detail::percentEncode(*language), "alng");
  if (f.withImagesOnly) helper.setValue("1", "wio");
  if (nonEmpty(f.searchText)) helper.setValue(detail::percentEncode(*f.searchText), "fts");
  if (nonEmpty(f.searchLocation)) helper.setValue(detail::percentEncode(*f.searchLocation), "loc");
  if (f.searchDistance > 0) helper.setValue(std::to_string(f.searchDistance), "sdc");
  if (nonEmpty(f.sortField)) helper.setValue(detail::percentEncode(*f.sortField), "sf");
  if (f.memberId > 0) helper.setValue(std::to_string(f.memberId), "mid");
  if (nonEmpty(f.username)) helper.setValue(detail::percentEncode(*f.username), "sun");
  if (f.advertType > 0) helper.setValue(std::to_string(f.advertType), "aty");
  if (nonEmpty(f.stateCode)) helper.setValue(detail::percentEncode(*f.stateCode), "sct");
  if (f.useLanguageFilter) helper.setValue("true", "ualf");
  // The sort order is always written, so even a search with no criteria has a non-empty identity.
  helper.setValue(f.sortOrder ? "a" : "b", "so");

  auto filter = attributeFilter();
  // Filter keys appear only when the filter holds something, which keeps an empty filter out of
  // the identity.
  if (filter->hasAttributeFilters()) filter->addToSearchParameters(helper);

  auto query = helper.queryStringIgnoringIgnoreables(false);
  if (!query) {
    // Cannot happen with encoded values; never hand out a null identity all the same.
    platform::log("Error: search identity is not a valid query");
    // An empty string is returned instead of a null.
    return {};
  }
  return *query;
}

// Drops the "pi" and "ps" items and keeps all others in their order; for example "cid=5&pi=2&so=a"
// becomes "cid=5&so=a". An item without "=" uses the whole item as its key, so a bare "pi" is
// dropped as well.
std::string VLSearchParameters::identityOf(const std::string& query) {
  std::string identity;
  std::size_t start = 0;
  // Using <= makes the text after the last "&" count as an item, including an empty one.
  while (start <= query.size()) {
    const auto end = std::min(query.find('&', start), query.size());
    const std::string_view item(query.data() + start, end - start);
    const auto key = item.substr(0, item.find('='));
    if (key != "pi" && key != "ps") {
      if (!identity.empty()) identity += '&';
      identity += item;
    }
    start = end + 1;
  }
  return identity;
}

void VLSearchParameters::fromString(const std::string& query) {
  const auto helper = kit::DVUrlHelper::initWithQueryString(query);
  // Every value of a repeated key is joined with ",", so "aidl=a&aidl=b" reads as "a,b".
  auto valueFor = [&](const char* key) -> std::optional<std::string> {
    auto values = helper.valuesForParameter(key);
    if (!values) return std::nullopt;
    return detail::join(*values, ",");
  };
  auto decoded = [&](const char* key) -> std::optional<std::string> {
    auto value = valueFor(key);
    if (!value) return std::nullopt;
    // Decoding runs after the join, so an encoded "," inside a value cannot be mistaken for a
    // separator.
    return detail::percentDecode(*value);
  };

  {
    std::lock_guard lock(fieldsMutex());
    Fields& f = fields_;
    // Only keys that are present overwrite fields; absent keys leave the current values in place,
    // so this merges into the search instead of resetting it.
    if (auto v = valueFor("cid")) f.categoryId = detail::leadingIntValue(*v);
    if (auto v = valueFor("sdc")) f.searchDistance = detail::leadingIntValue(*v);
    if (auto v = valueFor("mid")) f.memberId = detail::leadingIntValue(*v);
    if (auto v = valueFor("aty")) f.advertType = detail::leadingIntValue(*v);
    if (auto v = decoded("alng")) f.language = *v;
    if (auto v = decoded("sf")) f.sortField = *v;
    if (auto v = decoded("sun")) f.username = *v;
    if (auto v = decoded("sct")) f.stateCode = *v;
    if (auto v = decoded("fts")) f.searchText = *v;
    if (auto v = decoded("loc")) f.searchLocation = *v;
    if (auto v = valueFor("wio")) f.withImagesOnly = detail::leadingBoolValue(*v);
    if (auto v = valueFor("ualf")) f.useLanguageFilter = detail::leadingBoolValue(*v);
    // An empty value or "a" means true; any other value means false.
    if (auto v = valueFor("so")) f.sortOrder = v->empty() || *v == "a";
  }

  // The filter keys go over raw: the filter splits them into items and pieces before decoding.
  bool hasFilterKey = false;
  // The filter is fetched only when a filter key is present, so a query without one never creates
  // or stores the filter row.
  for (const char* key : {"aidl", "amid", "aral", "atxl"}) hasFilterKey = hasFilterKey || valueFor(key).has_value();
  if (!hasFilterKey) return;
  auto filter = attributeFilter();
  for (const char* key : {"aidl", "amid", "aral", "atxl"}) {
    if (auto v = valueFor(key)) filter->fromString(key, *v);
  }
}

// ---- JSON form ----

json VLSearchParameters::toDictionary() {
  // Unlike toString, the search and location texts are sent whenever they are non-null, even when
  // empty.
  const Fields f = snapshot();
  json body = json::object();
  if (f.categoryId > 0) body["CategoryId"] = f.categoryId;
  if (f.searchText) body["SearchText"] = *f.searchText;
  if (f.searchLocation) body["SearchLocation"] = *f.searchLocation;
  body["SearchDistance"] = f.searchDistance;
  if (nonEmpty(f.sortField)) body["SortField"] = *f.sortField;
  body["SortOrder"] = f.sortOrder;
  // The app language is used only when the search has no language at all; an empty language is
  // sent as "".
  const auto language = f.language ? f.language : detail::appLanguageCode();
  // With neither language available, the key is still present and holds JSON null.
  body["Language"] = language ? json(*language) : json(nullptr);
  body["WithImagesOnly"] = f.withImagesOnly;
  if (f.memberId > 0) body["MemberId"] = f.memberId;
  if (nonEmpty(f.username)) body["Username"] = *f.username;
  body["AdvertType"] = f.advertType;
  if (nonEmpty(f.stateCode)) body["StateCode"] = *f.stateCode;
  if (f.useLanguageFilter) body["UseLanguageFilter"] = true;
  // ResultRows is sent as a string while ResultStart is sent as a number.
  body["ResultRows"] = std::to_string(f.resultRows);
  body["ResultStart"] = f.resultStart;
  // This may create and store the filter row through attributeFilter().
  body["AttributeFilter"] = attributeFilter()->toDictionary();
  return body;
}

// ---- the id array ----

void VLSearchParameters::insertAdvertIdToList(AdvertId advertId) {
  std::lock_guard lock(fieldsMutex());
  Fields& f = fields_;
  // An id already present moves to the end and leaves the counts alone; for example, with [4,7,9]
  // inserting 7 gives [4,9,7], while inserting 12 gives [4,7,9,12] and raises resultStart from 3
  // to 4. Nothing is saved here.
  std::vector<std::int32_t> ids = f.resultAdvertIds.value_or(std::vector<std::int32_t>{});
  const auto held = std::find(ids.begin(), ids.end(), advertId.value());
  const bool isNew = held == ids.end();
  if (!isNew) ids.erase(held);
  ids.push_back(advertId.value());
  f.resultAdvertIds = std::move(ids);
  storedIdCount_ = -1;
  if (isNew) {
    // An unknown total (-1) counts from 0: the list now holds at least this id.
    f.totalCount = std::max(f.totalCount, 0) + 1;
    f.resultStart = std::max(f.resultStart, 0) + 1;
  }
}

bool VLSearchParameters::removeAdvertFromList(AdvertId advert) {
  const std::int32_t advertId = advert.value();
  // Without a database queue, nothing is deleted and the list stays unchanged.
  auto queue = dbQueue();
  if (!queue) return false;
  // All deletes share one transaction; the first failing statement logs, rolls back and skips the
  // statements after it.
  const bool committed = queue->inTransactionWithResult([advertId](kit::DVDatabase& db, bool& rollback) {
    for (const char* statement : kRemoveAdvertStatements) {
      if (!db.executeUpdate(statement, kit::DVSqlArguments{kit::DVSqlValue(advertId)})) {
        platform::log("Error: " + db.lastErrorMessage());
        rollback = true;
        return;
      }
    }
  });
  // The list in memory changes only after the deletes have committed.
  if (!committed) return false;
  {
    std::lock_guard lock(fieldsMutex());
    Fields& f = fields_;
    if (f.resultAdvertIds) {
      auto& ids = *f.resultAdvertIds;
      const auto held = std::find(ids.begin(), ids.end(), advertId);
      if (held != ids.end()) {
        ids.erase(held);
        storedIdCount_ = -1;
        // Both counters floor at 0, so an unknown total of -1 becomes 0 here.
        f.totalCount = std::max(f.totalCount - 1, 0);
        f.resultStart = std::max(f.resultStart - 1, 0);
      }
    }
  }
  // The list was already changed in memory, even when this save fails.
  return insertOrUpdate();
}

// ---- debug text ----

std::string VLSearchParameters::description() {
  const Fields f = snapshot();
  // Null texts print as "(null)", so they can be told apart from empty ones.
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
  std::string ids = "(null)";
  if (f.resultAdvertIds) ids = platform::dumpJson(json(*f.resultAdvertIds));
  std::string out = "\n\nVLSearchParameters";
  out += "\n\tid: " + std::to_string(id());
  out += "\n\tresultRows: " + std::to_string(f.resultRows);
  out += "\n\tresultStart: " + std::to_string(f.resultStart);
  out += "\n\ttotalCount: " + std::to_string(f.totalCount);
  out += "\n\tattributeFilterId: " + std::to_string(f.attributeFilterId);
  out += "\n\tcategoryId: " + std::to_string(f.categoryId);
  out += "\n\tlanguage: " + text(f.language);
  out += "\n\tresultAdvertIds: " + ids;
  out += "\n\tsearchDistance: " + std::to_string(f.searchDistance);
  out += "\n\tsearchLocation: " + text(f.searchLocation);
  out += "\n\tsearchText: " + text(f.searchText);
  out += "\n\tsortField: " + text(f.sortField);
  out += "\n\tsortOrder: " + std::to_string(f.sortOrder ? 1 : 0);
  out += "\n\twithImagesOnly: " + std::to_string(f.withImagesOnly ? 1 : 0);
  out += "\n\tmemberId: " + std::to_string(f.memberId);
  out += "\n\tusername: " + text(f.username);
  out += "\n\tadvertType: " + std::to_string(f.advertType);
  out += "\n\tstateCode: " + text(f.stateCode);
  out += "\n\tuseLanguageFilter: " + std::to_string(f.useLanguageFilter ? 1 : 0);
  out += "\n\tattributeFilter: " + platform::dumpJson(attributeFilter()->toDictionary());
  return out;
}

// ---- entity protocol ----

std::string VLSearchParameters::tableName() { return "VLSearchParameters"; }

// Named parameters, filled by parametersForInsertOrUpdate; the names drop the leading underscore
// that the paging columns carry.
std::string VLSearchParameters::sqlFormatStringForInsert() {
  return "(id, _resultRows, _resultStart, _totalCount, attributeFilterId, categoryId, language, resultAdvertIds, "
         "searchDistance, searchLocation, searchText, sortField, sortOrder, withImagesOnly, memberId, username, "
         "advertType, stateCode, useLanguageFilter)  VALUES (:id, :resultRows, :resultStart, :totalCount, "
         ":attributeFilterId, :categoryId, :language, :resultAdvertIds, :searchDistance, :searchLocation, "
         ":searchText, :sortField, :sortOrder, :withImagesOnly, :memberId, :username, :advertType, :stateCode, "
         ":useLanguageFilter)";
}

// Positional parameters: argumentsForUpdate must supply them in this order, with id last for the
// WHERE clause.
std::string VLSearchParameters::sqlFormatStringForUpdate() {
  return "_resultRows = ?, _resultStart = ?, _totalCount = ?, attributeFilterId = ?, categoryId = ?, language = ?, "
         "resultAdvertIds = ?, searchDistance = ?, searchLocation = ?, searchText = ?, sortField = ?, sortOrder = ?, "
         "withImagesOnly = ?, memberId = ?, username = ?, advertType = ?, stateCode = ?, useLanguageFilter = ? "
         "WHERE id = ?";
}

// The new object has no other owner yet, so fields_ is written without the mutex.
VLSearchParameters::Ptr VLSearchParameters::instanceFromResultSet(kit::DVResultSet& row) {
  auto search = create();
  search->setId(row.intForColumn("id"));
  Fields& f = search->fields_;
  f.resultRows = row.intForColumn("_resultRows");
  f.resultStart = row.intForColumn("_resultStart");
  f.totalCount = row.intForColumn("_totalCount");
  f.attributeFilterId = row.intForColumn("attributeFilterId");
  f.categoryId = row.intForColumn("categoryId");
  f.language = row.stringForColumn("language");
  // A loaded search always has an id array, empty when none was stored.
  f.resultAdvertIds = decodeAdvertIds(row.dataForColumn("resultAdvertIds")).value_or(std::vector<std::int32_t>{});
  f.searchDistance = row.intForColumn("searchDistance");
  f.searchLocation = row.stringForColumn("searchLocation");
  f.searchText = row.stringForColumn("searchText");
  f.sortField = row.stringForColumn("sortField");
  f.sortOrder = row.boolForColumn("sortOrder");
  f.withImagesOnly = row.boolForColumn("withImagesOnly");
  f.memberId = row.intForColumn("memberId");
  f.username = row.stringForColumn("username");
  f.advertType = row.intForColumn("advertType");
  f.stateCode = row.stringForColumn("stateCode");
  f.useLanguageFilter = row.boolForColumn("useLanguageFilter");
  return search;
}

kit::DVSqlParameters VLSearchParameters::parametersForInsertOrUpdate() const {
  // Through storageSnapshot, this also records how many ids go into the row.
  const Fields f = storageSnapshot();
  return kit::DVSqlParameters{
      {"id", kit::DVSqlValue(id())},
      {"resultRows", kit::DVSqlValue(f.resultRows)},
      {"resultStart", kit::DVSqlValue(f.resultStart)},
      {"totalCount", kit::DVSqlValue(f.totalCount)},
      {"attributeFilterId", kit::DVSqlValue(f.attributeFilterId)},
      {"categoryId", kit::DVSqlValue(f.categoryId)},
      {"language", textValue(f.language)},
      {"resultAdvertIds", kit::DVSqlValue(encodeAdvertIds(f.resultAdvertIds))},
      {"searchDistance", kit::DVSqlValue(f.searchDistance)},
      {"searchLocation", textValue(f.searchLocation)},
      {"searchText", textValue(f.searchText)},
      {"sortField", textValue(f.sortField)},
      {"sortOrder", kit::DVSqlValue(f.sortOrder)},
      {"withImagesOnly", kit::DVSqlValue(f.withImagesOnly)},
      {"memberId", kit::DVSqlValue(f.memberId)},
      {"username", textValue(f.username)},
      {"advertType", kit::DVSqlValue(f.advertType)},
      {"stateCode", textValue(f.stateCode)},
      {"useLanguageFilter", kit::DVSqlValue(f.useLanguageFilter)},
  };
}

// The order matches the placeholders of sqlFormatStringForUpdate, with id last.
kit::DVSqlArguments VLSearchParameters::argumentsForUpdate() const {
  const Fields f = storageSnapshot();
  return kit::DVSqlArguments{
      kit::DVSqlValue(f.resultRows),        kit::DVSqlValue(f.resultStart),    kit::DVSqlValue(f.totalCount),
      kit::DVSqlValue(f.attributeFilterId), kit::DVSqlValue(f.categoryId),     textValue(f.language),
      kit::DVSqlValue(encodeAdvertIds(f.resultAdvertIds)), kit::DVSqlValue(f.searchDistance), textValue(f.searchLocation),
      textValue(f.searchText),         textValue(f.sortField),       kit::DVSqlValue(f.sortOrder),
      kit::DVSqlValue(f.withImagesOnly),    kit::DVSqlValue(f.memberId),       textValue(f.username),
      kit::DVSqlValue(f.advertType),        textValue(f.stateCode),       kit::DVSqlValue(f.useLanguageFilter),
      kit::DVSqlValue(id()),
  };
}

// ---- result-id pages ----

namespace {

// The key (searchId, start) means that sending the same page again replaces it instead of adding a
// duplicate.
constexpr const char* kCreatePagesTable =
    "CREATE TABLE IF NOT EXISTS SearchResultIdPages (searchId INTEGER NOT NULL, start INTEGER NOT NULL, "
    "ids BLOB NOT NULL, PRIMARY KEY (searchId, start))";

}  // namespace

bool VLSearchParameters::didStoreInDb(kit::DVDatabase& db, bool deleted) {
  // The row now holds every id (or is gone): pages of earlier replies must not be added again. A
  // database that never stored a page has no table for them.
  if (db.tableExists(kResultIdPagesTable) &&
      !db.executeUpdate("DELETE FROM SearchResultIdPages WHERE searchId = ?", {kit::DVSqlValue(id())})) {
    // A failed delete fails the store and leaves storedIdCount_ as it was.
    logLastError(db);
    return false;
  }
  if (!deleted) {
    std::lock_guard lock(fieldsMutex());
    // Uses the count captured by the storageSnapshot of the row just written, so one of the
    // parameter builders must have run during this save.
    storedIdCount_ = writtenIdCount_;
  }
  return true;
}

void VLSearchParameters::didLoadFromDb(kit::DVDatabase& db) {
  // The ids are copied under the lock, and the database is read without it.
  std::vector<std::int32_t> ids;
  {
    std::lock_guard lock(fieldsMutex());
    ids = fields_.resultAdvertIds.value_or(std::vector<std::int32_t>{});
  }
  if (db.tableExists(kResultIdPagesTable)) {
    auto rows = db.executeQuery("SELECT start, ids FROM SearchResultIdPages WHERE searchId = ? ORDER BY start",
                                {kit::DVSqlValue(id())});
    while (rows && rows->next()) {
      // Pages follow the row's ids without gaps; anything else is not part of this array.
      if (rows->intForColumnIndex(0) != static_cast<std::int32_t>(ids.size())) continue;
      auto page = decodeAdvertIds(rows->dataForColumnIndex(1));
      // A page that does not decode is skipped, and every later page then fails the start check.
      if (page) ids.insert(ids.end(), page->begin(), page->end());
    }
  }
  std::lock_guard lock(fieldsMutex());
  // The count covers the row and its pages, which together hold every loaded id.
  storedIdCount_ = static_cast<std::int32_t>(ids.size());
  fields_.resultAdvertIds = std::move(ids);
}

bool VLSearchParameters::appendResultIdsPage(std::int32_t start, const std::vector<std::int32_t>& ids,
                                             std::int32_t totalCount, std::int32_t resultStart) {
  auto queue = dbQueue();
  // Without a queue, neither the page nor the counters are written.
  if (!queue) return false;
  const std::int32_t rowId = id();
  return queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    bool ok = true;
    // An empty page writes no page row but still updates the counters.
    if (!ids.empty()) {
      // The table is created on the first page written, which is why readers first check that it
      // exists.
      ok = db.executeUpdate(kCreatePagesTable) &&
           db.executeUpdate("INSERT OR REPLACE INTO SearchResultIdPages (searchId, start, ids) VALUES (?, ?, ?)",
                            {kit::DVSqlValue(rowId), kit::DVSqlValue(start), kit::DVSqlValue(encodeAdvertIds(ids))});
    }
    // Only the two counter columns are updated, so the row's id blob and the fields in memory stay
    // as they are.
    ok = ok && db.executeUpdate("UPDATE VLSearchParameters SET _totalCount = ?, _resultStart = ? WHERE id = ?",
                                {kit::DVSqlValue(totalCount), kit::DVSqlValue(resultStart), kit::DVSqlValue(rowId)});
    if (!ok) {
      logLastError(db);
    } else if (db.changes() == 0) {
      logLastError(fmt::format("no row of VLSearchParameters with id {} to update", rowId));
      ok = false;
    }
    rollback = !ok;
  });
}

// ---- blob coding ----

kit::DVBlob VLSearchParameters::encodeAdvertIds(const std::optional<std::vector<std::int32_t>>& ids) {
  // A null array is written as the JSON literal null, which decodeAdvertIds reads back as null.
  if (!ids) return kit::DVBlob{'n', 'u', 'l', 'l'};
  // The JSON text written directly: no JSON value is built for a long array of plain integers.
  kit::DVBlob text;
  // Reserves about 8 bytes per id; this is only a capacity hint.
  text.reserve(ids->size() * 8 + 2);
  text.push_back('[');
  // 16 bytes hold any int32, whose longest form is 11 characters.
  char digits[16];
  for (std::size_t i = 0; i < ids->size(); ++i) {
    if (i > 0) text.push_back(',');
    const auto end = std::to_chars(digits, digits + sizeof digits, (*ids)[i]).ptr;
    text.insert(text.end(), digits, end);
  }
  text.push_back(']');
  return text;
}

std::optional<std::vector<std::int32_t>> VLSearchParameters::decodeAdvertIds(const std::optional<kit::DVBlob>& blob) {
  if (!blob) return std::nullopt;
  const json parsed =
      platform::parseJson(std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size()));
  // Invalid JSON, the null literal and any other non-array value all read as null.
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  std::vector<std::int32_t> ids;
  ids.reserve(parsed.size());
  for (const auto& value : parsed) {
    // A single non-integer element rejects the whole array instead of skipping that element.
    if (!value.is_number_integer()) return std::nullopt;
    const auto wide = value.get<std::int64_t>();
    // An integer outside the int32 range likewise rejects the whole array.
    if (wide < INT32_MIN || wide > INT32_MAX) return std::nullopt;
    ids.push_back(static_cast<std::int32_t>(wide));
  }
  return ids;
}

}  // namespace velmo
