#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/shell/BaseSelectionViewController.h"
#include "platform/ui/TableView.h"

namespace velmo {
class SearchSortEntry;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class DUTableView;
class SortViewDelegate;

// The sort options that fit the list's search, the one in force checked; another choice goes into the
// search parameters (not stored here) and the delegate searches again. Opened modally by the results
// list and the seller's list through the sort route, which hands both when it makes the screen.
class SortViewController : public BaseSelectionViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  SortViewController(ScreenEnvironmentPtr environment, std::shared_ptr<velmo::VLSearchParameters> search,
                     std::weak_ptr<SortViewDelegate> delegate);
  ~SortViewController() override;

  static const char* nameOfController() { return "SortViewController"; }

  void buttonCloseTapped();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  const std::vector<std::shared_ptr<velmo::SearchSortEntry>>& sortOptions() const { return sortOptions_; }
  std::size_t selectedIndex() const { return selectedIndex_; }
  ui::TableView* tableView() const;

 private:
  std::weak_ptr<SortViewDelegate> delegate_;
  std::vector<std::shared_ptr<velmo::SearchSortEntry>> sortOptions_;
  std::size_t selectedIndex_ = kNotFound;
  std::shared_ptr<DUTableView> tableView_;
};

}  // namespace app
