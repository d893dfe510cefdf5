/*
 * Keeps the names of interface texts in the VLResources table of the text database, keyed by a
 * resourceId column instead of an id column. db and dbQueue point the record's own operations at
 * that database. The lookups, the listing and the delete here address rows by resourceId and keep
 * the shared identity cache in step: a lookup checks the cache first and hands a record it has
 * read to the cache, and a delete drops the record from it.
 */
#include "velmo/models/masterdata/VLResource.h"

#include "kit/db/DVDatabaseManager.h"
#include "velmo/models/masterdata/MasterDataSupport.h"

namespace velmo {

std::string VLResource::sqlFormatStringForInsert() { return "(resourceId, resourceKey) VALUES (:resourceId, :resourceKey)"; }

std::string VLResource::sqlFormatStringForUpdate() { return "resourceKey = ? WHERE resourceId = ?"; }

VLResource::Ptr VLResource::instanceFromResultSet(kit::DVResultSet& row) {
  auto resource = std::make_shared<VLResource>();
  resource->setId(row.intForColumn("resourceId"));
  resource->resourceKey_ = row.stringForColumn("resourceKey");
  return resource;
}

kit::DVSqlParameters VLResource::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {{"resourceId", id()}, {"resourceKey", resourceKey_}};
}

kit::DVSqlArguments VLResource::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {resourceKey_, id()};
}

// The caller owns the returned handle to the text database.
std::unique_ptr<kit::DVDatabase> VLResource::db() { return kit::DVDatabaseManager::sharedDatabaseManager().textResourcesDatabase(); }

std::shared_ptr<kit::DVDatabaseQueue> VLResource::dbQueue() {
  return kit::DVDatabaseManager::sharedDatabaseManager().textResourcesDatabaseQueue();
}

VLResource::Ptr VLResource::getById(std::int32_t resourceId) {
  if (auto cached = sharedCache().objectForKey(resourceId)) return cached;
  auto queue = dbQueue();
  if (!queue) return nullptr;
  return queue->withDatabase([resourceId](kit::DVDatabase& db) { return getById(resourceId, db); });
}

VLResource::Ptr VLResource::getById(std::int32_t resourceId, kit::DVDatabase& db) {
  auto& cache = sharedCache();
  if (auto cached = cache.objectForKey(resourceId)) return cached;
  auto rows = db.executeQuery("SELECT * FROM VLResources WHERE resourceId = ?", {resourceId});
  if (!rows) {
    detail::logLastError(db);
    return nullptr;
  }
  Ptr resource;
  // If more than one row matched, the last one read is kept.
  while (rows->next()) {
    resource = instanceFromResultSet(*rows);
    resource->setIsFromDb(true);
  }
  if (!resource) return nullptr;
  // The result of addIfAbsent is returned rather than the record just read.
  return cache.addIfAbsent(resourceId, std::move(resource));
}

std::vector<VLResource::Ptr> VLResource::getAllInDb(kit::DVDatabase& db) {
  std::vector<Ptr> result;
  auto rows = db.executeQuery("SELECT * FROM VLResources");
  if (!rows) {
    detail::logLastError(db);
    return result;
  }
  while (rows->next()) {
    // A cached record stands in for its row; records read here are not added to the cache.
    Ptr resource = sharedCache().objectForKey(rows->intForColumn("resourceId"));
    if (!resource) {
      resource = instanceFromResultSet(*rows);
      resource->setIsFromDb(true);
    }
    result.push_back(std::move(resource));
  }
  return result;
}

bool VLResource::deleteInDb(kit::DVDatabase& db) {
  if (isNew()) return false;
  const std::int32_t resourceId = id();
  if (!db.executeUpdate("DELETE FROM VLResources WHERE resourceId = ?", {resourceId})) {
    detail::logLastError(db);
    return false;
  }
  // The record is marked as not from the database and dropped from the cache only after the row is
  // deleted, so a failed delete leaves both unchanged.
  setIsFromDb(false);
  sharedCache().removeObjectForKey(resourceId);
  return true;
}

bool VLResource::deleteEntity() {
  if (isNew()) return false;
  auto queue = dbQueue();
  if (!queue) return false;
  // Runs deleteInDb on a database from the text queue; the result is false when no queue exists.
  return queue->withDatabase([this](kit::DVDatabase& db) { return deleteInDb(db); });
}

std::optional<std::string> VLResource::resourceKey() const {
  std::lock_guard lock(fieldsMutex());
  return resourceKey_;
}

void VLResource::setResourceKey(std::optional<std::string> key) {
  std::lock_guard lock(fieldsMutex());
  resourceKey_ = std::move(key);
}

}  // namespace velmo
