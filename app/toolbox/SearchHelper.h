#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/formatters/DVFormatters.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"

namespace velmo {
class AttributeOption;
class VLAdvertDetail;
class VLAdvertDetailAttribute;
class VLAttributeEntry;
class VLCategory;
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// One attribute value of an advert in neutral form: what the insertion form turns into the advert's
// attribute list and reads back from it.
struct AdvertAttributeValue {
  std::int32_t attributeId = 0;
  std::int32_t attributeEntryId = 0;
  std::optional<double> inputNumber = std::nullopt;
  std::optional<std::string> inputText = std::nullopt;
  std::optional<kit::DVDate> inputDate = std::nullopt;
  friend bool operator==(const AdvertAttributeValue&, const AdvertAttributeValue&) = default;
};

// Reads and changes a search without knowing how it stores each criterion: the whole search, one row
// of the search form (a category attribute or a general row named by its identifier), the conversion
// between an advert's values and a search, and the fixed option lists. Operations that take the search
// last use the search being edited (the "default" list's) when given none. Main thread.
class SearchHelper {
 public:
  using SearchPtr = std::shared_ptr<velmo::VLSearchParameters>;
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;
  using EntryPtr = std::shared_ptr<velmo::VLAttributeEntry>;
  using OptionPtr = std::shared_ptr<velmo::AttributeOption>;
  using Options = std::vector<OptionPtr>;

  static constexpr std::int32_t kPriceRangeId = 834;
  static constexpr std::int32_t kRoomsAttributeId = 28;
  static constexpr std::int32_t kInsertionTypeCategoryAttributeId = 3012;

  // The search the search screens edit: the search parameters of the API client's "default" list. Without
  // a client, the stored row of that list, made in memory (and kept in the identity cache) when none is
  // stored yet.
  static SearchPtr currentSearch();

  // Whole search.
  static bool isSearchCriteriaAvailable(const SearchPtr& search);
  static bool isGeneralAttributesAvailable(const SearchPtr& search);
  static void setDefautSortOptionForSearchParameters(const SearchPtr& search);
  // The query text of the search, with empty filter lists dropped first. Nothing is saved.
  static std::string backupSearchParameters(const SearchPtr& search);
  // Every criterion cleared, then the backup's applied; the search and its filter are saved.
  static void revertSearchParameters(const SearchPtr& search, const std::string& queryString);
  // Clears the selections and texts; of the ranges only the price range stays. Not saved.
  static void resetCategoryAttributes(const SearchPtr& search);
  // Clears the general criteria and the price range; images-only, text, category and sort stay. Not saved.
  static void resetGeneralAttributes(const SearchPtr& search);
  static void removePriceAttributeFromAttributeFilter(const std::shared_ptr<velmo::VLAttributeSearchParameters>& filter);
  // Drops the filter's values of every attribute that the category offers no search row for (all of them
  // without a category), so that no filter the form cannot show narrows the search. The price range stays
  // where the form has its price row: without a category, or when the category's price is searchable.
  // Not saved.
  static void removeAttributesNotSearchableIn(const SearchPtr& search,
                                              const std::shared_ptr<velmo::VLCategory>& category);
  static std::optional<velmo::VLAttributeRangeFilter> priceDictionaryFromAttributeRanges(
      const std::optional<velmo::VLAttributeRanges>& ranges);

  // One row of the search form.
  static std::optional<std::string> selectionIdForCategoryAttribute(const RowPtr& row, SearchPtr search = nullptr);
  // Never null: the empty text when nothing is chosen.
  static std::string selectionTextForCategoryAttribute(const RowPtr& row, const SearchPtr& search);
  static EntryPtr selectedAttributeEntryOfCategoryAttribute(const RowPtr& row, const SearchPtr& search);
  // reset: the row's first selected entry is deselected. Otherwise the entry's selection is toggled, for
  // single-selection attributes and for multi-selection ones (type 11 in the OR list, type 2 in the AND list).
  static void categoryAttribute(const RowPtr& row, const EntryPtr& entry, const SearchPtr& search, bool reset);
  // A general choice row ("searchDistance", "stateCode") takes the value, or is cleared on reset.
  static void categoryAttribute(const RowPtr& row, const std::string& selectedValue, const SearchPtr& search,
                                bool reset);
  static std::optional<std::string> inputtedTextForCategoryAttribute(const RowPtr& row, SearchPtr search = nullptr);
  // setText: general text rows take the text as it is; a category attribute stores null as "".
  static void categoryAttribute(const RowPtr& row, const std::optional<std::string>& text, SearchPtr search = nullptr);
  static bool isSelectedCategoryAttribute(const RowPtr& row, SearchPtr search = nullptr);
  static void setCategoryAttribute(const RowPtr& row, bool selected, SearchPtr search = nullptr);

  // Advert and search (insertion form). A new search in memory, never stored: the category, the values
  // (selections, number ranges from the value, texts, dates as "yyyy-MM-dd" texts) and the entry of the
  // advert type in the insertion type's attribute. Every chosen entry of an advert is in the AND list,
  // where publishing reads it: the several entries of a multiple choice, the one of type 11 (a multiple
  // choice only in a search) and the one of type 5 (given by its entry, or by a text naming the entry's
  // id). A type 5 text naming no entry, and a date of an attribute without a default entry, have no place.
  static SearchPtr searchParameterFromAdvertValues(velmo::CategoryId categoryId, std::int32_t advertType,
                                                   const std::vector<AdvertAttributeValue>& values);
  // The advert values a search stands for: selected entries, then ranges (resolved to the attribute
  // whose numeric range it is, the from value as number), then texts (resolved to the attribute whose
  // default entry keys them; a date attribute's text read as its day, left out when it names none). Ids
  // that resolve to nothing are left out.
  static std::vector<AdvertAttributeValue> advertAttributeValuesFromSearch(const SearchPtr& search);
  // The value of an entry id: its attribute and the entry (both 0 when there is no such entry); a type 5
  // value also carries the entry's id as its text, the form in which it is sent.
  static AdvertAttributeValue advertAttributeValueFromEntryId(velmo::EntryId entryId);

  // The same over advert records: the insertion form edits the advert through a search in memory, and
  // publishing replaces the advert's attribute values by the search's.
  static SearchPtr searchParameterFromAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  static void setAdvertDetailAttributesFrom(const SearchPtr& search, const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  // A new advert attribute value for an entry id (without attribute and entry when no entry has that id).
  static std::shared_ptr<velmo::VLAdvertDetailAttribute> advertDetailAttributeFromAttributeId(velmo::EntryId entryId);

  // Options.
  static Options buildRadiusOptions();
  static Options buildRoomOptions();
  static Options buildCantonOptions();
  static std::string displayableRoom(float value);
  static OptionPtr findAttributeOptionById(const std::optional<std::string>& optionId, const std::optional<Options>& options);
  // Index look-ups answer ArrayExtended::kNotFound / kNoList when nothing matches.
  static std::size_t indexOfAttributeOptionWithValue(const std::string& value, std::int32_t attributeType,
                                                     const std::optional<Options>& options);
  static std::size_t indexOfDictionaryWithKey(const std::string& key, const std::optional<velmo::VLAttributeRanges>& ranges);
  static std::size_t indexOfDictionaryWithKey(const std::string& key, const nlohmann::json& dictionaries);
};

}  // namespace app
