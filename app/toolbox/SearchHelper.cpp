/*
 * Translates between the search form's rows and the search parameters. Whole-search helpers test,
 * reset, back up and restore criteria. Row helpers read and write one row's value: "general" rows
 * map by identifier onto the search's own fields, and the other rows map onto the attribute
 * filter's entries, texts and ranges. The advert helpers convert between an advert's attribute
 * values and an in-memory search so that one form edits both, and the option builders and index
 * lookups serve the pickers. Several row helpers read a null search as currentSearch(). The price
 * range, keyed by kPriceRangeId, counts as a general criterion rather than a category one.
 */
#include "app/toolbox/SearchHelper.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "app/toolbox/ArrayExtended.h"
#include "app/toolbox/CalendarDate.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

using velmo::VLAttribute;
using velmo::VLAttributeSearchParameters;
using velmo::VLSearchParameters;

namespace {

// Each code is both an option id and the tail of its localization key "apps.canton.<code>"; the
// options keep this order.
constexpr const char* kCantonCodes[] = {"ag", "ar", "ai", "bl", "bs", "be", "fr", "ge", "gl", "gr", "ju", "lu", "ne",
                                        "nw", "ow", "sh", "sz", "so", "sg", "ti", "tg", "ur", "vd", "vs", "zg", "zh"};

// An unset row or identifier gives "", which matches none of the identifiers compared below.
std::string identifierOf(const SearchHelper::RowPtr& row) { return row ? row->identifier().value_or("") : ""; }
bool isGeneral(const SearchHelper::RowPtr& row) { return row && row->isGeneralAttribute(); }

SearchHelper::SearchPtr orCurrent(SearchHelper::SearchPtr search) {
  return search ? std::move(search) : SearchHelper::currentSearch();
}

// "%g" keeps at most six significant digits and drops trailing zeros. 2.5 gives "2.5", 3.0 gives
// "3" and 1234567 gives "1.23457e+06".
std::string printfG(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::optional<std::vector<SearchHelper::EntryPtr>> selectedEntries(const SearchHelper::RowPtr& row,
                                                                   const SearchHelper::SearchPtr& search) {
  // Null when the row, its attribute or the search is missing, as distinct from an empty
  // selection.
  if (!row || !search) return std::nullopt;
  auto attribute = row->attribute();
  if (!attribute) return std::nullopt;
  return search->attributeFilter()->selectedAttributeEntriesForAttribute(attribute);
}

// The master-data attribute whose column holds the id; null when none does.
std::shared_ptr<VLAttribute> attributeWhere(const char* column, std::int32_t id) {
  // Id 0 stands for no reference and never reaches the database.
  if (id == 0) return nullptr;
  auto queue = VLAttribute::dbQueue();
  if (!queue) return nullptr;
  // The column is one of two constants of this file, never data.
  const std::string sql = std::string("SELECT * FROM VLAttributes WHERE ") + column + " = ? ORDER BY id LIMIT 1";
  // When several attributes share the value, the lowest id wins.
  auto found = queue->withDatabase([&](kit::DVDatabase& db) {
    return velmo::detail::recordsForQuery<VLAttribute>(db, sql, {kit::DVSqlValue(id)}, true);
  });
  return found.empty() ? nullptr : found.front();
}

// Tells a list that is present but empty from one that is unset.
template <class List>
bool isPresentButEmpty(const std::optional<List>& list) {
  return list && list->empty();
}

}  // namespace

SearchHelper::SearchPtr SearchHelper::currentSearch() {
  // The search bound to the client's "default" list: an opener may have put another search object there.
  if (auto client = velmo::VLApiClient::apiClient()) {
    if (auto list = client->advertDetailList()) {
      if (auto search = list->searchParameters()) return search;
    }
  }
  // Without a client (tools and tests of the helper alone): the stored row of that list, or one in memory.
  const std::int32_t id = VLSearchParameters::kDefaultListSearchId;
  if (auto stored = VLSearchParameters::getById(id)) return stored;
  // An in-memory search with the default id and ascending order, put into the shared cache and
  // returned as the cache hands it back.
  auto made = VLSearchParameters::create();
  made->setId(id);
  made->set__totalCount(-1);
  made->setSortOrder(true);
  return VLSearchParameters::sharedCache().addIfAbsent(id, std::move(made));
}

// ---- whole search ----

bool SearchHelper::isSearchCriteriaAvailable(const SearchPtr& search) {
  // The criteria are tested in order: non-empty search text, a category, then the general
  // criteria.
  if (!search) return false;
  const auto text = search->searchText();
  if (text && !text->empty()) return true;
  if (search->categoryId() != 0) return true;
  return isGeneralAttributesAvailable(search);
}

bool SearchHelper::isGeneralAttributesAvailable(const SearchPtr& search) {
  if (!search) return false;
  // 3 is the value the "advertType" row sets when selected; the language filter counts when it is
  // on.
  if (search->advertType() == 3 || search->useLanguageFilter()) return true;
  if (!Helper::isEmptyText(search->searchLocation()) || !Helper::isEmptyText(search->stateCode()) ||
      !Helper::isEmptyText(search->username())) {
    return true;
  }
  // A price range also counts as a general criterion.
  return priceDictionaryFromAttributeRanges(search->attributeFilter()->attributeRanges()).has_value();
}

void SearchHelper::setDefautSortOptionForSearchParameters(const SearchPtr& search) {
  if (!search) return;
  // Cleared first, so a search with text keeps no sort field and ascending order; only a search
  // without text takes its category's selected sorting.
  search->setSortField(std::nullopt);
  search->setSortOrder(true);
  if (!Helper::isEmptyText(search->searchText())) return;
  if (auto entry = velmo::CategorySearchSortings::sharedInstance().selectedEntryFor(*search)) {
    search->setSortField(entry->sortField());
    search->setSortOrder(entry->isAscending());
  }
}

std::string SearchHelper::backupSearchParameters(const SearchPtr& search) {
  if (!search) return "";
  // Present-but-empty lists are unset on the search itself, not on a copy, so the backup string
  // does not carry them.
  if (search->hasAttributeFilters()) {
    auto filter = search->attributeFilter();
    if (isPresentButEmpty(filter->attributeIds())) filter->setAttributeIds(std::nullopt);
    if (isPresentButEmpty(filter->attributeOrIds())) filter->setAttributeOrIds(std::nullopt);
    if (isPresentButEmpty(filter->attributeRanges())) filter->setAttributeRanges(std::nullopt);
    if (isPresentButEmpty(filter->attributeTexts())) filter->setAttributeTexts(std::nullopt);
  }
  return search->toString();
}

void SearchHelper::revertSearchParameters(const SearchPtr& search, const std::string& queryString) {
  if (!search) return;
  // Every criterion is cleared first because the backup string sets only the keys it holds;
  // without this, a value added after the backup would survive the revert.
  resetCategoryAttributes(search);
  resetGeneralAttributes(search);
  search->setCategoryId(0);
  search->setSearchText(std::nullopt);
  // The backup carries these too; a key it lacks means the value was off.
  search->setWithImagesOnly(false);
  search->setSortField(std::nullopt);
  search->setSortOrder(true);
  search->fromString(queryString);
  // The filter is stored with the search, so the reverted criteria survive even when no list save follows.
  search->attributeFilter()->save();
  search->save();
}

void SearchHelper::resetCategoryAttributes(const SearchPtr& search) {
  if (!search || !search->hasAttributeFilters()) return;
  auto filter = search->attributeFilter();
  // The price range is the only range kept: ranges [price, rooms] become [price], and ranges with
  // no price range become unset.
  const auto price = priceDictionaryFromAttributeRanges(filter->attributeRanges());
  filter->setAttributeIds(std::nullopt);
  filter->setAttributeOrIds(std::nullopt);
  filter->setAttributeTexts(std::nullopt);
  filter->setAttributeRanges(price ? std::optional<velmo::VLAttributeRanges>(velmo::VLAttributeRanges{*price})
                                   : std::nullopt);
}

void SearchHelper::resetGeneralAttributes(const SearchPtr& search) {
  if (!search) return;
  search->setAdvertType(0);
  search->setUseLanguageFilter(false);
  search->setSearchLocation(std::nullopt);
  search->setSearchDistance(0);
  search->setStateCode(std::nullopt);
  search->setUsername(std::nullopt);
  // Called after resetCategoryAttributes, as revertSearchParameters does, this leaves no filter
  // criterion at all.
  removePriceAttributeFromAttributeFilter(search->attributeFilter());
}

void SearchHelper::removePriceAttributeFromAttributeFilter(const std::shared_ptr<VLAttributeSearchParameters>& filter) {
  if (!filter) return;
  auto ranges = filter->attributeRanges();
  // Without a price range the list is left as it is, so an unset list stays unset; otherwise the
  // price range is erased even if that leaves the list empty.
  if (!priceDictionaryFromAttributeRanges(ranges)) return;
  std::erase_if(*ranges, [](const auto& range) { return range.id == kPriceRangeId; });
  filter->setAttributeRanges(std::move(ranges));
}

void SearchHelper::removeAttributesNotSearchableIn(const SearchPtr& search,
                                                   const std::shared_ptr<velmo::VLCategory>& category) {
  if (!search || !search->hasAttributeFilters()) return;
  std::set<std::int32_t> attributeIds, textKeys, rangeIds;
  if (category) {
    // Each searchable link adds its attribute id for the entry lists, its defaultSelectItemId for
    // the texts and, if it has one, its numeric range id for the ranges.
    for (const auto& link : category->categoryAttributes()) {
      auto attribute = link && link->isSearchable() ? link->attribute() : nullptr;
      if (!attribute) continue;
      attributeIds.insert(attribute->id());
      textKeys.insert(attribute->defaultSelectItemId());
      if (attribute->numericRangeId() != 0) rangeIds.insert(attribute->numericRangeId());
    }
  } else {
    // Without a category only the price range survives; every entry list and non-null text is
    // removed because those sets stay empty.
    rangeIds.insert(kPriceRangeId);
  }
  auto filter = search->attributeFilter();
  // A list left empty goes as a cleared one does.
  auto keepListed = [&attributeIds](std::optional<velmo::VLAttributeIdLists> lists) {
    if (!lists || lists->empty()) return lists;
    std::erase_if(*lists, [&](const auto& list) { return !attributeIds.contains(list.first); });
    return lists->empty() ? std::nullopt : lists;
  };
  filter->setAttributeIds(keepListed(filter->attributeIds()));
  filter->setAttributeOrIds(keepListed(filter->attributeOrIds()));
  if (auto texts = filter->attributeTexts(); texts && !texts->empty()) {
    std::erase_if(*texts, [&](const auto& text) { return text && !textKeys.contains(text->id); });
    filter->setAttributeTexts(texts->empty() ? std::nullopt : std::move(texts));
  }
  if (auto ranges = filter->attributeRanges(); ranges && !ranges->empty()) {
    // With a category, the price range stays only when one of its searchable attributes uses
    // kPriceRangeId.
    std::erase_if(*ranges, [&](const auto& range) { return !rangeIds.contains(range.id); });
    filter->setAttributeRanges(ranges->empty() ? std::nullopt : std::move(ranges));
  }
}

std::optional<velmo::VLAttributeRangeFilter> SearchHelper::priceDictionaryFromAttributeRanges(
    const std::optional<velmo::VLAttributeRanges>& ranges) {
  if (!ranges) return std::nullopt;
  for (const auto& range : *ranges) {
    // The first price range in the list wins.
    if (range.id == kPriceRangeId) return range;
  }
  return std::nullopt;
}

// ---- one row ----

std::optional<std::string> SearchHelper::selectionIdForCategoryAttribute(const RowPtr& row, SearchPtr search) {
  if (!row) return std::nullopt;
  search = orCurrent(std::move(search));
  if (isGeneral(row)) {
    const auto identifier = identifierOf(row);
    // As the row shows it: a distance of 0 is no radius, so no option is chosen.
    if (identifier == "searchDistance")
      return search->searchDistance() > 0 ? std::optional<std::string>(std::to_string(search->searchDistance()))
                                          : std::nullopt;
    if (identifier == "stateCode") return search->stateCode();
    return std::nullopt;
  }
  // Other rows give the id of their first selected entry as decimal text.
  auto entry = selectedAttributeEntryOfCategoryAttribute(row, search);
  if (!entry) return std::nullopt;
  return std::to_string(entry->id());
}

std::string SearchHelper::selectionTextForCategoryAttribute(const RowPtr& row, const SearchPtr& search) {
  if (!row || !search) return "";
  std::optional<std::string> text;
  auto attribute = row->attribute();
  // General rows that are not input fields show the name of the option whose id is the stored
  // value, found among the row's options.
  if (isGeneral(row) && !(attribute && attribute->isInputType())) {
    const auto identifier = identifierOf(row);
    std::optional<std::string> optionId;
    // A distance of 0 is no radius at all: the row shows nothing chosen until one is.
    if (identifier == "searchDistance" && search->searchDistance() > 0)
      optionId = std::to_string(search->searchDistance());
    if (identifier == "stateCode") optionId = search->stateCode();
    if (optionId) {
      if (auto option = findAttributeOptionById(optionId, row->options())) text = option->name();
    }
  } else if (attribute && attribute->isInputType()) {
    auto filter = search->attributeFilter();
    if (attribute->type() == velmo::VLAttributeTypeText) {
      text = filter->selectedTextForAttribute(attribute);
    } else {
      const auto range = filter->selectedRangeForAttribute(attribute);
      // Only a lower bound above 0 is shown: from 1500.7 on an integer attribute shows "1500", 3.5
      // rooms shows "3 ½", and 2.25 elsewhere shows "2.25".
      if (!range.notFound && range.from > 0) {
        if (attribute->type() == velmo::VLAttributeTypeInteger) {
          text = std::to_string(static_cast<long long>(std::trunc(range.from)));
        } else if (attribute->id() == kRoomsAttributeId) {
          text = displayableRoom(static_cast<float>(range.from));
        } else {
          text = printfG(range.from);
        }
      }
    }
  } else if (auto entry = selectedAttributeEntryOfCategoryAttribute(row, search)) {
    text = entry->name();
  }
  // Empty text from any branch becomes "".
  return Helper::isEmptyText(text) ? "" : *text;
}

SearchHelper::EntryPtr SearchHelper::selectedAttributeEntryOfCategoryAttribute(const RowPtr& row,
                                                                               const SearchPtr& search) {
  auto entries = selectedEntries(row, search);
  if (!entries || entries->empty()) return nullptr;
  return entries->front();
}

void SearchHelper::categoryAttribute(const RowPtr& row, const EntryPtr& entry, const SearchPtr& search, bool reset) {
  if (!row || !search) return;
  auto attribute = row->attribute();
  if (!attribute) return;
  auto filter = search->attributeFilter();
  if (reset) {
    // A reset deselects only the first selected entry of the row's attribute.
    if (auto selected = selectedAttributeEntryOfCategoryAttribute(row, search)) {
      if (filter->isAttributeEntrySelected(selected)) filter->setAttributeEntry(selected, false);
    }
    return;
  }
  if (!entry) return;
  if (attribute->isSingleSelectionForSearch() || attribute->isMultiSelectionForSearch()) {
    // Choosing an entry toggles it, so choosing one that is already selected deselects it.
    // Attributes that are neither single nor multi selection for search ignore the call.
    filter->setAttributeEntry(entry, !filter->isAttributeEntrySelected(entry));
  }
}

void SearchHelper::categoryAttribute(const RowPtr& row, const std::string& selectedValue, const SearchPtr& search,
                                     bool reset) {
  if (!row || !search) return;
  const auto identifier = identifierOf(row);
  if (identifier == "searchDistance") {
    // strtol reads the leading digits: "20" gives 20, and text without digits gives 0, which is no
    // radius.
    search->setSearchDistance(reset ? 0 : static_cast<std::int32_t>(std::strtol(selectedValue.c_str(), nullptr, 10)));
  } else if (identifier == "stateCode") {
    search->setStateCode(reset ? std::nullopt : std::optional<std::string>(selectedValue));
  }
}

std::optional<std::string> SearchHelper::inputtedTextForCategoryAttribute(const RowPtr& row, SearchPtr search) {
  if (!row) return std::nullopt;
  search = orCurrent(std::move(search));
  if (isGeneral(row)) {
    const auto identifier = identifierOf(row);
    if (identifier == "searchLocation") return search->searchLocation();
    if (identifier == "username") return search->username();
    return std::nullopt;
  }
  return search->attributeFilter()->selectedTextForAttribute(row->attribute());
}

void SearchHelper::categoryAttribute(const RowPtr& row, const std::optional<std::string>& text, SearchPtr search) {
  if (!row) return;
  search = orCurrent(std::move(search));
  if (isGeneral(row)) {
    const auto identifier = identifierOf(row);
    if (identifier == "searchLocation") search->setSearchLocation(text);
    if (identifier == "username") search->setUsername(text);
    return;
  }
  // A null text reaches the filter as "".
  search->attributeFilter()->attribute(row->attribute(), text.value_or(""));
}

bool SearchHelper::isSelectedCategoryAttribute(const RowPtr& row, SearchPtr search) {
  if (!row) return false;
  search = orCurrent(std::move(search));
  if (isGeneral(row)) {
    const auto identifier = identifierOf(row);
    if (identifier == "advertType") return search->advertType() == 3;
    // Inverted: the row shows as selected when the language filter is off.
    if (identifier == "useLanguageFilter") return !search->useLanguageFilter();
    if (identifier == "withImagesOnly") return search->withImagesOnly();
    return false;
  }
  auto entries = selectedEntries(row, search);
  return entries && !entries->empty();
}

void SearchHelper::setCategoryAttribute(const RowPtr& row, bool selected, SearchPtr search) {
  if (!row) return;
  search = orCurrent(std::move(search));
  if (isGeneral(row)) {
    const auto identifier = identifierOf(row);
    if (identifier == "advertType") search->setAdvertType(selected ? 3 : 0);
    if (identifier == "useLanguageFilter") search->setUseLanguageFilter(!selected);
    if (identifier == "withImagesOnly") search->setWithImagesOnly(selected);
    return;
  }
  auto attribute = row->attribute();
  if (!attribute) return;
  const auto entries = attribute->entries();
  if (entries.empty()) return;
  // Sets or clears the attribute's first entry; an attribute without entries is left alone.
  search->attributeFilter()->setAttributeEntry(entries.front(), selected);
}

// ---- advert and search ----

SearchHelper::SearchPtr SearchHelper::searchParameterFromAdvertValues(velmo::CategoryId categoryId, std::int32_t advertType,
                                                                      const std::vector<AdvertAttributeValue>& values) {
  // Id 0: the search and its filter live in memory only, so editing an advert never touches a stored row.
  auto search = VLSearchParameters::create();
  search->set__totalCount(-1);
  search->setSortOrder(true);
  auto filter = search->attributeFilter();
  for (const auto& value : values) {
    auto attribute = VLAttribute::getById(value.attributeId);
    // Values whose attribute is unknown are skipped.
    if (!attribute) continue;
    // Only an entry of the value's own attribute: another attribute's would show and be sent as that one's.
    auto ownEntry = [&](std::int32_t entryId) -> EntryPtr {
      auto entry = entryId > 0 ? velmo::VLAttributeEntry::getById(entryId) : nullptr;
      return entry && entry->attributeId() == attribute->id() ? entry : nullptr;
    };
    switch (attribute->type()) {
      case velmo::VLAttributeTypeSelectSingle:
      case velmo::VLAttributeTypeSelectSingleExt:
      case velmo::VLAttributeTypeSelectMultiSearchSingle:
        if (auto entry = ownEntry(value.attributeEntryId)) filter->setAttributeEntry(entry, true);
        break;
      case velmo::VLAttributeTypeSelectMulti:
      case velmo::VLAttributeTypeSelectSingleSearchMulti:
        if (auto entry = ownEntry(value.attributeEntryId)) filter->setAndAttributeEntry(entry, true);
        break;
      case 5: {
        auto entry = ownEntry(value.attributeEntryId);
        if (!entry && value.inputText) {
          const std::string& text = *value.inputText;
          // At most nine digits keeps the number below 2^31 - 1, so stoi cannot overflow:
          // "123456789" is read, "1234567890" is not.
          const bool id =
              !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
          if (id) entry = ownEntry(std::stoi(text));
        }
        if (entry) filter->setAndAttributeEntry(entry, true);
        break;
      }
      case velmo::VLAttributeTypeInteger:
      case velmo::VLAttributeTypeDecimal:
        // No number, no bound: a bound from 0 would be read back and sent as the value 0.
        if (value.inputNumber)
          filter->numericRange(attribute->numericRange(), velmo::VLRange{*value.inputNumber, 0, false});
        break;
      case velmo::VLAttributeTypeText:
        filter->attribute(attribute, value.inputText);
        break;
      case velmo::VLAttributeTypeDate:
        if (value.inputDate && attribute->defaultSelectItemId() != 0)
          filter->attribute(attribute, CalendarDate::isoText(*value.inputDate));
        break;
      case velmo::VLAttributeTypeCheckmark: {
        // A yes is stored as the attribute's entry (or a number other than 0); the switch reads it back
        // as a selected entry, as it writes it.
        auto entry = ownEntry(value.attributeEntryId);
        // Only when no entry id was given: entry id 0 with number 1 selects the first entry, while
        // an unknown non-zero entry id selects nothing.
        if (!entry && value.attributeEntryId == 0 && value.inputNumber.value_or(0) != 0) {
          const auto entries = attribute->entries();
          if (!entries.empty()) entry = entries.front();
        }
        if (entry) filter->setAttributeEntry(entry, true);
        break;
      }
      default:
        break;
    }
  }
  search->setCategoryId(categoryId.value());
  // The advert type is chosen as the entry of the insertion-type row whose id equals advertType;
  // if no entry matches, nothing is chosen.
  if (auto row = velmo::VLCategoryAttribute::getById(kInsertionTypeCategoryAttributeId)) {
    if (auto attribute = row->attribute()) {
      for (const auto& entry : attribute->entries()) {
        if (entry && entry->id() == advertType) {
          // The advert's values may have selected it already: choosing a single choice again would
          // toggle it off.
          if (!filter->isAttributeEntrySelected(entry)) categoryAttribute(row, entry, search, false);
          break;
        }
      }
    }
  }
  return search;
}

std::vector<AdvertAttributeValue> SearchHelper::advertAttributeValuesFromSearch(const SearchPtr& search) {
  std::vector<AdvertAttributeValue> values;
  if (!search) return values;
  auto filter = search->attributeFilter();
  // Only the attributeIds lists are read, not attributeOrIds; an entry id that resolves to no
  // attribute gives attributeId 0 and is dropped.
  if (const auto lists = filter->attributeIds()) {
    for (const auto& [attributeId, entryIds] : *lists) {
      for (const std::int32_t entryId : entryIds) {
        const auto value = advertAttributeValueFromEntryId(velmo::EntryId(entryId));
        if (value.attributeId != 0) values.push_back(value);
      }
    }
  }
  if (const auto ranges = filter->attributeRanges()) {
    for (const auto& range : *ranges) {
      // A range becomes a value of the attribute that uses that numeric range. The number is
      // carried only for numeric input attributes, so other attributes keep just their id.
      auto attribute = attributeWhere("numericRangeId", range.id);
      if (!attribute) continue;
      AdvertAttributeValue value;
      value.attributeId = attribute->id();
      if (attribute->isNumericInputType()) value.inputNumber = range.from;
      values.push_back(value);
    }
  }
  if (const auto texts = filter->attributeTexts()) {
    for (const auto& text : *texts) {
      if (!text) continue;
      // Texts are keyed by defaultSelectItemId. A date that does not parse is dropped; other texts
      // keep that key as their entry id.
      auto attribute = attributeWhere("defaultSelectItemId", text->id);
      if (!attribute) continue;
      if (attribute->type() == velmo::VLAttributeTypeDate) {
        if (auto day = CalendarDate::fromText(text->text))
          values.push_back(AdvertAttributeValue{.attributeId = attribute->id(), .inputDate = day});
        continue;
      }
      values.push_back(AdvertAttributeValue{
          .attributeId = attribute->id(), .attributeEntryId = text->id, .inputText = text->text});
    }
  }
  return values;
}

SearchHelper::SearchPtr SearchHelper::searchParameterFromAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  // A null advert gives an empty in-memory search with category 0 and no values.
  if (!advert) return searchParameterFromAdvertValues(velmo::CategoryId(), 0, {});
  std::vector<AdvertAttributeValue> values;
  for (const auto& attribute : advert->attributes()) {
    // A value the reply held but that could not be read has no place on the form.
    if (!attribute || attribute->isUnreadable()) continue;
    values.push_back(AdvertAttributeValue{.attributeId = attribute->attributeId(),
                                          .attributeEntryId = attribute->attributeEntryId(),
                                          .inputNumber = attribute->inputNumber(),
                                          .inputText = attribute->inputText(),
                                          .inputDate = attribute->inputDate()});
  }
  return searchParameterFromAdvertValues(velmo::CategoryId(advert->categoryId()), advert->type(), values);
}

void SearchHelper::setAdvertDetailAttributesFrom(const SearchPtr& search,
                                                 const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  if (!search || !advert) return;
  velmo::VLAdvertDetail::AttributeList attributes;
  // The advert's attribute list is replaced as a whole by the values the search yields.
  for (const auto& value : advertAttributeValuesFromSearch(search)) {
    auto attribute = velmo::VLAdvertDetailAttribute::create();
    attribute->setAdvertDetailId(advert->id());
    attribute->setAttributeId(value.attributeId);
    attribute->setAttributeEntryId(value.attributeEntryId);
    attribute->setInputNumber(value.inputNumber);
    attribute->setInputText(value.inputText);
    attribute->setInputDate(value.inputDate);
    attributes.push_back(std::move(attribute));
  }
  advert->setAttributes(std::move(attributes));
}

std::shared_ptr<velmo::VLAdvertDetailAttribute> SearchHelper::advertDetailAttributeFromAttributeId(velmo::EntryId entryId) {
  auto value = velmo::VLAdvertDetailAttribute::create();
  auto entry = velmo::VLAttributeEntry::getById(entryId.value());
  // An unknown entry gives a blank attribute rather than null.
  if (!entry) return value;
  value->setAttribute(entry->attribute());
  value->setAttributeId(entry->attribute() ? entry->attribute()->id() : 0);
  value->setAttributeEntry(entry);
  value->setAttributeEntryId(entry->id());
  return value;
}

AdvertAttributeValue SearchHelper::advertAttributeValueFromEntryId(velmo::EntryId entryId) {
  AdvertAttributeValue value;
  auto entry = velmo::VLAttributeEntry::getById(entryId.value());
  if (!entry) return value;
  auto attribute = entry->attribute();
  if (!attribute) return value;
  value.attributeId = attribute->id();
  value.attributeEntryId = entry->id();
  // Type 5 values also carry the entry id as text; searchParameterFromAdvertValues reads such text
  // back as an entry id.
  if (attribute->type() == 5) value.inputText = std::to_string(entry->id());
  return value;
}

// ---- options ----

SearchHelper::Options SearchHelper::buildRadiusOptions() {
  Options options;
  // The ids "0", "10", "20" and "30" match the decimal text that selectionIdForCategoryAttribute
  // makes from searchDistance; "0" is the no-radius value.
  for (const int km : {0, 10, 20, 30}) {
    options.push_back(
        std::make_shared<velmo::AttributeOption>(std::to_string(km), std::to_string(km) + " km", static_cast<double>(km)));
  }
  return options;
}

SearchHelper::Options SearchHelper::buildRoomOptions() {
  Options options;
  // Halves are exact in float, so adding 0.5 never drifts. This yields 24 options from 0.5 to 12,
  // with ids by %g ("0.5", "1", "1.5") and labels "<1", "1", "1 ½".
  for (float value = 0.5f; value <= 12.0f; value += 0.5f) {
    options.push_back(std::make_shared<velmo::AttributeOption>(printfG(value), displayableRoom(value), value));
  }
  return options;
}

SearchHelper::Options SearchHelper::buildCantonOptions() {
  Options options;
  auto& localization = kit::DVLocalization::sharedLocalization();
  for (const char* code : kCantonCodes) {
    const std::string key = std::string("apps.canton.") + code;
    options.push_back(std::make_shared<velmo::AttributeOption>(code, localization.localizedTextForKey(key), 0));
  }
  return options;
}

std::string SearchHelper::displayableRoom(float value) {
  // 4 gives "4", 0.5 gives "<1" and 3.5 gives "3 ½"; a fraction of 1 or more is written as its
  // whole part followed by " ½".
  if (Helper::isInteger(value)) return std::to_string(static_cast<long long>(value));
  if (value < 1) return "<1";
  return std::to_string(static_cast<long long>(value)) + " \u00BD";
}

SearchHelper::OptionPtr SearchHelper::findAttributeOptionById(const std::optional<std::string>& optionId,
                                                              const std::optional<Options>& options) {
  if (!options) return nullptr;
  for (const auto& option : *options) {
    // Compared as optionals, so an unset id matches an option whose id is also unset.
    if (option && option->optionId() == optionId) return option;
  }
  return nullptr;
}

std::size_t SearchHelper::indexOfAttributeOptionWithValue(const std::string& value, std::int32_t attributeType,
                                                          const std::optional<Options>& options) {
  // kNoList when there are no options; kNotFound when none matches.
  if (!options || options->empty()) return ArrayExtended::kNoList;
  const bool integers = attributeType == velmo::VLAttributeTypeInteger;
  // Both readings are made once. Text that is not a number reads as 0 and so matches an option
  // with id "0".
  const long long wantedInteger = std::strtoll(value.c_str(), nullptr, 10);
  const float wantedFloat = std::strtof(value.c_str(), nullptr);
  for (std::size_t i = 0; i < options->size(); ++i) {
    const auto& option = (*options)[i];
    if (!option) continue;
    const std::string id = option->optionId().value_or("");
    // Floats compare by value, so "1.50" finds the option "1.5".
    const bool match = integers ? std::strtoll(id.c_str(), nullptr, 10) == wantedInteger
                                : std::strtof(id.c_str(), nullptr) == wantedFloat;
    if (match) return i;
  }
  return ArrayExtended::kNotFound;
}

std::size_t SearchHelper::indexOfDictionaryWithKey(const std::string& key,
                                                   const std::optional<velmo::VLAttributeRanges>& ranges) {
  if (!ranges || ranges->empty()) return ArrayExtended::kNoList;
  // The key is read as an integer and compared with each range's id.
  const auto wanted = std::strtoll(key.c_str(), nullptr, 10);
  for (std::size_t i = 0; i < ranges->size(); ++i) {
    if ((*ranges)[i].id == wanted) return i;
  }
  return ArrayExtended::kNotFound;
}

std::size_t SearchHelper::indexOfDictionaryWithKey(const std::string& key, const nlohmann::json& dictionaries) {
  if (!dictionaries.is_array() || dictionaries.empty()) return ArrayExtended::kNoList;
  const auto wanted = std::strtoll(key.c_str(), nullptr, 10);
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    const auto& item = dictionaries[i];
    if (!item.is_object() || item.empty()) continue;
    // Each object's key is its first in nlohmann::json's sorted key order; items that are empty or
    // not objects are skipped.
    if (std::strtoll(item.begin().key().c_str(), nullptr, 10) == wanted) return i;
  }
  return ArrayExtended::kNotFound;
}

}  // namespace app
