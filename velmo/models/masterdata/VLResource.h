#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "velmo/models/base/VLBaseMasterDataEntity.h"

namespace velmo {

// The name of one interface text (table "VLResources" of the TEXT database): its number and its
// dotted key ("apps.message.nointernet"). The number is the table's key and the record's id.
class VLResource : public VLBaseMasterDataEntity<VLResource> {
 public:
  using Ptr = std::shared_ptr<VLResource>;

  static std::string tableName() { return "VLResources"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;

  // The rows live in the text database, so the convenience operations work on it too.
  static std::unique_ptr<kit::DVDatabase> db();
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue();

  // By resource id: the cached record, else the row (then cached). The table has no "id" column,
  // so these replace the base's loaders.
  static Ptr getById(std::int32_t resourceId);
  static Ptr getById(std::int32_t resourceId, kit::DVDatabase& db);
  static std::vector<Ptr> getAllInDb(kit::DVDatabase& db);
  // Deletes the row by resource id and drops it from the cache; false for a new record.
  bool deleteInDb(kit::DVDatabase& db);
  bool deleteEntity();

  std::int32_t resourceId() const { return id(); }
  void setResourceId(std::int32_t resourceId) { setId(resourceId); }
  std::optional<std::string> resourceKey() const;
  void setResourceKey(std::optional<std::string> key);

 private:
  std::optional<std::string> resourceKey_;
};

}  // namespace velmo
