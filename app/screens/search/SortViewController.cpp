/*
 * Lists the sort options that fit a search in a table, checking the one in force. A new pick is
 * written into the search parameters shared with the opener, the delegate is asked to search
 * again, and the screen closes. viewWillAppear rebuilds the options and the checked index on every
 * showing from the catalogue's current state. It dereferences the table that viewDidLoad creates,
 * so viewDidLoad has to run first.
 */
#include "app/screens/search/SortViewController.h"

#include <algorithm>

#include "app/screens/search/SortOptionCell.h"
#include "app/screens/search/SortViewDelegate.h"
#include "app/services/TrackerManager.h"
#include "app/shell/DUTableView.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/NavigationItem.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {
namespace {
constexpr const char* kCellIdentifier = "SortCell";
}

SortViewController::SortViewController(ScreenEnvironmentPtr environment,
                                       std::shared_ptr<velmo::VLSearchParameters> search,
                                       std::weak_ptr<SortViewDelegate> delegate)
    : BaseSelectionViewController(std::move(environment)), delegate_(std::move(delegate)) {
  // searchParameters is the base's member, not this class's. It holds the opener's own object, so
  // a sort written in didSelectRow reaches the opener without a copy back.
  searchParameters = std::move(search);
}

// The view also holds the table as a subview, so the table's links back to this controller are cut
// before it goes.
SortViewController::~SortViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

ui::TableView* SortViewController::tableView() const { return tableView_.get(); }

void SortViewController::viewDidLoad() {
  screenName() = "sort";
  screenCategory() = "List";
  BaseSelectionViewController::viewDidLoad();
  auto v = view();
  // The table fills the view and follows its resizes through the flexible mask.
  tableView_ = std::make_shared<DUTableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setBackgroundColor(env().theme().backgroundColor());
  registerThemedCell<SortOptionCell>(*tableView_, kCellIdentifier, env().theme());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAccessibilityIdentifier("SortTable");
  v->addSubview(tableView_);
  setTitle(text("apps.sorting"));
  navigationItem().setTitle(title());
  // Captured weakly so the Cancel button's closure does not keep the controller alive.
  std::weak_ptr<SortViewController> weak = selfAs<SortViewController>();
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->buttonCloseTapped();
      }));
}

void SortViewController::viewWillAppear(bool animated) {
  BaseSelectionViewController::viewWillAppear(animated);
  // Both are reset on every showing, so no index from an earlier showing survives. Without search
  // parameters the list stays empty and nothing is checked.
  sortOptions_.clear();
  selectedIndex_ = kNotFound;
  if (searchParameters) {
    const auto& catalogue = velmo::CategorySearchSortings::sharedInstance();
    sortOptions_ = catalogue.sortOptionsForSearchParameters(*searchParameters);
    // The catalogue's entry in force (or its default), matched by value in this list.
    if (const auto selected = catalogue.selectedEntryFor(*searchParameters)) {
      // The match is by sort field and direction, not by pointer. The catalogue's entry need not
      // be the same object as the one in this list.
      const auto it = std::find_if(sortOptions_.begin(), sortOptions_.end(), [&](const auto& option) {
        return option->sortField() == selected->sortField() && option->isAscending() == selected->isAscending();
      });
      // The index is the distance from the start. A match on the third option gives 2.
      if (it != sortOptions_.end()) selectedIndex_ = static_cast<std::size_t>(it - sortOptions_.begin());
    }
  }
  std::weak_ptr<SortViewController> weak = selfAs<SortViewController>();
  // Selecting waits until the reload completes, so the row exists when it is selected.
  tableView_->reloadDataWithCompletion([weak] {
    auto self = weak.lock();
    // Nothing is selected or scrolled for index 0, for no match, or for an index past the list.
    // Row 0's check comes from cellForRow alone. An index of 3 selects row 3 and centres it.
    if (!self || self->selectedIndex_ == kNotFound || self->selectedIndex_ == 0 ||
        self->selectedIndex_ >= self->sortOptions_.size())
      return;
    self->tableView_->selectRow(ui::IndexPath{0, static_cast<int>(self->selectedIndex_)}, true,
                                ui::TableViewScrollPosition::Middle);
    changeTableContentOffsetIfNesessary(*self->tableView_);
  });
}

int SortViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(sortOptions_.size()); }

ui::TableViewCellPtr SortViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = std::static_pointer_cast<SortOptionCell>(table.dequeueReusableCell(kCellIdentifier));
  // A failed dequeue returns the null cell as it is.
  if (!cell) return cell;
  const auto& option = sortOptions_[static_cast<std::size_t>(indexPath.row)];
  // An option without a text key looks up the empty string as its label.
  cell->setSortOption(option, text(option->textKey().value_or("")));
  // The row gets its checked look when it is the option in force.
  tableViewCell(*cell, static_cast<std::size_t>(indexPath.row) == selectedIndex_);
  return cell;
}

double SortViewController::heightForFooter(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::View> SortViewController::viewForFooter(ui::TableView&, int) {
  auto footer = std::make_shared<ui::View>();
  footer->setBackgroundColor(ui::Color::clear());
  return footer;
}

void SortViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  // Tapping the option in force, a row past the list, or having no search parameters skips the
  // update. The screen still closes.
  if (row != selectedIndex_ && row < sortOptions_.size() && searchParameters) {
    selectedIndex_ = row;
    const auto& option = sortOptions_[row];
    // Field and direction are both stored before the delegate is told, so the new search uses
    // them.
    searchParameters->setSortField(option->sortField());
    searchParameters->setSortOrder(option->isAscending());
    if (auto d = delegate_.lock()) d->startSearchWithNewSort();
    // Tracking happens only when the environment has a tracker. The value sent is the option's
    // shown label.
    if (auto* tracker = env().tracker())
      tracker->trackGoogleEvent("app_Interaction_PI-List", "Sorting",
                                TrackerManager::Parameters{{"listDropdownValue", text(option->textKey().value_or(""))}},
                                searchParameters, nullptr);
  }
  // Reached on every tap, whether or not the sort changed.
  buttonCloseTapped();
}

void SortViewController::buttonCloseTapped() { dismissViewController(true); }

}  // namespace app
