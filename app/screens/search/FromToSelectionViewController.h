#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BaseSelectionViewController.h"
#include "platform/ui/TableView.h"
#include "velmo/models/search/VLRange.h"

namespace velmo {
class AttributeOption;
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class DUTableView;

// Picks one bound of a numeric range (the lower one when isFrom) from the row's options, sorted by value,
// with an optional first "Any" row that opens the bound. The new range goes straight into the search it
// is handed (bounds swapped when from > to > 0; (0, 0) removes it) and the picker pops. Main thread.
class FromToSelectionViewController : public BaseSelectionViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
 public:
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;
  using OptionPtr = std::shared_ptr<velmo::AttributeOption>;

  explicit FromToSelectionViewController(ScreenEnvironmentPtr environment);
  ~FromToSelectionViewController() override;

  static const char* nameOfController() { return "FromToSelectionViewController"; }

  // Set-up before the push. Without a search the picker writes into the default list's search.
  void setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> search) { searchParameters = std::move(search); }
  void setCategoryAttribute(RowPtr row) { categoryAttribute_ = std::move(row); }
  void setIsAnyEnabled(bool enabled) { isAnyEnabled_ = enabled; }
  void setIsFrom(bool isFrom) { isFrom_ = isFrom; }
  const RowPtr& categoryAttribute() const { return categoryAttribute_; }
  bool isAnyEnabled() const { return isAnyEnabled_; }
  bool isFrom() const { return isFrom_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  int rowCount() const;
  std::string titleForRow(int row) const;
  std::optional<int> checkedRow() const;
  const velmo::VLRange& selectedRange() const { return selectedRange_; }
  ui::TableView& tableView() const;

 private:
  std::shared_ptr<velmo::VLSearchParameters> search() const;
  void loadData();
  void bringSelectionIntoView();
  int firstOptionRow() const { return isAnyEnabled_ ? 1 : 0; }

  RowPtr categoryAttribute_;
  bool isAnyEnabled_ = false;
  bool isFrom_ = true;
  std::vector<OptionPtr> entries_;
  std::optional<std::size_t> selectedIndex_;
  velmo::VLRange selectedRange_;
  std::shared_ptr<DUTableView> tableView_;
};

}  // namespace app
