#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/search/AttributeInputViewDelegate.h"
#include "app/screens/common/CategoriesViewDelegate.h"
#include "app/screens/search/FromToTableViewCell.h"
#include "app/screens/routes/RefusedRange.h"
#include "app/screens/search/VLAttributeEntriesCell.h"
#include "app/screens/search/VLAttributeInputCell.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/CellFactory.h"
#include "app/shell/MenuScreen.h"
#include "platform/ui/TableView.h"

namespace ui {
class Button;
class SearchBar;
class View;
}  // namespace ui
namespace velmo {
class AttributeOption;
class VLAttribute;
class VLCategory;
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class Menu;
class SearchViewDelegate;

// The search form: the category path (one row per level, an open level where a choice is still to be
// made) and the filters of the category followed by the general ones, over the search of the "default"
// list. Menu mode: pushed by a home row, starts in its category and pushes the results list. Refine mode:
// presented by the results list, which takes the search over; Cancel restores the search it backed up.
// The advert number typed here is the form's own until a search hands it to the results list; one the
// picker refused stays on its row, red, and a search says why instead of running without it. So does a
// bound of a range that its input refused.
// Main thread.
class SearchViewController : public BaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public AttributeEntriesCellDelegate,
                             public FromToTableViewCellDelegate,
                             public AdvertNumberOwner,
                             public AttributeInputViewDelegate,
                             public CategoriesViewDelegate,
                             public MenuScreen {
 public:
  using CategoryPtr = std::shared_ptr<velmo::VLCategory>;
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;
  static const char* nameOfController() { return "SearchViewController"; }
  static constexpr const char* kStoryboard = "SearchStoryboard_iPhone";

  explicit SearchViewController(ScreenEnvironmentPtr environment);
  ~SearchViewController() override;

  // Set by the opener before the view loads.
  void setMenu(std::shared_ptr<Menu> menu) override;
  const std::shared_ptr<Menu>& menu() const { return menu_; }
  void setIsRefineSearch(bool refine) { isRefineSearch_ = refine; }
  bool isRefineSearch() const { return isRefineSearch_; }
  void setDelegate(std::weak_ptr<SearchViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void willMoveToParentViewController(ui::ViewController* parent) override;

  void initCategory();
  void rebuildSearch();
  void reloadTableView();
  bool isSearchCriteriaAvailable() const;
  void buttonSearchTapped();
  void buttonResetTapped();
  void resetSearch();
  void resetFilterAttributes();
  void buttonCloseTapped();
  void revertSearchParameters();
  // Refine mode's Cancel: restores the backed-up search, then closes the form.
  void dismissView();

  // The category browser's answers in pick mode.
  void selectedCategory(const CategoryPtr& category) override;
  void categoriesHierarchyRemoveChildrenOfCategory(const CategoryPtr& category) override;
  // position: an index into categoriesHierarchy().
  void categoriesHierarchyRemoveCategoryAtIndex(std::size_t position);

  // From the rows and pickers.
  void reloadSelectedChildrenForAttribute(const std::shared_ptr<velmo::VLAttribute>& attribute) override;
  void didSelectCategoryAttribute(const RowPtr& row, bool isFrom) override;
  void advertNumberChanged(const std::string& advertNumber) override;
  void advertNumberRefused(const std::string& text) override;
  void resetAdvertNumber() override;
  const std::string& advertNumber() const { return advertNumber_; }
  // The text the picker last refused as the advert number, while it stands on the form.
  const std::optional<std::string>& refusedAdvertNumber() const { return refusedAdvertNumber_; }
  // The texts a range's input last refused, by attribute id, while they stand on the form.
  const std::map<std::int32_t, RefusedRange>& refusedRanges() const { return refusedRanges_; }

  // Data source and delegate.
  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  const std::vector<CategoryPtr>& categoriesHierarchy() const { return categoriesHierarchy_; }
  const std::vector<RowPtr>& populateAttributes() const { return populateAttributes_; }
  const std::shared_ptr<velmo::VLSearchParameters>& searchParameters() const { return searchParameters_; }
  ui::TableView& tableView() const { return *tableView_; }
  ui::SearchBar* txtKeyword() const { return txtKeyword_.get(); }
  ui::Button& searchButton() const { return *searchButton_; }

 private:
  // The row's position in categoriesHierarchy (menu mode hides the top level).
  std::size_t hierarchyPosition(int row) const;
  bool hasKeywordBar() const;
  void setupUI();
  void buildHeaderView();
  std::shared_ptr<ui::View> buildFooterView();
  SearchFormCellContext cellContext();
  void saveList();
  void endKeywordEditing();
  void rangeLeft(std::int32_t attributeId, const RefusedRange& refused);
  // Forgets the refused texts of the ranges that have no row in the form (all: every range).
  void forgetRefusedRanges(bool all);
  void forgetRefusedCategoryRanges();
  // Why the search cannot run as the form stands: a refused advert number or bound; false when it can.
  bool showRefusedCriterion();

  std::shared_ptr<Menu> menu_;
  bool isRefineSearch_ = false;
  std::weak_ptr<SearchViewDelegate> delegate_;
  std::shared_ptr<velmo::VLSearchParameters> searchParameters_;
  std::vector<CategoryPtr> categoriesHierarchy_;  // null: the open level
  std::vector<RowPtr> populateAttributes_;
  std::vector<std::shared_ptr<velmo::AttributeOption>> radiusOptions_, roomOptions_, cantonOptions_;
  std::shared_ptr<CellFactory<FromToTableViewCell>> fromToCellFactory_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::SearchBar> txtKeyword_;
  std::shared_ptr<ui::Button> searchButton_;
  std::string advertNumber_;
  std::optional<std::string> refusedAdvertNumber_;
  std::map<std::int32_t, RefusedRange> refusedRanges_;
};

}  // namespace app
