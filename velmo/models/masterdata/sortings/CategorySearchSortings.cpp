/*
 * Builds per-category sort option lists from a JSON master setting and gives each search its own
 * list with one default marked. The constructor parses the setting once into two maps: one from
 * category id to entries, one from sort field and direction to an entry. sharedInstance keeps one
 * such object per model context. sortOptionsForSearchParameters copies the category's list, or
 * category 0's, drops price sorting where the category has no price attribute, and marks a
 * default. selectedEntryFor matches the search's current field and order against that list.
 */
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLSettings.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

namespace {

constexpr const char* kPriceSortField = "pri";

// Category ids of zero or below always show prices. Any other category shows them only when it has
// the attribute named by setting "PriceGroupId" of module "attributes".
bool categoryShowsPrices(std::int32_t categoryId) {
  if (categoryId <= 0) return true;
  const std::int32_t priceAttributeId =
      VLSettings::integerValue(VLSettings::settingForKey("PriceGroupId", "attributes"));
  return VLCategoryAttribute::getByCategoryId(CategoryId(categoryId), AttributeId(priceAttributeId)) != nullptr;
}

}  // namespace

std::string SearchSortEntry::description() const {
  return fmt::format("{}textKey: {}, sortField: {}, isAscending: {}", isDefault() ? "* " : "",
                     textKey_.value_or("(null)"), sortField_.value_or("(null)"), isAscending_ ? "true" : "false");
}

namespace {
// What the running context's master database holds, read once per context.
struct SharedSortings {
  std::once_flag read;
  std::unique_ptr<CategorySearchSortings> sortings;
};
}  // namespace

CategorySearchSortings& CategorySearchSortings::sharedInstance() {
  const auto shared = modelContext()->modelState<SharedSortings>();
  // call_once lets concurrent first calls read the setting only once per context. A missing
  // setting gives an object whose dictionaries stay null.
  std::call_once(shared->read, [&] {
    auto setting = VLSettings::settingForKey("jsonCategorySearchSortings", "clientMetadata");
    shared->sortings = std::make_unique<CategorySearchSortings>(setting ? setting->value() : std::optional<std::string>());
  });
  // The context holds its state as long as it is installed.
  return *shared->sortings;
}

CategorySearchSortings::CategorySearchSortings(const std::optional<std::string>& settingValue) {
  if (!settingValue || settingValue->empty()) return;
  categoriesDictionary_.emplace();
  sortFieldDictionary_.emplace();
  // Parsing without exceptions yields a discarded value for invalid text, which then fails the
  // object check below.
  const auto json = nlohmann::json::parse(*settingValue, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return;
  auto lists = json.find("CategorySearchSortings");
  if (lists == json.end() || !lists->is_array()) return;
  // Each element is one category's list; a repeated CategoryId replaces the earlier list.
  for (const auto& list : *lists) {
    JsonReader listReader(list);
    const std::int32_t categoryId = listReader.int32("CategoryId");
    // A list without a readable CategoryId is skipped whole.
    if (!listReader.ok()) continue;
    Entries entries;
    auto items = list.find("SearchSortEntries");
    if (items != list.end() && items->is_array()) {
      for (const auto& item : *items) {
        JsonReader reader(item);
        const auto textKey = reader.text("TextKey");
        const auto sortField = reader.text("SortField");
        const bool ascending = reader.boolean("IsAscending");
        if (!reader.ok()) continue;  // a malformed option is left out rather than shown half-filled
        auto entry = std::make_shared<SearchSortEntry>(textKey, sortField, ascending);
        // The entry is also filed under its field and direction. A later entry with the same pair,
        // from any category, replaces it there, and a missing field is filed under the empty text.
        entries.push_back(entry);
        (*sortFieldDictionary_)[sortField.value_or("")][ascending] = entry;
      }
    }
    (*categoriesDictionary_)[categoryId] = std::move(entries);
  }
}

CategorySearchSortings::Entries CategorySearchSortings::sortOptionsForSearchParameters(
    const VLSearchParameters& search) const {
  const std::int32_t categoryId = search.categoryId();
  Entries options;
  if (categoriesDictionary_) {
    auto list = categoriesDictionary_->find(categoryId);
    // A category without its own list falls back to category 0; with neither, the result is empty.
    if (list == categoriesDictionary_->end()) list = categoriesDictionary_->find(0);
    if (list != categoriesDictionary_->end()) options = list->second;
  }
  if (options.empty()) return options;

  // Each list gets copies of the shared options: the default mark is the list's own, so two callers
  // never see each other's default.
  for (auto& option : options)
    option = std::make_shared<SearchSortEntry>(option->textKey(), option->sortField(), option->isAscending());
  // The price option is dropped from the copies only, so the stored lists keep it.
  if (!categoryShowsPrices(categoryId)) {
    std::erase_if(options, [](const EntryPtr& option) { return option->sortField() == kPriceSortField; });
  }
  const auto text = search.searchText();
  // Without search text, the first option is dropped and the last one becomes the default: options
  // A, B, C give B, C with C marked. With search text, all options stay and the first is the
  // default.
  if (!text || text->empty()) {
    if (!options.empty()) options.erase(options.begin());
    if (!options.empty()) options.back()->setIsDefault(true);
  } else if (!options.empty()) {  // the price filter may have emptied the list
    options.front()->setIsDefault(true);
  }
  return options;
}

CategorySearchSortings::EntryPtr CategorySearchSortings::selectedEntryFor(const VLSearchParameters& search) const {
  const Entries options = sortOptionsForSearchParameters(search);
  const auto field = search.sortField();
  const bool ascending = search.sortOrder();
  EntryPtr fallback;
  for (const auto& option : options) {
    // A matching option returns at once. Otherwise the list's single marked default is returned,
    // or null for an empty list; a search with no sort field always gets that default.
    if (option->isDefault()) fallback = option;
    if (field && option->sortField() == field && option->isAscending() == ascending) return option;
  }
  return fallback;
}

}  // namespace velmo
