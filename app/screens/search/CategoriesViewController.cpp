/*
 * Lists one level of the category tree in a table with the hit count of each row, and acts on a
 * tap. viewDidLoad builds the table and, unless the insertion form opened the level, a counts
 * object with one shared observer; each viewWillAppear rebuilds the level through buildLevel and
 * starts count requests, which viewWillDisappear cancels. Rows read their counter through
 * counterFor, which stays blank until the matching reply came. A tap either hands the category to
 * the delegate and pops (pick mode), pushes the next level, or writes the category into the saved
 * search and opens the results list; a blocked category brings an alert instead. A subscription to
 * background popup dismissals lives from viewDidAppear until a tap, a close, a dismissal or
 * removal from the stack.
 */
#include "app/screens/search/CategoriesViewController.h"

#include <algorithm>
#include <utility>

#include "app/screens/routes/Routes.h"
#include "app/screens/common/CategoriesViewDelegate.h"
#include "app/screens/search/CategoryBlockedAlert.h"
#include "app/screens/search/CategorySelectionCell.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppState.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "app/toolbox/StringExtended.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/Observation.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {
namespace {

// Used both as the header row height and as the header view's frame height, so the two stay equal.
constexpr double kHeaderHeight = 35;

// By name, byte-wise, a missing name first; stable for equal names.
std::vector<CategoriesViewController::CategoryPtr> sortedByName(std::vector<CategoriesViewController::CategoryPtr> list) {
  // The list is taken by value, so the caller's vector stays unsorted; std::string compares bytes,
  // so "Zoo" sorts before "apple".
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a->name().value_or("") < b->name().value_or("");
  });
  return list;
}

}  // namespace

CategoriesViewController::CategoriesViewController(ScreenEnvironmentPtr environment)
    : BaseSelectionViewController(std::move(environment)) {}

// The table is shared and added to the view, so it can outlive this object; clearing both links
// keeps it from calling back into a destroyed controller.
CategoriesViewController::~CategoriesViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// Only stores the values; they take effect at the next viewWillAppear, when buildLevel reads them,
// so this must be called before the level appears.
void CategoriesViewController::setCategory(CategoryPtr parent, bool pickMode, bool newAd) {
  category = std::move(parent);
  drillDownDisabled = pickMode;
  fromNewAd = newAd;
}

void CategoriesViewController::viewDidLoad() {
  screenCategory() = "Search";
  BaseSelectionViewController::viewDidLoad();
  auto v = view();
  tableView_ = std::make_shared<ui::TableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setBackgroundColor(env().theme().backgroundColor());
  registerThemedCell<CategorySelectionCell>(*tableView_, CategorySelectionCell::nameOfCell(), env().theme());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAccessibilityIdentifier("CategoriesTable");
  v->addSubview(tableView_);
  // Opened from the insertion form: no counts object is made, so startCountRequests returns at
  // once and counterFor always yields no counter.
  if (fromNewAd) return;
  vlSearchCounts_ = velmo::VLSearchCounts::create();
  // Shared by failure and cancellation: both only drop the finished operation, without a reload;
  // only success reloads the table.
  auto clear = [](CategoriesViewController& self) { self.categoriesCountOperation_ = nullptr; };
  // Made once and reused by every request for the level's own category that startCountRequests
  // sends.
  categoriesCountOperationObserver_ = kit::makeObserver(kit::Observation::bind(
      selfAs<CategoriesViewController>(),
      kit::OwnerCallbacks<CategoriesViewController>{
          .success =
              [](CategoriesViewController& self, const auto&, std::int32_t) {
                // Dropping the finished operation leaves cancelCountRequests nothing to cancel for
                // it.
                self.categoriesCountOperation_ = nullptr;
                if (self.tableView_) self.tableView_->reloadData();
              },
          .failure = [clear](CategoriesViewController& self, const auto&, std::int32_t,
                             const kit::DVOptionalError&) { clear(self); },
          .cancellation = clear}));
}

void CategoriesViewController::buildLevel() {
  if (category) {
    topCategories_.clear();
    categories_ = category->children();
    // The All row exists only when the parent has children; a null entry takes index 0, so a
    // parent with 3 children gives 4 rows and row numbers match indexes into categories_.
    hasAllRow_ = !categories_.empty();
    if (hasAllRow_) categories_.insert(categories_.begin(), nullptr);
    setTitle(text("apps.subcategories"));
  } else {
    // isRootLevel is true only while this list is non-empty; the sub-level branch clears it.
    topCategories_ = sortedByName(velmo::VLCategory::topCategories());
    // The name sort runs first, then the miscellaneous category is moved to the end of the root
    // list.
    categories_ = CategoryHelper::moveVariousCategoryToTheBottomWithinArray(
        sortedByName(velmo::VLCategory::rootCategories()));
    hasAllRow_ = false;
    setTitle(text("apps.categories"));
  }
  // The navigation item's title is set separately; without this line the bar would not show the
  // new title.
  navigationItem().setTitle(title());
}

void CategoriesViewController::viewWillAppear(bool animated) {
  BaseSelectionViewController::viewWillAppear(animated);
  // Rebuilt on each appearance, so a level shown again after a deeper one reads the category tree
  // anew and restarts the counts cancelled when it disappeared.
  buildLevel();
  startCountRequests();
  tableView_->reloadData();
}

void CategoriesViewController::startCountRequests() {
  // No counts object exists when the insertion form opened the level, so nothing is requested
  // then.
  if (fromNewAd || !vlSearchCounts_) return;
  // Only the level's category: the counts say what lies below it, whatever else the search holds.
  categoriesCountOperation_ = vlSearchCounts_->asyncGetSearchCountsForCategoryId(velmo::CategoryId(category ? category->id() : 0),
                                                                                 categoriesCountOperationObserver_);
  // The top categories sit deeper in the tree than the root categories the root's reply lists; each of
  // their parents is asked too, into the same table. The root has no All row, so no sum counts a
  // category twice.
  for (auto& running : std::exchange(parentCountOperations_, {}))
    if (running) running->cancel();
  // Each parent gets its own observer holding its id; only a success records the parent as
  // answered, so after a failure or a cancellation those rows stay blank rather than showing a
  // number.
  for (const std::int32_t parentId : topCategoryParentIds()) {
    auto observer = kit::makeObserver(kit::Observation::bind(
        selfAs<CategoriesViewController>(),
        kit::OwnerCallbacks<CategoriesViewController>{.success = [parentId](CategoriesViewController& self, const auto&,
                                                                            std::int32_t) {
          // The set ignores a parent recorded twice.
          self.answeredParents_.insert(parentId);
          if (self.tableView_) self.tableView_->reloadData();
        }}));
    // Only a non-null operation is kept, so cancelCountRequests never meets an empty slot from
    // here.
    if (auto operation = vlSearchCounts_->asyncGetSearchCountsForCategoryId(velmo::CategoryId(parentId), observer))
      parentCountOperations_.push_back(std::move(operation));
  }
}

void CategoriesViewController::cancelCountRequests() {
  // The members are cleared before cancel runs, so the cancellation callback that nulls
  // categoriesCountOperation_ finds it already empty and no request is cancelled twice.
  if (auto running = std::exchange(categoriesCountOperation_, nullptr)) running->cancel();
  for (auto& running : std::exchange(parentCountOperations_, {}))
    if (running) running->cancel();
}

// Collects distinct positive parent ids in first-seen order; null entries and parent id 0 (a root
// category) are skipped, e.g. parents 3, 0, 3, 7 give 3, 7.
std::vector<std::int32_t> CategoriesViewController::topCategoryParentIds() const {
  std::vector<std::int32_t> parents;
  for (const auto& top : topCategories_) {
    const std::int32_t parentId = top ? top->parentId() : 0;
    if (parentId > 0 && std::find(parents.begin(), parents.end(), parentId) == parents.end()) parents.push_back(parentId);
  }
  return parents;
}

void CategoriesViewController::viewDidAppear(bool animated) {
  BaseSelectionViewController::viewDidAppear(animated);
  // A second reload after the appearance animation finished, on top of the one in viewWillAppear.
  tableView_->reloadData();
  startListeningForPopupDismiss();
}

void CategoriesViewController::viewWillDisappear(bool animated) {
  // Cancelled before the base runs, so no reply reloads the table of a level that is leaving.
  cancelCountRequests();
  BaseSelectionViewController::viewWillDisappear(animated);
}

void CategoriesViewController::didMoveToParentViewController(ui::ViewController* parent) {
  BaseSelectionViewController::didMoveToParentViewController(parent);
  // A level that left its stack (popped by the back button) hears nothing more; one covered by the next
  // level keeps listening.
  if (!parent) stopListeningForPopupDismiss();
}

void CategoriesViewController::startListeningForPopupDismiss() {
  // Dropping any earlier subscription first leaves at most one listener after repeated
  // appearances.
  stopListeningForPopupDismiss();
  std::weak_ptr<CategoriesViewController> weak = selfAs<CategoriesViewController>();
  popvaneSubscription_ = env().navigator().popups().observeBackgroundDismiss(
      [weak](const PopvaneViewController::DismissNotification&) {
        // The weak pointer keeps the subscription from holding the controller alive; a notice
        // after it is gone is ignored.
        if (auto self = weak.lock()) self->popvaneDismissNotification();
      });
}

void CategoriesViewController::stopListeningForPopupDismiss() {
  popvaneSubscription_.reset();
}

// A dismissal only ends listening; the level itself stays as it is.
void CategoriesViewController::popvaneDismissNotification() { stopListeningForPopupDismiss(); }

void CategoriesViewController::buttonCloseTapped() { stopListeningForPopupDismiss(); }

void CategoriesViewController::buttonBackTapped() { popLevel(); }

void CategoriesViewController::popLevel() {
  // Without a navigation controller nothing happens.
  if (auto* nav = navigationController()) nav->popViewController(true);
}

std::optional<std::string> CategoriesViewController::counterFor(const CategoryPtr& rowCategory, bool isAllRow) const {
  // No counter at all without counts or while they list no category, e.g. before any reply.
  if (!vlSearchCounts_ || vlSearchCounts_->numberOfCategories() <= 0) return std::nullopt;
  if (rowCategory && isBlockedCategory(rowCategory)) return std::nullopt;
  // A top category deeper in the tree has its count from its parent's reply: none until that came,
  // rather than a "0" the root's reply only seems to say.
  if (!isAllRow && rowCategory) {
    const std::int32_t parentId = rowCategory->parentId();
    // Children of the level's own category come from the level's reply, so only a parent other
    // than the current category needs its own answer; at a sub level all children pass this check.
    if (parentId > 0 && parentId != (category ? category->id() : 0) && !answeredParents_.count(parentId)) return std::nullopt;
  }
  // The All row shows the total of the level's reply, any other row the count of its own id; -1 is
  // turned into no counter.
  const std::int32_t count = isAllRow ? vlSearchCounts_->totalCount()
                                      : vlSearchCounts_->countForCategoryId(velmo::CategoryId(rowCategory ? rowCategory->id() : 0));
  if (count == -1) return std::nullopt;
  return Helper::formattedInt(count);
}

// At the root, section 0 holds the top categories and section 1 the root categories; a sub level
// has one section.
int CategoriesViewController::numberOfSections(ui::TableView&) { return isRootLevel() ? 2 : 1; }

int CategoriesViewController::numberOfRows(ui::TableView&, int section) {
  if (isRootLevel() && section == 0) return static_cast<int>(topCategories_.size());
  return static_cast<int>(categories_.size());
}

ui::TableViewCellPtr CategoriesViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = std::static_pointer_cast<CategorySelectionCell>(table.dequeueReusableCell(CategorySelectionCell::nameOfCell()));
  // The dequeue may give nothing; that empty cell is returned unchanged.
  if (!cell) return cell;
  cell->setAllRowText(text("apps.all"));
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (isRootLevel()) {
    const auto& list = indexPath.section == 0 ? topCategories_ : categories_;
    // The root has no All row, so the row indexes its section's list directly.
    cell->setCategory(list[row], counterFor(list[row], false), false);
  } else if (hasAllRow_ && row == 0) {
    // The All row shows the parent itself, with the total count.
    cell->setCategory(category, counterFor(category, true), true);
  } else {
    cell->setCategory(categories_[row], counterFor(categories_[row], false), false);
  }
  // Set after the category, because the cell decides on its accessory from that category's
  // children.
  cell->setDrillDownDisabled(drillDownDisabled);
  return cell;
}

double CategoriesViewController::heightForHeader(ui::TableView&, int) { return kHeaderHeight; }

double CategoriesViewController::heightForFooter(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::View> CategoriesViewController::viewForHeader(ui::TableView& table, int section) {
  auto& theme = env().theme();
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, table.bounds().size.width, kHeaderHeight});
  header->setBackgroundColor(ui::Color::clear());
  std::string title;
  // A sub level's header shows the parent's name, or nothing if it has none.
  if (isRootLevel()) title = text(section == 0 ? "apps.maincategories" : "apps.allcategories");
  else if (category) title = category->name().value_or("");
  auto& label = header->addSubview<ui::Label>(ui::Rect{theme.bigPadding(), 5, table.bounds().size.width, 30});
  label.setFont(theme.boldFont14());
  label.setTextColor(theme.secondaryTextColor());
  label.setText(StringExtended::uppercaseString(title));
  return header;
}

std::shared_ptr<ui::View> CategoriesViewController::viewForFooter(ui::TableView&, int) {
  auto footer = std::make_shared<ui::View>();
  footer->setBackgroundColor(ui::Color::clear());
  return footer;
}

void CategoriesViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // Any tap ends listening for popup dismissals, whatever it leads to.
  stopListeningForPopupDismiss();
  const auto row = static_cast<std::size_t>(indexPath.row);
  auto* tracker = env().tracker();
  const bool allRow = !isRootLevel() && hasAllRow_ && row == 0;
  const auto& list = isRootLevel() && indexPath.section == 0 ? topCategories_ : categories_;
  // Guards against a row past the list or a null entry; the All row's null slot is reached only
  // through allRow.
  if (!allRow && (row >= list.size() || !list[row])) return;
  CategoryPtr picked = allRow ? category : list[row];
  // The check covers the blocked category and everything below it; the alert's callback holds a
  // weak pointer, so a closed screen tracks nothing.
  if (isBlockedCategory(picked)) {
    table.deselectRow(indexPath, false);
    if (tracker) tracker->trackEvent("app_Interaction_PI-Search", "View_EroticMessage");
    std::weak_ptr<CategoriesViewController> weak = selfAs<CategoriesViewController>();
    showCategoryBlockedAlert(env(), [weak] {
      if (auto self = weak.lock())
        if (auto* t = self->env().tracker()) t->trackEvent("app_Interaction_PI-Search", "Open_EroticWeb");
    });
    return;
  }
  if (allRow) {
    if (drillDownDisabled) {
      // In pick mode the All row chooses the parent itself: the delegate is told to drop its
      // children, then the level goes back.
      if (auto d = delegate.lock()) d->categoriesHierarchyRemoveChildrenOfCategory(category);
      popLevel();
    } else {
      searchInCategory(category);
      if (tracker) tracker->trackNetMetrixWithCategory(category);
    }
    return;
  }
  if (drillDownDisabled) {
    if (auto d = delegate.lock()) d->selectedCategory(picked);
    popLevel();
    return;
  }
  // In browse mode a category with children opens the next level with the same delegate; only a
  // leaf starts a search.
  if (!picked->children().empty()) {
    if (tracker) tracker->trackNetMetrixWithCategory(picked);
    env().routes().showCategoryBrowser(*this, {.parent = picked, .delegate = delegate});
    return;
  }
  searchInCategory(picked);
  if (tracker) {
    tracker->trackNetMetrixWithCategory(picked);
    tracker->adjustTrackEvent(tracker->attributionToken("search"));
  }
}

void CategoriesViewController::searchInCategory(const CategoryPtr& searchCategory) {
  // Without a context nothing is searched and no screen opens.
  if (!env().hasContext()) return;
  auto list = env().client()->advertDetailList();
  auto search = list->searchParameters();
  // Every earlier criterion is cleared, so the search holds only this category (none for a null
  // one) and the default sort.
  search->clear();
  if (searchCategory) search->setCategoryId(searchCategory->id());
  SearchHelper::setDefautSortOptionForSearchParameters(search);
  // Parameters are saved before the list, and both before the event is tracked and the results
  // list opens.
  search->save();
  list->save();
  if (auto* tracker = env().tracker())
    tracker->trackGoogleEvent("app_Search_KPI", "Browse_Category", std::nullopt, search, nullptr);
  env().routes().showResultsList(*this, {.openedFrom = ListOpenedFromCategoryBrowse});
}

}  // namespace app
