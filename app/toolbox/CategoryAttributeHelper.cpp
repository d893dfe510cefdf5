/*
 * Builds in-memory category-attribute rows for the app's own form fields, and picks or filters
 * rows from lists. categoryAttributeWithName creates a new attribute and a row marked as not from
 * the database. For the "price" identifier, it copies type, units and range from the catalogue's
 * price attribute, which it looks up through VLAttribute::getById. The other two methods only read
 * the rows they are given.
 */
#include "app/toolbox/CategoryAttributeHelper.h"

#include <algorithm>

#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"

namespace app {

CategoryAttributeHelper::RowPtr CategoryAttributeHelper::categoryAttributeWithName(const std::string& name,
                                                                                  std::int32_t type,
                                                                                  const std::string& identifier) {
  // Every language gets the same name, so the row shows it whatever the app's language.
  auto attribute = std::make_shared<velmo::VLAttribute>();
  attribute->setNameDe(name);
  attribute->setNameFr(name);
  attribute->setNameIt(name);
  attribute->setNameEn(name);
  attribute->setType(type);
  // The range is kept in a local so that the price branch can set its id later.
  std::shared_ptr<velmo::VLNumericRange> range;
  if (velmo::isNumericInputType(type)) {
    range = std::make_shared<velmo::VLNumericRange>();
    range->setId(0);
    attribute->setNumericRange(range);
  }
  // Only the exact identifier "price" takes this branch.
  if (identifier == "price") {
    attribute->setId(kPriceAttributeId);
    std::int32_t rangeId = kFallbackPriceRangeId;
    // When the catalogue lacks the price attribute, the row keeps the caller's type and gets no
    // units, and the range id stays 834.
    if (auto price = velmo::VLAttribute::getById(kPriceAttributeId)) {
      attribute->setType(price->type());
      attribute->setUnitDe(price->unitDe());
      attribute->setUnitFr(price->unitFr());
      attribute->setUnitIt(price->unitIt());
      attribute->setUnitEn(price->unitEn());
      // A price attribute without a range also leaves the fallback 834.
      if (auto priceRange = price->numericRange()) rangeId = priceRange->id();
    }
    attribute->setNumericRangeId(rangeId);
    // A range object exists only when the type passed in was numeric; a later setType does not
    // create one, so otherwise only the range id is set.
    if (range) range->setId(rangeId);
  }
  auto row = std::make_shared<velmo::VLCategoryAttribute>();
  row->setAttribute(attribute);
  // The row's attributeId mirrors the attribute's id, which is 1 for the price row.
  row->setAttributeId(attribute->id());
  row->setIdentifier(identifier);
  row->setIsGeneralAttribute(true);
  row->setIsSearchable(true);
  row->setIsFromDb(false);
  return row;
}

CategoryAttributeHelper::RowPtr CategoryAttributeHelper::categoryAttributeByAttributeId(velmo::AttributeId attributeId,
                                                                                       const std::vector<RowPtr>& rows) {
  for (const auto& row : rows) {
    // Null rows and rows without an attribute are skipped. The first row that matches wins.
    if (!row) continue;
    auto attribute = row->attribute();
    if (attribute && attribute->id() == attributeId.value()) return row;
  }
  return nullptr;
}

std::vector<CategoryAttributeHelper::RowPtr> CategoryAttributeHelper::categoryAttributesFromCategory(
    const std::shared_ptr<velmo::VLCategory>& category) {
  std::vector<RowPtr> rows;
  if (!category) return rows;
  for (auto& row : category->categoryAttributes()) {
    if (!row) continue;
    const auto id = row->attributeId();
    // Rows are filtered by the row's own attributeId, not by its attribute object.
    if (id == kPriceAttributeId || id == kPriceTypeAttributeId || id == kInsertionTypeAttributeId) continue;
    rows.push_back(row);
  }
  // The stable sort keeps the category's own order among rows with equal sortOrder. Null rows were
  // already dropped, so the comparator never sees one.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
  return rows;
}

}  // namespace app
