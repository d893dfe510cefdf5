/*
 * Lists the hit counts of the current search per category under an All row and narrows that search
 * on a tap. The constructor builds the rows from the counts it is handed, sorted by count with the
 * miscellaneous category last; viewDidLoad makes the table and a cancel button. counterForRow maps
 * row 0 to the total and row n to entry n - 1, and didSelectRow uses the same mapping. A tap on a
 * category rewrites the saved search's category and sort, tells the delegate to search again and
 * closes the screen.
 */
#include "app/screens/search/CategoryCountViewController.h"

#include <algorithm>

#include "app/screens/search/CategoryBlockedAlert.h"
#include "app/screens/search/CategoryCountViewDelegate.h"
#include "app/screens/search/CategorySelectionCell.h"
#include "app/services/TrackerManager.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

CategoryCountViewController::CategoryCountViewController(ScreenEnvironmentPtr environment,
                                                         std::shared_ptr<velmo::VLSearchCounts> counts,
                                                         std::weak_ptr<CategoryCountViewDelegate> delegate)
    : BaseViewController(std::move(environment)), delegate_(std::move(delegate)) {
  setSearchCounts(std::move(counts));
}

CategoryCountViewController::~CategoryCountViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void CategoryCountViewController::setSearchCounts(std::shared_ptr<velmo::VLSearchCounts> counts) {
  searchCounts_ = std::move(counts);
  // Without counts the list is empty and the table shows only the All row.
  categoryCounts_ = searchCounts_ ? searchCounts_->allCategoriesSortedByCountDesc(true)
                                  : std::vector<velmo::VLCategoryCount>{};
  // Miscellaneous items always come last, whatever their count.
  std::stable_partition(categoryCounts_.begin(), categoryCounts_.end(), [](const velmo::VLCategoryCount& entry) {
    return !entry.category() || entry.category()->id() != CategoryHelper::kVariousCategoryId;
  });
  // Before viewDidLoad there is no table yet, so the constructor's call reloads nothing.
  if (tableView_) tableView_->reloadData();
}

void CategoryCountViewController::viewDidLoad() {
  screenName() = "category_count";
  screenCategory() = "List";
  BaseViewController::viewDidLoad();
  auto v = view();
  tableView_ = std::make_shared<ui::TableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setBackgroundColor(env().theme().backgroundColor());
  registerThemedCell<CategorySelectionCell>(*tableView_, CategorySelectionCell::nameOfCell(), env().theme());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAccessibilityIdentifier("CategoryCountTable");
  v->addSubview(tableView_);
  setTitle(text("apps.categories"));
  navigationItem().setTitle(title());
  // The button holds a weak pointer, so it does not keep the controller alive.
  std::weak_ptr<CategoryCountViewController> weak = selfAs<CategoryCountViewController>();
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->buttonCloseTapped();
      }));
}

void CategoryCountViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  tableView_->reloadData();
}

void CategoryCountViewController::buttonCloseTapped() { dismissViewController(true); }

void CategoryCountViewController::buttonBackTapped() {
  if (auto* nav = navigationController()) nav->popViewController(true);
}

std::optional<std::string> CategoryCountViewController::counterForRow(int row) const {
  // No counter at all without counts or while they list no category.
  if (!searchCounts_ || searchCounts_->numberOfCategories() <= 0) return std::nullopt;
  // Row 0 is the All row and shows the total; e.g. with 3 entries there are 4 rows and row 2 reads
  // entry 1.
  if (row == 0) return Helper::formattedInt(searchCounts_->totalCount());
  const auto& entry = categoryCounts_[static_cast<std::size_t>(row - 1)];
  // A -1 count and blocked categories show no counter.
  if (entry.count() == -1 || isBlockedCategory(entry.category())) return std::nullopt;
  return Helper::formattedInt(entry.count());
}

int CategoryCountViewController::numberOfRows(ui::TableView&, int) {
  return static_cast<int>(categoryCounts_.size()) + 1;
}

ui::TableViewCellPtr CategoryCountViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = std::static_pointer_cast<CategorySelectionCell>(table.dequeueReusableCell(CategorySelectionCell::nameOfCell()));
  if (!cell) return cell;
  cell->setAllRowText(text("apps.all"));
  if (indexPath.row == 0) {
    cell->setCategory(nullptr, counterForRow(0), true);
    // Row 0 gets the accessory image and other rows clear theirs, because cells are reused between
    // them.
    cell->setAccessoryView(std::make_shared<ui::ImageView>(env().theme().tableViewCellAccessoryImageWithType(1)));
  } else {
    cell->setCategory(categoryCounts_[static_cast<std::size_t>(indexPath.row - 1)].category(),
                      counterForRow(indexPath.row), false);
    cell->setAccessoryView(nullptr);
  }
  return cell;
}

double CategoryCountViewController::heightForFooter(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::View> CategoryCountViewController::viewForFooter(ui::TableView&, int) {
  auto footer = std::make_shared<ui::View>();
  footer->setBackgroundColor(ui::Color::clear());
  return footer;
}

void CategoryCountViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (indexPath.row == 0) {
    // The All row leaves the search unchanged and only closes.
    buttonCloseTapped();
    return;
  }
  const auto& picked = categoryCounts_[static_cast<std::size_t>(indexPath.row - 1)].category();
  if (!picked) return;
  if (isBlockedCategory(picked)) {
    table.deselectRow(indexPath, false);
    showCategoryBlockedAlert(env());
    return;
  }
  // The search is not cleared: other criteria stay, only the category and the sort are replaced;
  // the event is tracked before that, so it carries the search as it was.
  if (env().hasContext()) {
    auto list = env().client()->advertDetailList();
    auto search = list->searchParameters();
    if (auto* tracker = env().tracker())
      tracker->trackGoogleEvent("app_Interaction_PI-List", "Drilldown_Category", std::nullopt, search, nullptr);
    search->setCategoryId(picked->id());
    search->setSortField(std::string("dpo"));
    search->setSortOrder(false);
    search->save();
    list->save();
  }
  // The delegate is told even when no context let the search change.
  if (auto d = delegate_.lock()) d->startNewSearchFromCategoryCountView(true);
  buttonCloseTapped();
}

}  // namespace app
