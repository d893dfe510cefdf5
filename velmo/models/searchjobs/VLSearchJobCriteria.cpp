// The criteria summary of a search job: the localized rows the job's detail screen shows.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "kit/localization/DVLocalization.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJob.h"

namespace velmo {

namespace {

std::string text(std::string_view key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

// Null, empty or only white space (any Unicode white space); a malformed byte counts as content.
bool isBlank(const std::optional<std::string>& value) {
  if (!value) return true;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value->data());
  const auto length = static_cast<std::int32_t>(value->size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

// The shortest decimal text of a bound, up to 16 significant digits: 1000 for 1000.0, 2.5 for 2.5.
std::string numberText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.16g", value);
  return buffer;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// The category's names from the top category down, joined by " > "; null when the category cannot be
// loaded. The walk stops at a parent met before, so a cycle in the data cannot loop.
std::optional<std::string> categoryPath(std::int32_t categoryId) {
  auto category = VLCategory::getById(categoryId);
  if (!category) return std::nullopt;
  std::vector<VLCategory::Ptr> chain{category};
  std::set<std::int32_t> seen{category->id()};
  for (auto parent = category->parent(); parent && seen.insert(parent->id()).second; parent = parent->parent()) {
    chain.push_back(parent);
  }
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += " > ";
    path += (*it)->name().value_or("");
  }
  return path;
}

// The attribute whose numeric range has this id. When several share the range, the one holding the
// range's default select item (the entry with the range's id) names it, else the lowest id.
VLAttribute::Ptr attributeOfNumericRange(std::int32_t rangeId) {
  auto queue = VLAttribute::dbQueue();
  if (!queue || rangeId <= 0) return nullptr;
  const auto attributes = queue->withDatabase([rangeId](kit::DVDatabase& db) {
    return detail::recordsForQuery<VLAttribute>(
        db, "SELECT * FROM VLAttributes WHERE numericRangeId = ? ORDER BY id", kit::DVSqlArguments{kit::DVSqlValue(rangeId)},
        /*cacheNew=*/false);
  });
  if (attributes.empty()) return nullptr;
  if (attributes.size() > 1) {
    if (auto item = VLAttributeEntry::getById(rangeId)) {
      for (const auto& attribute : attributes) {
        if (attribute && attribute->id() == item->attributeId()) return attribute;
      }
    }
  }
  return attributes.front();
}

// One row per attribute of the lists: the names of its entries found, in list order, joined by ", ",
// under the name of their attribute. An attribute of which nothing is found adds no row.
void putEntryRows(const std::optional<VLAttributeIdLists>& lists, std::map<std::string, std::string>& rows) {
  if (!lists) return;
  for (const auto& [attributeId, entryIds] : *lists) {
    std::optional<std::string> label;
    std::vector<std::string> names;
    for (std::int32_t entryId : entryIds) {
      auto entry = VLAttributeEntry::getById(entryId);
      if (!entry) continue;
      auto attribute = entry->attribute();
      auto name = entry->name();
      if (!attribute || !name) continue;
      if (!label) label = attribute->name();
      names.push_back(*name);
    }
    if (label && !names.empty()) rows[*label] = joined(names);
  }
}

std::string rangeText(const VLAttributeRangeFilter& range) {
  if (range.from > 0 && range.to > 0) return numberText(range.from) + " " + text("apps.to") + " " + numberText(range.to);
  if (range.from > 0) return text("apps.from") + " " + numberText(range.from);
  return text("apps.to") + " " + numberText(range.to);
}

}  // namespace

std::map<std::string, std::string> VLSearchJob::createSearchCriteriaDictionary() const {
  std::map<std::string, std::string> rows;

  // A search without an id is never saved and owns a filter that is not stored, so reading the job's
  // text into it cannot touch the user's searches or their filter rows. It starts where a reset leaves
  // a search; reset itself is not called because it saves.
  auto search = VLSearchParameters::create();
  search->set__resultStart(0);
  search->set__totalCount(-1);
  search->set__resultRows(VLSearchParameters::advertDetailIdsToPrefetch());
  search->setResultAdvertIds(std::nullopt);
  search->setSortField(std::nullopt);
  search->setSortOrder(true);
  search->setCategoryId(0);
  search->setWithImagesOnly(false);
  search->fromString(searchParameters().value_or(""));

  const std::int32_t categoryId = search->categoryId();
  if (categoryId > 0) {
    if (auto path = categoryPath(categoryId)) rows[text("apps.category")] = *path;
  } else {
    rows[text("apps.category")] = text("apps.inallcategories");
  }

  const auto searchText = search->searchText();
  if (!isBlank(searchText)) rows[text("apps.search.term")] = *searchText;

  const auto place = search->searchLocation();
  if (!isBlank(place)) rows[text("apps.location")] = *place + " (" + std::to_string(search->searchDistance()) + " km)";

  if (!search->hasAttributeFilters()) return rows;
  const auto filter = search->attributeFilter();
  putEntryRows(filter->attributeIds(), rows);
  putEntryRows(filter->attributeOrIds(), rows);
  if (const auto ranges = filter->attributeRanges()) {
    for (const auto& range : *ranges) {
      auto attribute = attributeOfNumericRange(range.id);
      auto label = attribute ? attribute->name() : std::nullopt;
      if (!label) continue;
      rows[*label] = rangeText(range);
    }
  }
  return rows;
}

}  // namespace velmo
