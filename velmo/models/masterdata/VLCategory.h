#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/localization/LocalizedText.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"


namespace kit {
class DVJsonRequestOperation;
class DVOperationObserverCollection;
}  // namespace kit

namespace velmo {

class VLCategoryAttribute;

// A node of the marketplace's category tree (master database, table "VLCategories"). One object
// per category for the whole process (identity cache), so lazily loaded relations stay attached.
class VLCategory : public VLBaseMasterDataEntity<VLCategory> {
 public:
  using Ptr = std::shared_ptr<VLCategory>;
  using ProgressBlock = std::function<void(std::int32_t percent)>;

  // Entity protocol.
  static std::string tableName() { return "VLCategories"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;
  std::string description() const;

  // Queries (each on a new master-database queue; empty on failure).
  static std::vector<Ptr> topCategories();
  static std::vector<Ptr> rootCategories();
  // Children of the parent ordered by sortNumber, then by the name in the current language; 0 gives
  // the categories whose parentId column is NULL (a stored 0 is not a root).
  static std::vector<Ptr> categoriesWithParentId(CategoryId parentId);
  // The same on an open connection, so a caller walking the whole tree uses one connection.
  static std::vector<Ptr> categoriesWithParentId(CategoryId parentId, kit::DVDatabase& db);
  static std::vector<Ptr> categoriesByIdsSortedBySortNumberAsc(const std::vector<std::int32_t>& ids);
  static std::map<std::int32_t, Ptr> categoriesByIdsUnsorted(const std::vector<std::int32_t>& ids);
  // Ids of the categories without a link to the price attribute (setting "PriceGroupId" of module
  // "attributes"); computed on the first call, then kept for the process.
  static std::set<std::int32_t> categoriesWithoutPriceAttribute();
  // Forgets the kept set, so the next call computes it again (tests that swap the master file).
  static void resetCategoriesWithoutPriceAttribute();

  // Reply reader of the back end's category list (one element per category and language). Writes
  // every element in one transaction; a refused or failed element rolls the whole reply back, leaves
  // no object of it in the identity cache, and gives false.
  static bool deserializeCategories(std::int32_t status, const nlohmann::json& data,
                                    const ProgressBlock& progressBlock);
  // Builds, without starting it, the back-end's category list request "getAllCategories" (GET
  // "categories" with the app's language) whose callbacks go to every adapter `collection` holds under
  // that name. The category class reads nothing of this reply. Also kept as the last one built.
  static std::shared_ptr<kit::DVJsonRequestOperation> seedCategoriesFromServer(
      const std::shared_ptr<kit::DVOperationObserverCollection>& collection);
  static std::shared_ptr<kit::DVJsonRequestOperation> lastSeedCategoriesOperation();
  // Makes the API client's seeding ("seedCategoriesOperation") hand its reply to deserializeCategories;
  // called once by the start-up.
  static void installSeedingReader();

  // Fills this record from one reply element as the reader does, resolving the parent; saves nothing.
  // False when a value has the wrong type (the record is then unchanged).
  bool deserializeCategoryFromDict(const nlohmann::json& element);

  // Names.
  // The four names as one value (nameDe ... nameIt below are its fields).
  kit::LocalizedText names() const;
  std::optional<std::string> nameDe() const;
  std::optional<std::string> nameEn() const;
  std::optional<std::string> nameFr() const;
  std::optional<std::string> nameIt() const;
  void setNameDe(std::optional<std::string> name);
  void setNameEn(std::optional<std::string> name);
  void setNameFr(std::optional<std::string> name);
  void setNameIt(std::optional<std::string> name);
  // The name of the current language, null when that column is null; "unsupported language" for a
  // language code outside 1-4.
  std::optional<std::string> name() const;

  std::int32_t parentId() const;
  void setParentId(std::int32_t parentId);
  std::int32_t topSortOrder() const;
  void setTopSortOrder(std::int32_t value);
  std::int32_t sortNumber() const;
  void setSortNumber(std::int32_t value);

  // Relations.
  // The links of this category, read on first use and kept.
  std::vector<std::shared_ptr<VLCategoryAttribute>> categoryAttributes();
  void setCategoryAttributes(std::vector<std::shared_ptr<VLCategoryAttribute>> links);
  // The direct children, read again on every call (so a row added since shows up).
  std::vector<Ptr> children();
  void setChildren(std::vector<Ptr> children);
  // The parent, read on first use and kept; null for a root. Held weakly (the identity cache owns
  // categories), so parent links in the data, cyclic or not, never keep records alive; when the kept
  // object is gone it is read again by parentId.
  Ptr parent();
  void setParent(const Ptr& parent);

  bool hasPriceAttribute() const;

 private:
  bool applyElement(const nlohmann::json& element, kit::DVDatabase* db);

  kit::LocalizedText names_;
  std::int32_t parentId_ = 0;
  std::int32_t topSortOrder_ = 0;
  std::int32_t sortNumber_ = 0;
  std::optional<std::vector<std::shared_ptr<VLCategoryAttribute>>> categoryAttributes_;
  std::vector<std::weak_ptr<VLCategory>> children_;
  std::weak_ptr<VLCategory> parent_;
};

}  // namespace velmo
