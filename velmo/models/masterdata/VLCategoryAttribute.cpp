/*
 * Maps rows of the VLCategoryAttributes table: each row links one category to one attribute and
 * carries a sort order and four flags. Every query builds new objects through linksForQuery
 * instead of the shared record cache, so two reads of one row give two objects. Links can be
 * looked up by category, by attribute, or by the pair of both, and most lookups come in a queue
 * form and an open-connection form. The reply reader finds each link by its category and attribute
 * pair inside one transaction, then updates or adds it, and evicts the saved ids if the
 * transaction rolls back.
 */
#include "velmo/models/masterdata/VLCategoryAttribute.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace velmo {

namespace {

// Links are new records on every query: they bypass the identity cache.
std::vector<VLCategoryAttribute::Ptr> linksForQuery(kit::DVDatabase& db, std::string_view sql, const kit::DVSqlArguments& args) {
  std::vector<VLCategoryAttribute::Ptr> result;
  auto rows = db.executeQuery(sql, args);
  // A failed query is logged and gives an empty list, the same result as a category without links.
  if (!rows) {
    detail::logLastError(db);
    return result;
  }
  while (rows->next()) {
    auto link = VLCategoryAttribute::instanceFromResultSet(*rows);
    // Each row becomes a new object flagged as read from the database.
    link->setIsFromDb(true);
    result.push_back(std::move(link));
  }
  return result;
}

}  // namespace

std::string VLCategoryAttribute::sqlFormatStringForInsert() {
  // No id column is written: the database assigns it, unlike categories, which keep the back end's
  // id.
  return "(attributeId, categoryId, isInSummary, isMainSearch, isMandatory, isSearchable, sortOrder) VALUES "
         "(:attributeId, :categoryId, :isInSummary, :isMainSearch, :isMandatory, :isSearchable, :sortOrder)";
}

std::string VLCategoryAttribute::sqlFormatStringForUpdate() {
  // The fields come in the same order as argumentsForUpdate, with the id last for WHERE.
  return "attributeId = ?, categoryId = ?, isInSummary = ?, isMainSearch = ?, isMandatory = ?, isSearchable = ?, "
         "sortOrder = ? WHERE id = ?";
}

VLCategoryAttribute::Ptr VLCategoryAttribute::instanceFromResultSet(kit::DVResultSet& row) {
  // Fields are set directly, without locking, because the object is not yet shared.
  auto link = std::make_shared<VLCategoryAttribute>();
  link->setId(row.intForColumn("id"));
  link->attributeId_ = row.intForColumn("attributeId");
  link->categoryId_ = row.intForColumn("categoryId");
  link->sortOrder_ = row.intForColumn("sortOrder");
  link->isInSummary_ = row.boolForColumn("isInSummary");
  link->isMainSearch_ = row.boolForColumn("isMainSearch");
  link->isMandatory_ = row.boolForColumn("isMandatory");
  link->isSearchable_ = row.boolForColumn("isSearchable");
  return link;
}

kit::DVSqlParameters VLCategoryAttribute::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  // There is no "id" key, matching the insert statement, which names no id.
  return {{"attributeId", attributeId_},   {"categoryId", categoryId_},     {"isInSummary", isInSummary_},
          {"isMainSearch", isMainSearch_}, {"isMandatory", isMandatory_},   {"isSearchable", isSearchable_},
          {"sortOrder", sortOrder_}};
}

kit::DVSqlArguments VLCategoryAttribute::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {attributeId_, categoryId_, isInSummary_, isMainSearch_, isMandatory_, isSearchable_, sortOrder_, id()};
}

std::string VLCategoryAttribute::description() const {
  std::lock_guard lock(fieldsMutex());
  // The flags print as 0 or 1.
  return fmt::format(
      "\n\nVLCategoryAttribute\n\tid: {}\n\tattributeId: {}\n\tcagegoryId: {}\n\tisInSummary: {}\n\tisMainSearch: "
      "{}\n\tisMandatory: {}\n\tisSearchable: {}\n\tsortOrder: {}",
      id(), attributeId_, categoryId_, int(isInSummary_), int(isMainSearch_), int(isMandatory_), int(isSearchable_),
      sortOrder_);
}

// MARK: queries

std::vector<VLCategoryAttribute::Ptr> VLCategoryAttribute::getByCategoryId(CategoryId categoryId) {
  auto queue = dbQueue();
  if (!queue) return {};
  // Wraps the open-connection form below on the class's queue.
  return queue->withDatabase([categoryId](kit::DVDatabase& db) { return getByCategoryId(categoryId, db); });
}

std::vector<VLCategoryAttribute::Ptr> VLCategoryAttribute::getByCategoryId(CategoryId categoryId, kit::DVDatabase& db) {
  return linksForQuery(db, "SELECT * FROM VLCategoryAttributes WHERE categoryId = ?", {categoryId.value()});
}

// Gives null when there is no queue or no matching row.
VLCategoryAttribute::Ptr VLCategoryAttribute::getByCategoryId(CategoryId categoryId, AttributeId attributeId) {
  auto queue = dbQueue();
  if (!queue) return nullptr;
  return queue->withDatabase(
      [categoryId, attributeId](kit::DVDatabase& db) { return getByCategoryId(categoryId, attributeId, db); });
}

VLCategoryAttribute::Ptr VLCategoryAttribute::getByCategoryId(CategoryId categoryId, AttributeId attributeId,
                                                              kit::DVDatabase& db) {
  // LIMIT 1 means that, if several rows share the pair, only the first one the database returns is
  // used.
  auto links = linksForQuery(db, "SELECT * FROM VLCategoryAttributes WHERE categoryId = ? AND attributeId = ? LIMIT 1",
                             {categoryId.value(), attributeId.value()});
  return links.empty() ? nullptr : links.front();
}

std::vector<VLCategoryAttribute::Ptr> VLCategoryAttribute::getByAttributeId(AttributeId attributeId) {
  auto queue = dbQueue();
  if (!queue) return {};
  return queue->withDatabase([attributeId](kit::DVDatabase& db) {
    // Runs the query in the lambda itself; there is no open-connection form of this lookup.
    return linksForQuery(db, "SELECT * FROM VLCategoryAttributes WHERE attributeId = ?", {attributeId.value()});
  });
}

// MARK: reply reader

bool VLCategoryAttribute::deserializeCategoryAttributes(std::int32_t /*status*/, const nlohmann::json& data) {
  if (!data.is_array()) return false;
  auto queue = dbQueue();
  if (!queue) return false;
  // Records ids only after a successful save, so a rollback can evict the links this reply wrote.
  detail::TouchedIds<VLCategoryAttribute> touched;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    for (const auto& element : data) {
      // A null element is skipped, not refused.
      if (element.is_null()) continue;
      JsonReader reader(element);
      const std::int32_t categoryId = reader.int32("CategoryId");
      const std::int32_t attributeId = reader.int32("AttributeId");
      const std::int32_t sortOrder = reader.int32("SortOrder");
      const bool mandatory = reader.boolean("IsMandatory");
      const bool mainSearch = reader.boolean("IsMainSearch");
      const bool inSummary = reader.boolean("IsInSummary");
      const bool searchable = reader.boolean("IsSearchable");
      Ptr link;
      // One wrong type among the seven values refuses the element, and the reply rolls back.
      bool ok = reader.ok();
      if (ok) {
        // The element carries no id, so a link is matched to a stored row by its category and
        // attribute pair on the transaction's connection. Sending the same pair again changes that
        // row instead of adding a second one.
        link = getByCategoryId(CategoryId(categoryId), AttributeId(attributeId), db);
        if (!link) link = std::make_shared<VLCategoryAttribute>();
        {
          // All seven fields are set under one lock, so other threads never see a mix of old and
          // new values.
          std::lock_guard lock(link->fieldsMutex());
          link->categoryId_ = categoryId;
          link->attributeId_ = attributeId;
          link->sortOrder_ = sortOrder;
          link->isMandatory_ = mandatory;
          link->isMainSearch_ = mainSearch;
          link->isInSummary_ = inSummary;
          link->isSearchable_ = searchable;
        }
        ok = link->insertOrUpdateInDb(db);
        // The id is read only after the save, when a newly added link has one.
        if (ok) touched.add(link->id());
      }
      if (!ok) {
        platform::log("Couldn't save CategoryAttributes");
        rollback = true;
        // Leaves the loop at the first failure; links saved earlier in this reply are undone by
        // the rollback.
        break;
      }
    }
  });
  if (!committed) touched.evict();
  // Unlike the category reader, the result is just whether the transaction committed.
  return committed;
}

// MARK: fields

std::int32_t VLCategoryAttribute::attributeId() const {
  // Every field accessor locks fieldsMutex, as the getters and setters below do.
  std::lock_guard lock(fieldsMutex());
  return attributeId_;
}
void VLCategoryAttribute::setAttributeId(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  attributeId_ = value;
}
std::int32_t VLCategoryAttribute::categoryId() const {
  std::lock_guard lock(fieldsMutex());
  return categoryId_;
}
void VLCategoryAttribute::setCategoryId(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  categoryId_ = value;
}
bool VLCategoryAttribute::isInSummary() const {
  std::lock_guard lock(fieldsMutex());
  return isInSummary_;
}
void VLCategoryAttribute::setIsInSummary(bool value) {
  std::lock_guard lock(fieldsMutex());
  isInSummary_ = value;
}
bool VLCategoryAttribute::isMainSearch() const {
  std::lock_guard lock(fieldsMutex());
  return isMainSearch_;
}
void VLCategoryAttribute::setIsMainSearch(bool value) {
  std::lock_guard lock(fieldsMutex());
  isMainSearch_ = value;
}
bool VLCategoryAttribute::isMandatory() const {
  std::lock_guard lock(fieldsMutex());
  return isMandatory_;
}
void VLCategoryAttribute::setIsMandatory(bool value) {
  std::lock_guard lock(fieldsMutex());
  isMandatory_ = value;
}
bool VLCategoryAttribute::isSearchable() const {
  std::lock_guard lock(fieldsMutex());
  return isSearchable_;
}
void VLCategoryAttribute::setIsSearchable(bool value) {
  std::lock_guard lock(fieldsMutex());
  isSearchable_ = value;
}
std::int32_t VLCategoryAttribute::sortOrder() const {
  std::lock_guard lock(fieldsMutex());
  return sortOrder_;
}
void VLCategoryAttribute::setSortOrder(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  sortOrder_ = value;
}

std::shared_ptr<VLAttribute> VLCategoryAttribute::attribute() {
  // The attribute is held strongly, so it stays loaded for as long as this link lives.
  return detail::keptRelated(fieldsMutex(), attribute_, attributeId_,
                                 [](std::int32_t id) { return VLAttribute::getById(id); });
}
void VLCategoryAttribute::setAttribute(std::shared_ptr<VLAttribute> attribute) {
  std::lock_guard lock(fieldsMutex());
  attribute_ = std::move(attribute);
}

std::shared_ptr<VLCategory> VLCategoryAttribute::category() {
  // The category is held weakly and is looked up again by categoryId once the held object is gone.
  return detail::weakRelated(fieldsMutex(), category_, categoryId_,
                                 [](std::int32_t id) { return VLCategory::getById(id); });
}
void VLCategoryAttribute::setCategory(const std::shared_ptr<VLCategory>& category) {
  std::lock_guard lock(fieldsMutex());
  category_ = category;
}

std::optional<std::string> VLCategoryAttribute::identifier() const {
  // identifier, options and isGeneralAttribute are not among the saved columns, so they live only
  // on this object and no query fills them.
  std::lock_guard lock(fieldsMutex());
  return identifier_;
}
void VLCategoryAttribute::setIdentifier(std::optional<std::string> identifier) {
  std::lock_guard lock(fieldsMutex());
  identifier_ = std::move(identifier);
}
std::optional<VLCategoryAttribute::Options> VLCategoryAttribute::options() const {
  std::lock_guard lock(fieldsMutex());
  return options_;
}
void VLCategoryAttribute::setOptions(std::optional<Options> options) {
  std::lock_guard lock(fieldsMutex());
  options_ = std::move(options);
}
bool VLCategoryAttribute::isGeneralAttribute() const {
  std::lock_guard lock(fieldsMutex());
  return isGeneralAttribute_;
}
void VLCategoryAttribute::setIsGeneralAttribute(bool value) {
  std::lock_guard lock(fieldsMutex());
  isGeneralAttribute_ = value;
}

}  // namespace velmo
