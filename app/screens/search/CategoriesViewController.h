#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/shell/BaseSelectionViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TableView.h"

namespace kit {
class DVJsonRequestOperation;
class DVOperationObserverAdapter;
}  // namespace kit

namespace velmo {
class VLCategory;
class VLSearchCounts;
}  // namespace velmo

namespace app {

class CategoriesViewDelegate;

// One level of the category tree with the hit count of each category. Browse mode (the home screen):
// a category with children opens the next level, a leaf or a level's All row searches in it. Pick mode
// (the search form, the insertion form): a tap hands the category to the delegate and goes back.
// Category 15 is never searched or picked. Every level is pushed on its opener's stack.
class CategoriesViewController : public BaseSelectionViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  using CategoryPtr = std::shared_ptr<velmo::VLCategory>;

  explicit CategoriesViewController(ScreenEnvironmentPtr environment);
  ~CategoriesViewController() override;

  static const char* nameOfController() { return "CategoriesViewController"; }

  // The parent whose children this level lists (none: the root), pick mode, and whether the insertion
  // form opened it (then there are no counts at all).
  void setCategory(CategoryPtr category, bool drillDownDisabled, bool fromNewAd);
  std::weak_ptr<CategoriesViewDelegate> delegate;
  CategoryPtr category;
  bool drillDownDisabled = false;
  bool fromNewAd = false;

  void buttonBackTapped();
  void buttonCloseTapped();
  void popvaneDismissNotification();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void didMoveToParentViewController(ui::ViewController* parent) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // The level as built at the last appearance.
  const std::vector<CategoryPtr>& topCategories() const { return topCategories_; }
  const std::vector<CategoryPtr>& categories() const { return categories_; }
  bool hasAllRow() const { return hasAllRow_; }
  ui::TableView* tableView() const { return tableView_.get(); }
  const std::shared_ptr<velmo::VLSearchCounts>& searchCounts() const { return vlSearchCounts_; }
  bool isListeningForPopupDismiss() const { return popvaneSubscription_.isActive(); }
  // The counter text of a row: none before a reply, for category 15 and without counts.
  std::optional<std::string> counterFor(const CategoryPtr& rowCategory, bool isAllRow) const;

 private:
  bool isRootLevel() const { return !topCategories_.empty(); }
  void buildLevel();
  void startCountRequests();
  void cancelCountRequests();
  // The parents of the top categories that are no root categories: a count reply lists only the
  // children of the category asked for.
  std::vector<std::int32_t> topCategoryParentIds() const;
  void startListeningForPopupDismiss();
  void stopListeningForPopupDismiss();
  void searchInCategory(const CategoryPtr& searchCategory);
  void popLevel();

  std::vector<CategoryPtr> topCategories_;
  std::vector<CategoryPtr> categories_;  // at a sub level the children, the All row before them
  bool hasAllRow_ = false;
  std::shared_ptr<velmo::VLSearchCounts> vlSearchCounts_;
  std::shared_ptr<kit::DVJsonRequestOperation> categoriesCountOperation_;
  std::shared_ptr<kit::DVOperationObserverAdapter> categoriesCountOperationObserver_;
  // At the root, the requests for the top categories' parents, and the parents whose reply came.
  std::vector<std::shared_ptr<kit::DVJsonRequestOperation>> parentCountOperations_;
  std::set<std::int32_t> answeredParents_;
  platform::Subscription popvaneSubscription_;
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace app
