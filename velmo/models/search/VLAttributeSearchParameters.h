#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVBaseEntity.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/search/VLRange.h"

namespace kit {
class DVUrlHelper;
}

namespace velmo {

class VLAttribute;
class VLAttributeEntry;
class VLNumericRange;

// Attribute id -> selected entry ids, both lists in insertion order. A list that becomes empty stays.
using VLAttributeIdLists = std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>;

// One text filter, keyed by the attribute's default select item id.
struct VLAttributeTextFilter {
  std::int32_t id = 0;
  std::string text;
  friend bool operator==(const VLAttributeTextFilter&, const VLAttributeTextFilter&) = default;
};
// The text filters in insertion order; an element whose text was removed stays as an empty slot.
using VLAttributeTexts = std::vector<std::optional<VLAttributeTextFilter>>;

// One from-to filter, keyed by the numeric range id. A bound of 0 is open.
struct VLAttributeRangeFilter {
  std::int32_t id = 0;
  double from = 0;
  double to = 0;
  friend bool operator==(const VLAttributeRangeFilter&, const VLAttributeRangeFilter&) = default;
};
using VLAttributeRanges = std::vector<VLAttributeRangeFilter>;

// The attribute filter of a search: AND selections, OR selections (type-11 attributes), text filters
// and from-to ranges. A null collection (nullopt) and an empty one differ: the JSON form tells them apart.
// The fields are guarded by the record's mutex; getters return copies.
class VLAttributeSearchParameters : public VLBaseUserDataEntity<VLAttributeSearchParameters> {
 public:
  using Ptr = std::shared_ptr<VLAttributeSearchParameters>;

  VLAttributeSearchParameters() = default;
  static Ptr create() { return std::make_shared<VLAttributeSearchParameters>(); }

  // Collections.
  std::optional<VLAttributeIdLists> attributeIds() const;
  void setAttributeIds(std::optional<VLAttributeIdLists> value);
  std::optional<VLAttributeIdLists> attributeOrIds() const;
  void setAttributeOrIds(std::optional<VLAttributeIdLists> value);
  std::optional<VLAttributeTexts> attributeTexts() const;
  void setAttributeTexts(std::optional<VLAttributeTexts> value);
  std::optional<VLAttributeRanges> attributeRanges() const;
  void setAttributeRanges(std::optional<VLAttributeRanges> value);

  // Selections. Only select attributes take part; type 11 goes to the OR lists, every other type to the
  // AND lists. Deselecting an AND entry also drops the selections that depend on that entry.
  void setAttributeEntry(const std::shared_ptr<VLAttributeEntry>& entry, bool selected);
  void setAndAttributeEntry(const std::shared_ptr<VLAttributeEntry>& entry, bool selected);
  void setOrAttributeEntry(const std::shared_ptr<VLAttributeEntry>& entry, bool selected);
  // The OR list for type 11, the AND list otherwise; null for an input attribute.
  std::optional<std::vector<std::shared_ptr<VLAttributeEntry>>> selectedAttributeEntriesForAttribute(
      const std::shared_ptr<VLAttribute>& attribute) const;
  std::vector<std::shared_ptr<VLAttributeEntry>> selectedAndAttributeEntriesForAttribute(
      const std::shared_ptr<VLAttribute>& attribute) const;
  std::vector<std::shared_ptr<VLAttributeEntry>> selectedOrAttributeEntriesForAttribute(
      const std::shared_ptr<VLAttribute>& attribute) const;
  // Compared by entry id, in the list that the entry's attribute type uses.
  bool isAttributeEntrySelected(const std::shared_ptr<VLAttributeEntry>& entry) const;

  // Text filters, keyed by the attribute's defaultSelectItemId. A null text removes the filter's text.
  void attribute(const std::shared_ptr<VLAttribute>& attribute, const std::optional<std::string>& text);
  std::optional<std::string> selectedTextForAttribute(const std::shared_ptr<VLAttribute>& attribute) const;

  // Ranges, keyed by the numeric range id. Both bounds 0 removes the range.
  void numericRange(const std::shared_ptr<VLNumericRange>& range, const VLRange& value);
  VLRange selectedRangeForAttribute(const std::shared_ptr<VLAttribute>& attribute) const;

  // All four collections to null, then the row is saved (the save's result).
  bool clearAll();
  // True when any collection holds at least one key or element.
  bool hasAttributeFilters() const;

  // Query-string share: "aidl", "amid", "aral", "atxl". Values are percent-encoded down to the unreserved
  // characters before the "_" and "," separators are put in.
  void addToSearchParameters(kit::DVUrlHelper& helper) const;
  // Reads one key back; `value` is the raw (still encoded) value, items separated by ",". Items with the
  // wrong number of pieces, non-numeric parts or ids that the master data does not know are skipped.
  void fromString(const std::string& key, const std::string& value);

  // JSON form: "AttributeIds", "AttributeOrIds", "AttributeTexts", "AttributeRanges".
  nlohmann::json toDictionary() const;
  std::string description() const;

  // Entity protocol.
  static std::string tableName();
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;

  // Blob coding of the four collections (UTF-8 JSON; integer-keyed maps as [key, value] pairs;
  // JSON null for a null collection). Readers accept only the shapes they write; anything else reads as null.
  static kit::DVBlob encodeIdLists(const std::optional<VLAttributeIdLists>& lists);
  static std::optional<VLAttributeIdLists> decodeIdLists(const std::optional<kit::DVBlob>& blob);
  static kit::DVBlob encodeTexts(const std::optional<VLAttributeTexts>& texts);
  static std::optional<VLAttributeTexts> decodeTexts(const std::optional<kit::DVBlob>& blob);
  static kit::DVBlob encodeRanges(const std::optional<VLAttributeRanges>& ranges);
  static std::optional<VLAttributeRanges> decodeRanges(const std::optional<kit::DVBlob>& blob);

 private:
  void setRangeById(std::int32_t rangeId, const VLRange& value);
  void setTextById(std::int32_t key, const std::optional<std::string>& text);
  // Removes the entry ids from the AND lists together with the selections that depend on them.
  void removeAndEntryIds(const std::vector<std::int32_t>& entryIds);

  std::optional<VLAttributeIdLists> attributeIds_;
  std::optional<VLAttributeIdLists> attributeOrIds_;
  std::optional<VLAttributeTexts> attributeTexts_;
  std::optional<VLAttributeRanges> attributeRanges_;
};

}  // namespace velmo
