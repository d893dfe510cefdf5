/*
 * Maps rows of the master database's VLCategories table to shared VLCategory objects and builds
 * the category tree from them. Record queries run on the class's database queue and pass cacheNew
 * as true, so repeated reads can return the same objects. One set of category ids, those with no
 * link to the price attribute, is computed once per model context and kept until reset. Relations
 * are fetched lazily: attribute links are kept, children are queried on every call, and the parent
 * is held weakly. The reply reader writes a whole category list in one transaction and evicts
 * every touched id from the cache when it rolls back.
 */
#include "velmo/models/masterdata/VLCategory.h"

#include <fmt/format.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLSettings.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using detail::recordsForQuery;

namespace {

// description() prints "(null)" for a missing name, so it stays apart from an empty one.
std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// Binds a list of ids as one JSON array, so any number of ids takes one parameter.
kit::DVSqlValue idListValue(const std::vector<std::int32_t>& ids) {
  // Example: ids {3, 7} become the text "[3,7]", and json_each(?) in the SQL turns it back into
  // the rows 3 and 7.
  nlohmann::json array = nlohmann::json::array();
  for (std::int32_t id : ids) array.push_back(id);
  return kit::DVSqlValue(array.dump());
}

// Gives an empty list when no queue is available; otherwise it returns whatever the lambda returns
// on the queue's connection.
std::vector<VLCategory::Ptr> queryCategories(const std::string& sql, const kit::DVSqlArguments& args) {
  auto queue = VLCategory::dbQueue();
  if (!queue) return {};
  return queue->withDatabase(
      [&](kit::DVDatabase& db) { return recordsForQuery<VLCategory>(db, sql, args, /*cacheNew=*/true); });
}

// Kept per context: it describes the context's master database.
struct PriceSetMemo {
  // Guards set, so the computation and resetCategoriesWithoutPriceAttribute never overlap.
  std::mutex mutex;
  // Empty until the first computation; reset empties it again so the next call queries afresh.
  std::optional<std::set<std::int32_t>> set;
};

}  // namespace

std::string VLCategory::sqlFormatStringForInsert() {
  // The named parameters must match the keys of parametersForInsertOrUpdate. The id is written
  // explicitly, so a row keeps the back end's id.
  return "(id, nameDe, nameEn, nameFr, nameIt, parentId, topSortOrder, sortNumber) VALUES (:id, :nameDe, :nameEn, "
         ":nameFr, :nameIt, :parentId, :topSortOrder, :sortNumber)";
}

std::string VLCategory::sqlFormatStringForUpdate() {
  // The seven fields come first and the id comes last for WHERE, in the same order
  // argumentsForUpdate produces them.
  return "nameDe = ?, nameEn = ?, nameFr = ?, nameIt = ?, parentId = ?, topSortOrder = ?, sortNumber = ? WHERE id = ?";
}

VLCategory::Ptr VLCategory::instanceFromResultSet(kit::DVResultSet& row) {
  // The new object is not yet visible to other threads, so the private fields are set without
  // fieldsMutex.
  auto category = std::make_shared<VLCategory>();
  category->setId(row.intForColumn("id"));
  category->parentId_ = row.intForColumn("parentId");
  category->topSortOrder_ = row.intForColumn("topSortOrder");
  category->sortNumber_ = row.intForColumn("sortNumber");
  category->names_.de = row.stringForColumn("nameDe");
  category->names_.en = row.stringForColumn("nameEn");
  category->names_.fr = row.stringForColumn("nameFr");
  category->names_.it = row.stringForColumn("nameIt");
  return category;
}

kit::DVSqlParameters VLCategory::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  // parentId passes through detail::parentIdValue, the same conversion argumentsForUpdate uses, so
  // an insert and an update store the same value.
  return {{"id", id()},
          {"nameDe", names_.de},
          {"nameEn", names_.en},
          {"nameFr", names_.fr},
          {"nameIt", names_.it},
          {"parentId", detail::parentIdValue(parentId_)},
          {"topSortOrder", topSortOrder_},
          {"sortNumber", sortNumber_}};
}

kit::DVSqlArguments VLCategory::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {names_.de,     names_.en,   names_.fr, names_.it, detail::parentIdValue(parentId_),
          topSortOrder_, sortNumber_, id()};
}

std::string VLCategory::description() const {
  std::lock_guard lock(fieldsMutex());
  return fmt::format(
      "\n\nVLCategory\n\tid: {}\n\tnameDe: {}\n\tnameEn: {}\n\tnameFr: {}\n\tnameIt: {}\n\tparentId: {}\n\ttopSortOrder: "
      "{}\n\tsortNumber: {}",
      id(), orNull(names_.de), orNull(names_.en), orNull(names_.fr), orNull(names_.it), parentId_, topSortOrder_, sortNumber_);
}

// MARK: queries

std::vector<VLCategory::Ptr> VLCategory::topCategories() {
  // Only a positive topSortOrder marks a top category; 0 and negative values leave it out.
  return queryCategories("SELECT * FROM VLCategories WHERE topSortOrder > 0 ORDER BY topSortOrder", {});
}

// Passes a default-constructed CategoryId; categoriesWithParentId takes its root branch only when
// that id's value is 0.
std::vector<VLCategory::Ptr> VLCategory::rootCategories() { return categoriesWithParentId(CategoryId()); }

std::vector<VLCategory::Ptr> VLCategory::categoriesWithParentId(CategoryId parentId) {
  auto queue = dbQueue();
  if (!queue) return {};
  return queue->withDatabase([parentId](kit::DVDatabase& db) { return categoriesWithParentId(parentId, db); });
}

std::vector<VLCategory::Ptr> VLCategory::categoriesWithParentId(CategoryId parentId, kit::DVDatabase& db) {
  // The order column is one of four constants, never a caller's text.
  const std::string column = detail::nameColumnForLanguage(detail::currentLanguage());
  // A NULL column never equals a bound value in SQL, so roots need IS NULL; a row that stores 0 is
  // found by neither branch.
  if (parentId.value() == 0) {
    return recordsForQuery<VLCategory>(
        db, "SELECT * FROM VLCategories WHERE parentId IS NULL ORDER BY sortNumber ASC, " + column + " ASC", {},
        /*cacheNew=*/true);
  }
  return recordsForQuery<VLCategory>(
      db, "SELECT * FROM VLCategories WHERE parentId = ? ORDER BY sortNumber ASC, " + column + " ASC",
      {parentId.value()}, /*cacheNew=*/true);
}

std::vector<VLCategory::Ptr> VLCategory::categoriesByIdsSortedBySortNumberAsc(const std::vector<std::int32_t>& ids) {
  // Returns early, so no queue is opened for an empty list.
  if (ids.empty()) return {};
  return queryCategories(
      "SELECT * FROM VLCategories WHERE id IN (SELECT value FROM json_each(?)) ORDER BY sortNumber ASC",
      {idListValue(ids)});
}

std::map<std::int32_t, VLCategory::Ptr> VLCategory::categoriesByIdsUnsorted(const std::vector<std::int32_t>& ids) {
  std::map<std::int32_t, Ptr> result;
  if (ids.empty()) return result;
  // Duplicate ids collapse into one map entry, and ids with no row are simply absent from the map.
  for (auto& category :
       queryCategories("SELECT * FROM VLCategories WHERE id IN (SELECT value FROM json_each(?))", {idListValue(ids)})) {
    result[category->id()] = category;
  }
  return result;
}

std::set<std::int32_t> VLCategory::categoriesWithoutPriceAttribute() {
  // Held under the lock while computing, so concurrent first calls compute it once.
  const auto memo = modelContext()->modelState<PriceSetMemo>();
  std::lock_guard lock(memo->mutex);
  auto& kept = memo->set;
  // Returns a copy of the kept set; later resets do not change what callers already hold.
  if (kept) return *kept;
  // The price attribute is whichever id the "PriceGroupId" setting of module "attributes" holds at
  // the first computation.
  const std::int32_t priceAttributeId = VLSettings::integerValue(VLSettings::settingForKey("PriceGroupId", "attributes"));
  std::set<std::int32_t> ids;
  if (auto queue = dbQueue()) {
    queue->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery(
          "SELECT id FROM VLCategories WHERE id NOT IN (SELECT DISTINCT categoryId FROM VLCategoryAttributes WHERE "
          "attributeId = ?)",
          {priceAttributeId});
      // The error is logged and the lambda returns with ids still empty.
      if (!rows) {
        detail::logLastError(db);
        return;
      }
      while (rows->next()) ids.insert(rows->intForColumn("id"));
    });
  }
  // Stored while still under the lock, so later calls in this context return here without a query
  // until reset.
  kept = ids;
  return ids;
}

void VLCategory::resetCategoriesWithoutPriceAttribute() {
  const auto memo = modelContext()->modelState<PriceSetMemo>();
  // Waits for any computation still running, then drops its result.
  std::lock_guard lock(memo->mutex);
  memo->set.reset();
}

// The first call may run the query. Example: with the set {4, 9}, category 4 gives false and
// category 5 gives true.
bool VLCategory::hasPriceAttribute() const { return categoriesWithoutPriceAttribute().count(id()) == 0; }

// MARK: fields

kit::LocalizedText VLCategory::names() const {
  // Every field accessor below locks fieldsMutex, so a reader never sees a half-written value from
  // another thread.
  std::lock_guard lock(fieldsMutex());
  return names_;
}
std::optional<std::string> VLCategory::nameDe() const {
  std::lock_guard lock(fieldsMutex());
  return names_.de;
}
std::optional<std::string> VLCategory::nameEn() const {
  std::lock_guard lock(fieldsMutex());
  return names_.en;
}
std::optional<std::string> VLCategory::nameFr() const {
  std::lock_guard lock(fieldsMutex());
  return names_.fr;
}
std::optional<std::string> VLCategory::nameIt() const {
  std::lock_guard lock(fieldsMutex());
  return names_.it;
}
void VLCategory::setNameDe(std::optional<std::string> name) {
  std::lock_guard lock(fieldsMutex());
  names_.de = std::move(name);
}
void VLCategory::setNameEn(std::optional<std::string> name) {
  std::lock_guard lock(fieldsMutex());
  names_.en = std::move(name);
}
void VLCategory::setNameFr(std::optional<std::string> name) {
  std::lock_guard lock(fieldsMutex());
  names_.fr = std::move(name);
}
void VLCategory::setNameIt(std::optional<std::string> name) {
  std::lock_guard lock(fieldsMutex());
  names_.it = std::move(name);
}
std::optional<std::string> VLCategory::name() const {
  // The language is read before the lock, so fieldsMutex is not held during that call.
  const std::int32_t language = detail::currentLanguage();
  std::lock_guard lock(fieldsMutex());
  return detail::textForLanguage(language, names_);
}

std::int32_t VLCategory::parentId() const {
  std::lock_guard lock(fieldsMutex());
  return parentId_;
}
void VLCategory::setParentId(std::int32_t parentId) {
  std::lock_guard lock(fieldsMutex());
  parentId_ = parentId;
}
std::int32_t VLCategory::topSortOrder() const {
  std::lock_guard lock(fieldsMutex());
  return topSortOrder_;
}
void VLCategory::setTopSortOrder(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  topSortOrder_ = value;
}
std::int32_t VLCategory::sortNumber() const {
  std::lock_guard lock(fieldsMutex());
  return sortNumber_;
}
void VLCategory::setSortNumber(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  sortNumber_ = value;
}

// MARK: relations

std::vector<std::shared_ptr<VLCategoryAttribute>> VLCategory::categoryAttributes() {
  {
    std::lock_guard lock(fieldsMutex());
    // Served from the kept list once it is loaded, even when that list is empty.
    if (categoryAttributes_) return *categoryAttributes_;
  }
  // The query runs without fieldsMutex held, so other accessors are not blocked during a database
  // read.
  auto links = VLCategoryAttribute::getByCategoryId(CategoryId(id()));
  std::lock_guard lock(fieldsMutex());
  // If another thread stored a list in the meantime, that list is kept, so all callers see the
  // same vector.
  if (!categoryAttributes_) categoryAttributes_ = std::move(links);
  return *categoryAttributes_;
}

void VLCategory::setCategoryAttributes(std::vector<std::shared_ptr<VLCategoryAttribute>> links) {
  std::lock_guard lock(fieldsMutex());
  categoryAttributes_ = std::move(links);
}

std::vector<VLCategory::Ptr> VLCategory::children() {
  // Queried on every call and also stored, though only weakly.
  auto children = categoriesWithParentId(CategoryId(id()));
  setChildren(children);
  return children;
}

void VLCategory::setChildren(std::vector<Ptr> children) {
  std::lock_guard lock(fieldsMutex());
  // The shared pointers are converted to weak ones, so children_ keeps none of the children alive.
  children_.assign(children.begin(), children.end());
}

VLCategory::Ptr VLCategory::parent() {
  // parent_ is checked first; the lookup by parentId_ through getById is left to
  // detail::weakRelated.
  return detail::weakRelated(fieldsMutex(), parent_, parentId_, [](std::int32_t id) { return getById(id); });
}

void VLCategory::setParent(const Ptr& parent) {
  std::lock_guard lock(fieldsMutex());
  parent_ = parent;
}

// MARK: reply reader

bool VLCategory::applyElement(const nlohmann::json& element, kit::DVDatabase* db) {
  // Every value is read before anything changes. One wrong type makes ok() false, and the record
  // stays untouched.
  JsonReader reader(element);
  const std::int32_t parentId = reader.int32("ParentId");
  const std::int32_t sortNumber = reader.int32("SortNumber");
  const auto language = reader.text("Language");
  const auto name = reader.text("Name");
  if (!reader.ok()) return false;
  Ptr parent;
  // The parent is looked up before taking the lock. Inside the reader, db is the transaction's
  // connection, so the lookup does not open another one.
  if (parentId > 0) parent = db ? getById(parentId, *db) : getById(parentId);
  std::lock_guard lock(fieldsMutex());
  parentId_ = parentId;
  if (parent) parent_ = parent;
  // Only the name of the element's language changes. An unknown language code gives no field, and
  // the name is then dropped. Several elements for one category fill its four names in turn.
  if (auto* field = detail::textForLanguageCode(names_, language)) *field = name;
  sortNumber_ = sortNumber;
  return true;
}

bool VLCategory::deserializeCategoryFromDict(const nlohmann::json& element) {
  // A non-object element is refused before any field is read.
  if (!element.is_object()) return false;
  // With no connection given, the parent lookup goes through getById on its own queue.
  return applyElement(element, nullptr);
}

bool VLCategory::deserializeCategories(std::int32_t /*status*/, const nlohmann::json& data,
                                       const ProgressBlock& progressBlock) {
  if (!data.is_array()) return false;
  auto queue = dbQueue();
  if (!queue) return false;
  bool result = true;
  // Collects every id written during this reply, so a rollback can drop those objects from the
  // cache.
  detail::TouchedIds<VLCategory> touched;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    detail::ProgressReporter progress(data.size(), progressBlock);
    for (const auto& element : data) {
      // Null elements are skipped and also do not advance the progress.
      if (element.is_null()) continue;
      JsonReader reader(element);
      const std::int32_t id = reader.int32("Id");
      Ptr category;
      bool ok = reader.ok();
      if (ok) {
        // The existing object is reused, so the new values reach every holder of that category.
        category = getById(id, db);
        if (!category) category = std::make_shared<VLCategory>();
        category->setId(id);
        // The id is recorded before the element is applied, so the object is evicted even when
        // this element fails.
        touched.add(id);
        // The save runs only when applyElement accepted the element.
        ok = category->applyElement(element, &db) && category->insertOrUpdateInDb(db);
      }
      if (!ok) {
        // When the id itself was unreadable there is no object, so the raw element is logged
        // instead.
        platform::log("Couldn't save category: " + (category ? category->description() : detail::dumpJson(element)));
        rollback = true;
        result = false;
        // Returning leaves the loop; with rollback set, no element of this reply stays in the
        // database.
        return;
      }
      progress.done();
    }
  });
  if (!committed) {
    // Otherwise the cache would keep objects that hold values the rollback removed.
    touched.evict();
    return false;
  }
  return result;
}

}  // namespace velmo
