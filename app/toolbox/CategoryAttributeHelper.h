#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmo/models/base/TypedId.h"

namespace velmo {
class VLCategory;
class VLCategoryAttribute;
}  // namespace velmo

namespace app {

// The app's own rows of the search and insertion forms, and a category's attributes for the insertion form.
class CategoryAttributeHelper {
 public:
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;

  static constexpr std::int32_t kPriceAttributeId = 1;
  static constexpr std::int32_t kPriceTypeAttributeId = 207;
  static constexpr std::int32_t kInsertionTypeAttributeId = 208;
  static constexpr std::int32_t kFallbackPriceRangeId = 834;

  // A general row held in memory: a new attribute named `name` in every language with the type (and a
  // numeric range with id 0 for a numeric type). The "price" row takes id 1 and the price attribute's
  // type, units and range (834 when the attribute or its range is missing).
  static RowPtr categoryAttributeWithName(const std::string& name, std::int32_t type, const std::string& identifier);
  static RowPtr categoryAttributeByAttributeId(velmo::AttributeId attributeId, const std::vector<RowPtr>& rows);
  // Sorted by sortOrder, without price, price type and insertion type (the insertion form's own rows).
  static std::vector<RowPtr> categoryAttributesFromCategory(const std::shared_ptr<velmo::VLCategory>& category);
};

}  // namespace app
