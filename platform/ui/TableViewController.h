#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A screen whose view is a table, with the controller as its data source and delegate. The first
// appearance loads the data; later appearances deselect the selected row, animated (unless
// clearsSelectionOnViewWillAppear is off). Subclasses answer the data-source calls.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
  ~TableViewController() override;

  // Loads the view first when needed.
  TableView& tableView();
  TableViewStyle tableViewStyle() const { return style_; }

  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool value) { clearsSelection_ = value; }

  void loadView() override;
  void viewWillAppear(bool animated) override;

  int numberOfRows(TableView& tableView, int section) override;
  TableViewCellPtr cellForRow(TableView& tableView, IndexPath indexPath) override;

 private:
  TableViewStyle style_;
  std::shared_ptr<TableView> table_;
  bool clearsSelection_ = true;
  bool loadedOnce_ = false;
};

}  // namespace ui
