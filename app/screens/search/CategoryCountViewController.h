#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BaseViewController.h"
#include "platform/ui/TableView.h"
#include "velmo/models/counts/VLCategoryCount.h"

namespace velmo {
class VLSearchCounts;
}

namespace app {

class CategoryCountViewDelegate;

// The hit counts of the current search per category, largest first (miscellaneous last), under an All
// row; a tap narrows the search being edited to that category and asks the delegate to search again.
// Opened modally by the results list through the hit-counts route, which hands the counts and the delegate.
class CategoryCountViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
 public:
  CategoryCountViewController(ScreenEnvironmentPtr environment, std::shared_ptr<velmo::VLSearchCounts> counts,
                              std::weak_ptr<CategoryCountViewDelegate> delegate);
  ~CategoryCountViewController() override;

  static const char* nameOfController() { return "CategoryCountViewController"; }

  const std::shared_ptr<velmo::VLSearchCounts>& searchCounts() const { return searchCounts_; }
  const std::vector<velmo::VLCategoryCount>& categoryCounts() const { return categoryCounts_; }

  void buttonCloseTapped();
  void buttonBackTapped();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  ui::TableView* tableView() const { return tableView_.get(); }
  // The counter text of a row (0: the All row).
  std::optional<std::string> counterForRow(int row) const;

 private:
  // Rebuilds the rows and reloads the table.
  void setSearchCounts(std::shared_ptr<velmo::VLSearchCounts> counts);

  std::weak_ptr<CategoryCountViewDelegate> delegate_;
  std::shared_ptr<velmo::VLSearchCounts> searchCounts_;
  std::vector<velmo::VLCategoryCount> categoryCounts_;
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace app
