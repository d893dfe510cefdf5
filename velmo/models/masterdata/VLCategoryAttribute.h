#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "velmo/models/base/TypedId.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"
#include "velmo/models/masterdata/AttributeOption.h"

namespace velmo {

class VLAttribute;
class VLCategory;

// The link between a category and an attribute (table "VLCategoryAttributes"): whether the
// attribute is searchable or mandatory in that category and where it stands in its forms. The app
// also makes links in memory for the general search fields (identifier, options, isGeneralAttribute).
class VLCategoryAttribute : public VLBaseMasterDataEntity<VLCategoryAttribute> {
 public:
  using Ptr = std::shared_ptr<VLCategoryAttribute>;
  using Options = std::vector<std::shared_ptr<AttributeOption>>;

  static std::string tableName() { return "VLCategoryAttributes"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;
  std::string description() const;

  // Link queries: every row becomes a new record (the identity cache is not used). Rows in the
  // order the database returns them; callers sort by sortOrder.
  static std::vector<Ptr> getByCategoryId(CategoryId categoryId);
  static std::vector<Ptr> getByCategoryId(CategoryId categoryId, kit::DVDatabase& db);
  static Ptr getByCategoryId(CategoryId categoryId, AttributeId attributeId);
  static Ptr getByCategoryId(CategoryId categoryId, AttributeId attributeId, kit::DVDatabase& db);
  // The links of an attribute (new records).
  static std::vector<Ptr> getByAttributeId(AttributeId attributeId);

  // Reply reader of the back end's link list; one transaction, rolled back (false) on the first
  // malformed element or failed save, leaving no object of the reply in the identity cache.
  static bool deserializeCategoryAttributes(std::int32_t status, const nlohmann::json& data);

  std::int32_t attributeId() const;
  void setAttributeId(std::int32_t value);
  std::int32_t categoryId() const;
  void setCategoryId(std::int32_t value);
  bool isInSummary() const;
  void setIsInSummary(bool value);
  bool isMainSearch() const;
  void setIsMainSearch(bool value);
  bool isMandatory() const;
  void setIsMandatory(bool value);
  bool isSearchable() const;
  void setIsSearchable(bool value);
  std::int32_t sortOrder() const;
  void setSortOrder(std::int32_t value);

  // The attribute of attributeId, read on first use and kept (general fields set one made in memory).
  std::shared_ptr<VLAttribute> attribute();
  void setAttribute(std::shared_ptr<VLAttribute> attribute);
  // The category of categoryId, read on first use and kept. Held weakly: the category keeps its
  // links, and categories read from the database are owned by the identity cache.
  std::shared_ptr<VLCategory> category();
  void setCategory(const std::shared_ptr<VLCategory>& category);

  // General search fields (memory only).
  std::optional<std::string> identifier() const;
  void setIdentifier(std::optional<std::string> identifier);
  std::optional<Options> options() const;
  void setOptions(std::optional<Options> options);
  bool isGeneralAttribute() const;
  void setIsGeneralAttribute(bool value);

 private:
  std::int32_t attributeId_ = 0;
  std::int32_t categoryId_ = 0;
  bool isInSummary_ = false;
  bool isMainSearch_ = false;
  bool isMandatory_ = false;
  bool isSearchable_ = false;
  std::int32_t sortOrder_ = 0;
  std::shared_ptr<VLAttribute> attribute_;
  std::weak_ptr<VLCategory> category_;
  std::optional<std::string> identifier_;
  std::optional<Options> options_;
  bool isGeneralAttribute_ = false;
};

}  // namespace velmo
