/*
 * Lets the user pick a value of one category attribute, for a search or for an advert's value.
 * loadData fills either the sorted option list (general attributes) or the attribute's entries,
 * and marks the current choice in `selectedIndex_` and `alsoChecked_`. itemCount and itemTitle
 * read from whichever list isGeneral picks. didSelectRow writes the tapped row into the search's
 * attribute filter, through SearchHelper or setAndAttributeEntry, then closes the picker. When
 * `isAnyEnabled_` is set, row 0 is "All" and the item rows are offset by firstItemRow().
 */
#include "app/screens/search/AttributeEntriesViewController.h"

#include <algorithm>

#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

AttributeEntriesViewController::AttributeEntriesViewController(ScreenEnvironmentPtr environment)
    : AttributeRowPicker(std::move(environment),
                         {.accessibilityIdentifier = "AttributeEntriesTable",
                          .clearCellIdentifier = "CategoryAttributeAllCell",
                          .cellIdentifier = "CategoryAttributeCell",
                          .clearTextKey = "apps.all"}) {}

bool AttributeEntriesViewController::isGeneral() const {
  return categoryAttribute_ && categoryAttribute_->isGeneralAttribute();
}

bool AttributeEntriesViewController::isAdvertMultipleChoice() const {
  // Only an advert value counts; a multi-select attribute in a search still goes through the
  // single-row paths.
  auto attribute = categoryAttribute_ && advertValue_ ? categoryAttribute_->attribute() : nullptr;
  return attribute && attribute->type() == velmo::VLAttributeTypeSelectMulti;
}

std::string AttributeEntriesViewController::pickerTitle() const {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  return attribute ? attribute->name().value_or("") : "";
}

void AttributeEntriesViewController::loadData() {
  // All state is cleared before the early returns, so a missing attribute or search leaves an
  // empty, unselected list.
  entries_.clear();
  options_.clear();
  selectedIndex_.reset();
  alsoChecked_.clear();
  auto search = this->search();
  if (!categoryAttribute_) return;
  if (isGeneral()) {
    // If the helper yields nothing, `options_` stays empty and no row is marked.
    if (auto sorted = Helper::alphabeticallySortedAvailableOptions(categoryAttribute_->options(), true)) options_ = *sorted;
    const auto selectedId = SearchHelper::selectionIdForCategoryAttribute(categoryAttribute_, search);
    if (auto option = SearchHelper::findAttributeOptionById(selectedId, options_)) {
      // No break: if an option appears twice, the last position wins.
      for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i] == option) selectedIndex_ = i;
    }
    return;
  }
  auto attribute = categoryAttribute_->attribute();
  // Without a search there is no filter to read, so the non-general list stays empty.
  if (!attribute || !search) return;
  auto filter = search->attributeFilter();
  entries_ = attribute->entries();
  if (auto parent = attribute->parent()) {
    // A dependent attribute offers only the entries under the parent's chosen ones.
    std::vector<std::int32_t> parentIds;
    if (auto chosen = filter->selectedAttributeEntriesForAttribute(parent))
      for (const auto& entry : *chosen)
        if (entry) parentIds.push_back(entry->id());
    // Keeps only entries whose parent id is among the parent's chosen ids. Example: parent chosen
    // {3, 7}, so an entry with parentId 4 goes; with no parent chosen, every entry goes.
    std::erase_if(entries_, [&](const EntryPtr& entry) {
      return !entry || std::find(parentIds.begin(), parentIds.end(), entry->parentId()) == parentIds.end();
    });
  }
  if (isAdvertMultipleChoice()) {
    // Every entry the advert holds is ticked; the first of them in the list is brought into view.
    for (const auto& held : filter->selectedAndAttributeEntriesForAttribute(attribute))
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (held && entries_[i]->id() == held->id()) alsoChecked_.insert(i);
    if (!alsoChecked_.empty()) selectedIndex_ = *alsoChecked_.begin();
    return;
  }
  if (auto chosen = SearchHelper::selectedAttributeEntryOfCategoryAttribute(categoryAttribute_, search)) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]->id() == chosen->id()) {
        selectedIndex_ = i;
        break;
      }
  }
}

std::size_t AttributeEntriesViewController::itemCount() const {
  return isGeneral() ? options_.size() : entries_.size();
}

std::string AttributeEntriesViewController::itemTitle(std::size_t index) const {
  if (isGeneral()) return options_[index]->name().value_or("");
  return entries_[index]->name().value_or("");
}

void AttributeEntriesViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  auto search = this->search();
  const bool all = isAnyEnabled_ && indexPath.row == 0;
  // On the "All" row this index is not used; every branch that reads it checks `index` against the
  // list size.
  const auto index = static_cast<std::size_t>(indexPath.row - firstItemRow());
  if (categoryAttribute_ && search) {
    if (isGeneral()) {
      if (all) {
        SearchHelper::categoryAttribute(categoryAttribute_, std::string(), search, true);
      } else if (index < options_.size() && selectedIndex_ != index) {
        SearchHelper::categoryAttribute(categoryAttribute_, options_[index]->optionId().value_or(""), search, false);
      }
    } else if (all) {
      // A reset deselects one entry; a multi-choice row may hold several, and "All" means none of them.
      auto attribute = categoryAttribute_->attribute();
      // The count caps the resets at entries plus one, so the loop ends even if the helper never
      // clears the selection. Example: 3 entries gives at most 4 resets.
      for (std::size_t left = attribute ? attribute->entries().size() + 1 : 1;
           left > 0 && SearchHelper::selectedAttributeEntryOfCategoryAttribute(categoryAttribute_, search); --left)
        SearchHelper::categoryAttribute(categoryAttribute_, EntryPtr(), search, true);
    } else if (index < entries_.size() && isAdvertMultipleChoice()) {
      // A tap adds the entry to the advert's choice, or takes a ticked one away.
      auto filter = search->attributeFilter();
      // The row's tick is flipped: an unticked entry is added, a ticked one is removed.
      filter->setAndAttributeEntry(entries_[index], !alsoChecked_.contains(index));
    } else if (index < entries_.size() && selectedIndex_ != index) {
      auto attribute = categoryAttribute_->attribute();
      if (advertValue_ && attribute && attribute->type() == 5) {
        // An advert's type 5 value is the one entry chosen from its list.
        auto filter = search->attributeFilter();
        // Every entry held for the attribute is removed first, so the advert ends with exactly the
        // tapped entry.
        for (const auto& held : filter->selectedAndAttributeEntriesForAttribute(attribute))
          filter->setAndAttributeEntry(held, false);
        filter->setAndAttributeEntry(entries_[index], true);
      } else {
        // Single-choice types take the entry and multi-choice types (2, 11) add it to their list. Type 5
        // has no search rule: the helper leaves a search's filter as it is.
        SearchHelper::categoryAttribute(categoryAttribute_, entries_[index], search, false);
      }
    }
  }
  // The picker closes after every tap, including taps that changed nothing or had no search.
  popPicker();
}

}  // namespace app
