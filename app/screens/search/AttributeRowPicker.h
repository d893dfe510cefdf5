#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/shell/BaseSelectionViewController.h"
#include "platform/ui/TableView.h"

namespace velmo {
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class DUTableView;

// What the pickers of one search-form row share (an attribute's entries, a range's bounds): the row and
// the search they write into (the default list's search when none is handed over), a table of plain
// rows with an optional first row that clears the choice, the checkmark on the chosen row (on each of
// the several an advert's multiple choice holds), the first brought into view when the picker shows.
// Each picker loads its items and writes the pick. Main thread.
class AttributeRowPicker : public BaseSelectionViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
 public:
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;

  ~AttributeRowPicker() override;

  // Set-up before the push. Without a search the picker writes into the default list's search.
  void setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> search) { searchParameters = std::move(search); }
  void setCategoryAttribute(RowPtr row) { categoryAttribute_ = std::move(row); }
  void setIsAnyEnabled(bool enabled) { isAnyEnabled_ = enabled; }
  const RowPtr& categoryAttribute() const { return categoryAttribute_; }
  bool isAnyEnabled() const { return isAnyEnabled_; }

  void viewDidLoad() override;
  // Loads the items, shows the title and brings the checked row into view.
  void viewWillAppear(bool animated) override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // What the rows show, and which one carries the checkmark (the first of several).
  int rowCount() const;
  std::string titleForRow(int row) const;
  std::optional<int> checkedRow() const;
  // Every row that carries the checkmark, top to bottom.
  std::vector<int> checkedRows() const;
  ui::TableView& tableView() const;

 protected:
  struct Table {
    const char* accessibilityIdentifier;
    const char* clearCellIdentifier;
    const char* cellIdentifier;
    // The text key of the first row that clears the choice.
    const char* clearTextKey;
  };
  AttributeRowPicker(ScreenEnvironmentPtr environment, Table table);

  virtual void loadData() = 0;
  virtual std::size_t itemCount() const = 0;
  // The title of an item (an index below itemCount).
  virtual std::string itemTitle(std::size_t index) const = 0;
  virtual std::string pickerTitle() const = 0;

  std::shared_ptr<velmo::VLSearchParameters> search() const;
  // The row of the first item: 1 below the clearing row.
  int firstItemRow() const { return isAnyEnabled_ ? 1 : 0; }
  void popPicker();

  RowPtr categoryAttribute_;
  bool isAnyEnabled_ = false;
  std::optional<std::size_t> selectedIndex_;
  // The search holds a value that no item offers (3.3 rooms an advert held): no row is checked, the
  // clearing row neither.
  bool holdsUnlisted_ = false;
  // Items checked beside selectedIndex_ (the further entries of an advert's multiple choice).
  std::set<std::size_t> alsoChecked_;

 private:
  void bringSelectionIntoView();

  Table table_;
  std::shared_ptr<DUTableView> tableView_;
};

}  // namespace app
