/*
 * Moves one attribute definition between the VLAttributes table, a JSON reply and the identity
 * cache. instanceFromResultSet and the two statement builders translate rows and statements, and
 * the binding lists must match the column order of those statements. deserializeAttributes writes
 * a whole reply in one transaction and hands each element's entries, and through them any ranges,
 * to VLAttributeEntry. If the transaction rolls back, it evicts every touched id from the three
 * caches. Field accessors share the inherited fieldsMutex, while relations are read through
 * dbQueue or getById outside that lock.
 */
#include "velmo/models/masterdata/VLAttribute.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"

namespace velmo {

namespace {

// Gives "(null)" for an absent text, so description shows a missing translation instead of an
// empty string.
std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

template <class T>
std::vector<std::weak_ptr<T>> weakCopy(const std::vector<std::shared_ptr<T>>& items) {
  return {items.begin(), items.end()};
}

}  // namespace

std::string VLAttribute::sqlFormatStringForInsert() {
  // Named placeholders. parametersForInsertOrUpdate must supply a key for each one, and :parentId
  // is bound as NULL when parentId_ is 0.
  return "(id, defaultSelectItemId, numericRangeId, nameDe, nameEn, nameFr, nameIt, parentId, type, unitDe, unitEn, "
         "unitFr, unitIt) VALUES (:id, :defaultSelectItemId, :numericRangeId, :nameDe, :nameEn, :nameFr, :nameIt, "
         ":parentId, :type, :unitDe, :unitEn, :unitFr, :unitIt)";
}

std::string VLAttribute::sqlFormatStringForUpdate() {
  // Positional placeholders. argumentsForUpdate must list the twelve column values in exactly this
  // order, with id last for the WHERE clause.
  return "defaultSelectItemId = ?, numericRangeId = ?, nameDe = ?, nameEn = ?, nameFr = ?, nameIt = ?, parentId = ?, "
         "type = ?, unitDe = ?, unitEn = ?, unitFr = ?, unitIt = ? WHERE id = ?";
}

VLAttribute::Ptr VLAttribute::instanceFromResultSet(kit::DVResultSet& row) {
  // Builds a fresh object without looking at the cache. Reusing cached objects and marking a
  // record as stored happen in recordFromRow.
  auto attribute = std::make_shared<VLAttribute>();
  attribute->setId(row.intForColumn("id"));
  attribute->defaultSelectItemId_ = row.intForColumn("defaultSelectItemId");
  attribute->numericRangeId_ = row.intForColumn("numericRangeId");
  attribute->parentId_ = row.intForColumn("parentId");
  attribute->type_ = row.intForColumn("type");
  attribute->names_.de = row.stringForColumn("nameDe");
  attribute->names_.en = row.stringForColumn("nameEn");
  attribute->names_.fr = row.stringForColumn("nameFr");
  attribute->names_.it = row.stringForColumn("nameIt");
  attribute->units_.de = row.stringForColumn("unitDe");
  attribute->units_.en = row.stringForColumn("unitEn");
  attribute->units_.fr = row.stringForColumn("unitFr");
  attribute->units_.it = row.stringForColumn("unitIt");
  return attribute;
}

kit::DVSqlParameters VLAttribute::parametersForInsertOrUpdate() const {
  // Holding the lock for the whole list keeps one statement from mixing values from before and
  // after a concurrent setter.
  std::lock_guard lock(fieldsMutex());
  return {{"id", id()},
          {"defaultSelectItemId", defaultSelectItemId_},
          {"numericRangeId", numericRangeId_},
          {"nameDe", names_.de},
          {"nameEn", names_.en},
          {"nameFr", names_.fr},
          {"nameIt", names_.it},
          {"parentId", detail::parentIdValue(parentId_)},
          {"type", type_},
          {"unitDe", units_.de},
          {"unitEn", units_.en},
          {"unitFr", units_.fr},
          {"unitIt", units_.it}};
}

kit::DVSqlArguments VLAttribute::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  // parentIdValue turns parentId 0 into NULL, which is what the IS NULL query in
  // attributesWithParentId(0) looks for.
  return {defaultSelectItemId_, numericRangeId_, names_.de, names_.en, names_.fr, names_.it,
          detail::parentIdValue(parentId_), type_, units_.de, units_.en, units_.fr, units_.it, id()};
}

std::string VLAttribute::description() const {
  std::lock_guard lock(fieldsMutex());
  return fmt::format(
      "\n\nVLAttribute\n\tid: {}\n\tdefaultSelectItemId: {}\n\tnameDe: {}\n\tnameEn: {}\n\tnameFr: {}\n\tnameIt: "
      "{}\n\tnumericRangeId: {}\n\ttype: {}\n\tunitDe: {}\n\tunitEn: {}\n\tunitFr: {}\n\tunitIt: {}",
      id(), defaultSelectItemId_, orNull(names_.de), orNull(names_.en), orNull(names_.fr), orNull(names_.it), numericRangeId_,
      type_, orNull(units_.de), orNull(units_.en), orNull(units_.fr), orNull(units_.it));
}

std::vector<VLAttribute::Ptr> VLAttribute::attributesWithParentId(AttributeId parent) {
  // The id is unwrapped from AttributeId so the lambda can capture a plain integer.
  const std::int32_t parentId = parent.value();
  auto queue = dbQueue();
  if (!queue) return {};
  return queue->withDatabase([parentId](kit::DVDatabase& db) {
    // Zero needs its own statement. "parentId = ?" bound to 0 would never match the NULL that
    // parentIdValue writes for 0, because NULL = 0 is not true in SQL.
    if (parentId == 0) {
      // With cacheNew false, an attribute that is already cached comes back as that object. Any
      // other row is returned as a new, uncached record.
      return detail::recordsForQuery<VLAttribute>(db, "SELECT * FROM VLAttributes WHERE parentId IS NULL", {},
                                                      /*cacheNew=*/false);
    }
    return detail::recordsForQuery<VLAttribute>(db, "SELECT * FROM VLAttributes WHERE parentId = ?", {parentId},
                                                    /*cacheNew=*/false);
  });
}

// MARK: reply reader

bool VLAttribute::deserializeAttributes(std::int32_t status, const nlohmann::json& data,
                                        const ProgressBlock& progressBlock) {
  // A non-array reply is refused before any transaction is opened.
  if (!data.is_array()) return false;
  auto queue = dbQueue();
  if (!queue) return false;
  // The ids are collected outside the lambda so they outlive the transaction and can be evicted
  // after a rollback.
  detail::TouchedIds<VLAttribute> touchedAttributes;
  std::vector<std::int32_t> touchedEntries, touchedRanges;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    // Reports the integer percent of data.size() after each saved element. For example, 3 elements
    // report 33, 66 and 100.
    detail::ProgressReporter progress(data.size(), progressBlock);
    for (const auto& element : data) {
      if (element.is_null()) continue;
      JsonReader reader(element);
      const std::int32_t id = reader.int32("Id");
      const auto language = reader.text("Language");
      const auto name = reader.text("Name");
      const std::int32_t defaultSelectItemId = reader.int32("DefaultSelectItemId");
      const std::int32_t numericRangeId = reader.int32("NumericRangeId");
      const std::int32_t parentId = reader.int32("ParentId");
      const std::int32_t type = reader.int32("Type");
      const auto unit = reader.text("Unit");
      Ptr attribute;
      // The database is touched only when the reader reports ok. Otherwise attribute stays null,
      // and the log line below falls back to the raw element JSON.
      bool ok = reader.ok();
      if (ok) {
        // An attribute found on this connection is updated in place. A new object is created only
        // when none is found.
        attribute = getById(id, db);
        if (!attribute) attribute = std::make_shared<VLAttribute>();
        attribute->setId(id);
        // The id is recorded before anything is saved, so a failure later in this element or in
        // any following one still evicts it.
        touchedAttributes.add(id);
        {
          std::lock_guard lock(attribute->fieldsMutex());
          // Each element carries a single language, so only that language's name and unit are
          // overwritten. For example, "fr" sets names_.fr and units_.fr and leaves the other three
          // as they were. An unknown or missing code writes no text.
          if (auto* field = detail::textForLanguageCode(attribute->names_, language)) *field = name;
          if (auto* field = detail::textForLanguageCode(attribute->units_, language)) *field = unit;
          attribute->defaultSelectItemId_ = defaultSelectItemId;
          attribute->numericRangeId_ = numericRangeId;
          attribute->parentId_ = parentId;
          attribute->type_ = type;
        }
        // A missing "Entries" key is passed on as JSON null, which the entry reader accepts as no
        // entries.
        auto entries = element.find("Entries");
        // Because && short-circuits, the attribute row is written only after all of its entries
        // succeed.
        ok = VLAttributeEntry::deserializeAttributeEntries(status, db, language, id,
                                                           entries == element.end() ? nlohmann::json() : *entries,
                                                           &touchedEntries, &touchedRanges) &&
             attribute->insertOrUpdateInDb(db);
      }
      if (!ok) {
        platform::log("Couldn't save attribute: " +
                      (attribute ? attribute->description() : detail::dumpJson(element)));
        // Setting rollback and returning at once stops the loop, so no later element is read.
        rollback = true;
        return;
      }
      progress.done();
    }
  });
  // After a rollback, objects loaded or changed in the transaction may no longer match any row.
  // The touched ids are therefore dropped from the attribute, entry and range caches.
  if (!committed) {
    touchedAttributes.evict();
    for (std::int32_t id : touchedEntries) VLAttributeEntry::sharedCache().removeObjectForKey(id);
    for (std::int32_t id : touchedRanges) VLNumericRange::sharedCache().removeObjectForKey(id);
  }
  return committed;
}

// MARK: fields

#define VL_ATTRIBUTE_FIELD(Type, getter, setter, member) \
  Type VLAttribute::getter() const {                     \
    std::lock_guard lock(fieldsMutex());                 \
    return member;                                       \
  }                                                      \
  void VLAttribute::setter(Type value) {                 \
    std::lock_guard lock(fieldsMutex());                 \
    member = std::move(value);                           \
  }

// Each expansion defines a getter that returns a copy and a setter that moves the value in, both
// under fieldsMutex.
VL_ATTRIBUTE_FIELD(std::int32_t, defaultSelectItemId, setDefaultSelectItemId, defaultSelectItemId_)
VL_ATTRIBUTE_FIELD(std::int32_t, parentId, setParentId, parentId_)
VL_ATTRIBUTE_FIELD(std::int32_t, type, setType, type_)
VL_ATTRIBUTE_FIELD(std::int32_t, numericRangeId, setNumericRangeId, numericRangeId_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameDe, setNameDe, names_.de)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameEn, setNameEn, names_.en)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameFr, setNameFr, names_.fr)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameIt, setNameIt, names_.it)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitDe, setUnitDe, units_.de)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitEn, setUnitEn, units_.en)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitFr, setUnitFr, units_.fr)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitIt, setUnitIt, units_.it)

#undef VL_ATTRIBUTE_FIELD

kit::LocalizedText VLAttribute::names() const {
  std::lock_guard lock(fieldsMutex());
  return names_;
}
kit::LocalizedText VLAttribute::units() const {
  std::lock_guard lock(fieldsMutex());
  return units_;
}

std::optional<std::string> VLAttribute::name() const {
  // The language is fetched before locking, so the model context is never asked while this
  // object's mutex is held.
  const std::int32_t language = detail::currentLanguage();
  std::lock_guard lock(fieldsMutex());
  return detail::textForLanguage(language, names_);
}

std::optional<std::string> VLAttribute::unit() const {
  const std::int32_t language = detail::currentLanguage();
  std::lock_guard lock(fieldsMutex());
  return detail::textForLanguage(language, units_);
}

// MARK: relations

std::vector<std::shared_ptr<VLAttributeEntry>> VLAttribute::entries() {
  auto queue = dbQueue();
  if (!queue) {
    // With no queue, the kept list is cleared and the result is empty.
    setEntries({});
    return {};
  }
  return queue->withDatabase([this](kit::DVDatabase& db) { return entries(db); });
}

std::vector<std::shared_ptr<VLAttributeEntry>> VLAttribute::entries(kit::DVDatabase& db) {
  // Entries come back in ascending sortOrder. Entries already cached are reused, and any others
  // are returned without being cached.
  auto entries = detail::recordsForQuery<VLAttributeEntry>(
      db, "SELECT * FROM VLAttributeEntries WHERE attributeId = ? ORDER BY sortOrder ASC", {id()}, /*cacheNew=*/false);
  // Only weak copies are kept. They expire once every owner, including the returned vector, lets
  // go.
  setEntries(entries);
  return entries;
}

void VLAttribute::setEntries(std::vector<std::shared_ptr<VLAttributeEntry>> entries) {
  std::lock_guard lock(fieldsMutex());
  entries_ = weakCopy(entries);
}

std::vector<VLAttribute::Ptr> VLAttribute::children() {
  // Queries again on every call and replaces the kept weak list each time.
  auto children = attributesWithParentId(AttributeId(id()));
  setChildren(children);
  return children;
}

void VLAttribute::setChildren(std::vector<Ptr> children) {
  std::lock_guard lock(fieldsMutex());
  children_ = weakCopy(children);
}

std::vector<std::shared_ptr<VLCategoryAttribute>> VLAttribute::categoryAttributes() {
  // The links are read anew on each call, and the kept list only holds weak copies of them.
  auto links = VLCategoryAttribute::getByAttributeId(AttributeId(id()));
  setCategoryAttributes(links);
  return links;
}

void VLAttribute::setCategoryAttributes(std::vector<std::shared_ptr<VLCategoryAttribute>> links) {
  std::lock_guard lock(fieldsMutex());
  categoryAttributes_ = weakCopy(links);
}

VLAttribute::Ptr VLAttribute::parent() {
  // Once the weak pointer has expired, the parent is read again by parentId_, which weakRelated
  // reads under the lock. An id of 0 returns null without a query.
  return detail::weakRelated(fieldsMutex(), parent_, parentId_, [](std::int32_t id) { return getById(id); });
}

void VLAttribute::setParent(const Ptr& parent) {
  std::lock_guard lock(fieldsMutex());
  parent_ = parent;
}

std::shared_ptr<VLNumericRange> VLAttribute::numericRange() {
  // The range is held strongly, so after one successful load it is returned as it is, even if
  // numericRangeId changes. A null load is not kept, so the next call queries again.
  return detail::keptRelated(fieldsMutex(), numericRange_, numericRangeId_,
                                 [](std::int32_t id) { return VLNumericRange::getById(id); });
}

void VLAttribute::setNumericRange(std::shared_ptr<VLNumericRange> range) {
  std::lock_guard lock(fieldsMutex());
  numericRange_ = std::move(range);
}

}  // namespace velmo
