/*
 * Forwards the catalogue and localization lookups of the search code to the master-data classes
 * and the model context, so the search files deal only in these functions and the plain EntryInfo
 * and AttributeInfo copies. A null entry yields a null attribute, and a category id of 0 yields
 * null without a lookup.
 */
#include "velmo/models/search/VLSearchMasterData.h"

#include "kit/localization/DVLocalization.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLNumericRange.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo::detail {

std::shared_ptr<VLAttributeEntry> entryById(std::int32_t id) { return VLAttributeEntry::getById(id); }

EntryInfo entryInfo(const VLAttributeEntry& entry) { return EntryInfo{entry.id(), entry.attributeId(), entry.parentId()}; }

std::shared_ptr<VLAttribute> attributeOfEntry(const std::shared_ptr<VLAttributeEntry>& entry) {
  // A null entry gives a null attribute rather than being dereferenced.
  return entry ? entry->attribute() : nullptr;
}

AttributeInfo attributeInfo(const VLAttribute& attribute) {
  return AttributeInfo{attribute.id(), attribute.type(), attribute.defaultSelectItemId(), attribute.numericRangeId()};
}

std::vector<std::int32_t> childAttributeIds(std::int32_t attributeId) {
  std::vector<std::int32_t> ids;
  if (attributeId == 0) return ids;  // 0 would ask for the attributes without a parent
  for (const auto& child : VLAttribute::attributesWithParentId(AttributeId(attributeId))) {
    if (child) ids.push_back(child->id());
  }
  return ids;
}

std::shared_ptr<VLNumericRange> numericRangeById(std::int32_t id) { return VLNumericRange::getById(id); }

std::int32_t numericRangeId(const VLNumericRange& range) { return range.id(); }

std::shared_ptr<VLCategory> categoryById(std::int32_t id) {
  // Category id 0 means no category is chosen, so no lookup is made.
  if (id == 0) return nullptr;
  return VLCategory::getById(id);
}

// Reads the language through the model context, so the context must exist when this runs.
std::optional<std::string> appLanguageCode() { return modelContext()->localization().appLanguageIsoString(); }

}  // namespace velmo::detail
