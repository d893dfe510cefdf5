#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/localization/LocalizedText.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"

namespace velmo {

class VLAttribute;

// One selectable value of a selection attribute (table "VLAttributeEntries").
class VLAttributeEntry : public VLBaseMasterDataEntity<VLAttributeEntry> {
 public:
  using Ptr = std::shared_ptr<VLAttributeEntry>;

  static std::string tableName() { return "VLAttributeEntries"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;
  std::string description() const;

  // Reads an attribute's "Entries" in the given language into the open database (inside the
  // attribute reader's transaction). False when the array or an element is malformed, or when a
  // numeric range of an element is refused; the caller then rolls back. Every entry id it wrote or
  // loaded is added to `touchedIds` so the caller can drop them from the cache on rollback.
  static bool deserializeAttributeEntries(std::int32_t status, kit::DVDatabase& db, const std::optional<std::string>& language,
                                          std::int32_t attributeId, const nlohmann::json& data,
                                          std::vector<std::int32_t>* touchedEntryIds = nullptr,
                                          std::vector<std::int32_t>* touchedRangeIds = nullptr);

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
  std::optional<std::string> name() const;

  std::int32_t attributeId() const;
  void setAttributeId(std::int32_t value);
  std::int32_t parentId() const;
  void setParentId(std::int32_t value);

  // The attribute of attributeId, read on first use and kept.
  std::shared_ptr<VLAttribute> attribute();
  void setAttribute(std::shared_ptr<VLAttribute> attribute);
  // The attribute whose id equals parentId, read on first use and kept.
  std::shared_ptr<VLAttribute> parent();
  void setParent(std::shared_ptr<VLAttribute> parent);

 private:
  kit::LocalizedText names_;
  std::int32_t attributeId_ = 0;
  std::int32_t parentId_ = 0;
  std::shared_ptr<VLAttribute> attribute_;
  std::shared_ptr<VLAttribute> parent_;
};

}  // namespace velmo
