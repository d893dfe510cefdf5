#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "velmo/models/base/VLBaseMasterDataEntity.h"

namespace velmo {

// The bounds of a numeric attribute (table "VLNumericRanges"); its id also keys a from-to filter.
class VLNumericRange : public VLBaseMasterDataEntity<VLNumericRange> {
 public:
  using Ptr = std::shared_ptr<VLNumericRange>;

  static std::string tableName() { return "VLNumericRanges"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;
  std::string description() const;

  // Reads one range object into the open database. False only when the object is malformed (a
  // value of the wrong type); a failed save does not change the result. The range's id is added to
  // `touchedIds` when given.
  static bool deserializeNumericRange(std::int32_t status, kit::DVDatabase& db, const nlohmann::json& data,
                                      std::vector<std::int32_t>* touchedIds = nullptr);

  bool isDescending() const;
  void setIsDescending(bool value);
  bool isDynamic() const;
  void setIsDynamic(bool value);
  bool isInteger() const;
  void setIsInteger(bool value);
  double maxValue() const;
  void setMaxValue(double value);
  double minValue() const;
  void setMinValue(double value);
  double stepValue() const;
  void setStepValue(double value);
  std::optional<std::string> stringFormat() const;
  void setStringFormat(std::optional<std::string> value);

 private:
  bool isDescending_ = false;
  bool isDynamic_ = false;
  bool isInteger_ = false;
  double maxValue_ = 0;
  double minValue_ = 0;
  double stepValue_ = 0;
  std::optional<std::string> stringFormat_;
};

}  // namespace velmo
