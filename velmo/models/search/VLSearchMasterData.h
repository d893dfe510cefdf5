#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the search and its attribute filter read of the catalogue and the localization, in one place.
namespace velmo {

class VLAttribute;
class VLAttributeEntry;
class VLNumericRange;
class VLCategory;

namespace detail {

struct EntryInfo {
  std::int32_t id = 0;
  std::int32_t attributeId = 0;
  std::int32_t parentId = 0;  // the entry of the parent attribute it stands under; 0 when none
};

struct AttributeInfo {
  std::int32_t id = 0;
  std::int32_t type = 0;
  std::int32_t defaultSelectItemId = 0;
  std::int32_t numericRangeId = 0;
};

std::shared_ptr<VLAttributeEntry> entryById(std::int32_t id);
EntryInfo entryInfo(const VLAttributeEntry& entry);
std::shared_ptr<VLAttribute> attributeOfEntry(const std::shared_ptr<VLAttributeEntry>& entry);
AttributeInfo attributeInfo(const VLAttribute& attribute);
// Ids of the attributes whose parent is the given attribute.
std::vector<std::int32_t> childAttributeIds(std::int32_t attributeId);
std::shared_ptr<VLNumericRange> numericRangeById(std::int32_t id);
std::int32_t numericRangeId(const VLNumericRange& range);
std::shared_ptr<VLCategory> categoryById(std::int32_t id);
// The app's two-letter language code; null before a language is set.
std::optional<std::string> appLanguageCode();

}  // namespace detail
}  // namespace velmo
