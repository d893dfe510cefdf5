#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/localization/LocalizedText.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"
#include "velmo/models/masterdata/VLAttributeType.h"

namespace velmo {

class VLAttributeEntry;
class VLCategoryAttribute;
class VLNumericRange;

// The definition of one property adverts can carry (table "VLAttributes" of the master database).
class VLAttribute : public VLBaseMasterDataEntity<VLAttribute> {
 public:
  using Ptr = std::shared_ptr<VLAttribute>;
  using ProgressBlock = std::function<void(std::int32_t percent)>;

  // Entity protocol.
  static std::string tableName() { return "VLAttributes"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;
  std::string description() const;

  // Attributes whose parentId is the given id, or whose parentId column is NULL for 0; no order.
  // Cached records are reused; records built here are not cached.
  static std::vector<Ptr> attributesWithParentId(AttributeId parentId);

  // Reply reader (one element per attribute and language, each with its "Entries"). One
  // transaction for the whole reply; on any failure it is rolled back, no object of it stays in
  // the identity caches, and the result is false.
  static bool deserializeAttributes(std::int32_t status, const nlohmann::json& data, const ProgressBlock& progressBlock);

  // Type predicates.
  bool isInputType() const { return velmo::isInputType(type()); }
  bool isSelectType() const { return velmo::isSelectType(type()); }
  bool isNumericInputType() const { return velmo::isNumericInputType(type()); }
  bool isSingleSelectionForSearch() const { return velmo::isSingleSelectionForSearch(type()); }
  bool isMultiSelectionForSearch() const { return velmo::isMultiSelectionForSearch(type()); }

  std::int32_t defaultSelectItemId() const;
  void setDefaultSelectItemId(std::int32_t value);
  std::int32_t parentId() const;
  void setParentId(std::int32_t value);
  std::int32_t type() const;
  void setType(std::int32_t value);
  std::int32_t numericRangeId() const;
  void setNumericRangeId(std::int32_t value);

  // The four names as one value (nameDe ... nameIt below are its fields).
  kit::LocalizedText names() const;
  std::optional<std::string> nameDe() const;
  std::optional<std::string> nameEn() const;
  std::optional<std::string> nameFr() const;
  std::optional<std::string> nameIt() const;
  void setNameDe(std::optional<std::string> value);
  void setNameEn(std::optional<std::string> value);
  void setNameFr(std::optional<std::string> value);
  void setNameIt(std::optional<std::string> value);
  kit::LocalizedText units() const;
  std::optional<std::string> unitDe() const;
  std::optional<std::string> unitEn() const;
  std::optional<std::string> unitFr() const;
  std::optional<std::string> unitIt() const;
  void setUnitDe(std::optional<std::string> value);
  void setUnitEn(std::optional<std::string> value);
  void setUnitFr(std::optional<std::string> value);
  void setUnitIt(std::optional<std::string> value);
  // Name and unit of the current language; "unsupported language" outside 1-4; no fallback.
  std::optional<std::string> name() const;
  std::optional<std::string> unit() const;

  // Relations.
  // The selectable entries in increasing sortOrder, read on every call.
  std::vector<std::shared_ptr<VLAttributeEntry>> entries();
  // The same on an open connection (a caller reading many attributes uses one connection).
  std::vector<std::shared_ptr<VLAttributeEntry>> entries(kit::DVDatabase& db);
  void setEntries(std::vector<std::shared_ptr<VLAttributeEntry>> entries);
  // The attributes depending on this one, read on every call.
  std::vector<Ptr> children();
  void setChildren(std::vector<Ptr> children);
  // The category links of this attribute, read on every call.
  std::vector<std::shared_ptr<VLCategoryAttribute>> categoryAttributes();
  void setCategoryAttributes(std::vector<std::shared_ptr<VLCategoryAttribute>> links);
  // The attribute this one depends on, read on first use and kept (weakly: the identity cache owns it).
  Ptr parent();
  void setParent(const Ptr& parent);
  // The numeric range of numericRangeId, read on first use and kept.
  std::shared_ptr<VLNumericRange> numericRange();
  void setNumericRange(std::shared_ptr<VLNumericRange> range);

 private:
  std::int32_t defaultSelectItemId_ = 0;
  std::int32_t parentId_ = 0;
  std::int32_t type_ = 0;
  std::int32_t numericRangeId_ = 0;
  kit::LocalizedText names_;
  kit::LocalizedText units_;
  // The read-on-every-call relations keep their last value only weakly: entries and links point
  // back at their attribute, and a strong list here would make a reference cycle.
  std::vector<std::weak_ptr<VLAttributeEntry>> entries_;
  std::vector<std::weak_ptr<VLAttribute>> children_;
  std::vector<std::weak_ptr<VLCategoryAttribute>> categoryAttributes_;
  std::weak_ptr<VLAttribute> parent_;
  std::shared_ptr<VLNumericRange> numericRange_;
};

}  // namespace velmo
