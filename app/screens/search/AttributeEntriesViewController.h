#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BaseSelectionViewController.h"
#include "platform/ui/TableView.h"

namespace velmo {
class AttributeOption;
class VLAttributeEntry;
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class DUTableView;

// Picks one entry of a selection attribute, or one option of a general row (radius, canton), for the
// search it is handed; an optional first "All" row clears the choice. The pick is written at once and
// the picker pops. Opened by the search form and the insertion form. Main thread.
class AttributeEntriesViewController : public BaseSelectionViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
 public:
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;
  using EntryPtr = std::shared_ptr<velmo::VLAttributeEntry>;
  using OptionPtr = std::shared_ptr<velmo::AttributeOption>;

  explicit AttributeEntriesViewController(ScreenEnvironmentPtr environment);
  ~AttributeEntriesViewController() override;

  static const char* nameOfController() { return "AttributeEntriesViewController"; }

  // Set-up before the push. Without a search the picker writes into the default list's search.
  void setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> search) { searchParameters = std::move(search); }
  void setCategoryAttribute(RowPtr row) { categoryAttribute_ = std::move(row); }
  void setIsAnyEnabled(bool enabled) { isAnyEnabled_ = enabled; }
  const RowPtr& categoryAttribute() const { return categoryAttribute_; }
  bool isAnyEnabled() const { return isAnyEnabled_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // What the rows show, and which one carries the checkmark.
  int rowCount() const;
  std::string titleForRow(int row) const;
  std::optional<int> checkedRow() const;
  ui::TableView& tableView() const;

 private:
  std::shared_ptr<velmo::VLSearchParameters> search() const;
  bool isGeneral() const;
  void loadData();
  void bringSelectionIntoView();
  int firstEntryRow() const { return isAnyEnabled_ ? 1 : 0; }

  RowPtr categoryAttribute_;
  bool isAnyEnabled_ = false;
  // A general row lists options, a category attribute its entries.
  std::vector<EntryPtr> entries_;
  std::vector<OptionPtr> options_;
  std::optional<std::size_t> selectedIndex_;
  std::shared_ptr<DUTableView> tableView_;
};

}  // namespace app
