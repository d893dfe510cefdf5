/*
 * Builds a table that fills the screen and makes the controller its data source and delegate. The
 * first appearance loads the table's data, and later appearances clear the selected row. The base
 * data-source answers give an empty table.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Device.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style) : style_(style) {}

TableViewController::~TableViewController() {
  // The table may outlive its controller (someone else may hold the view): it must not call back.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

TableView& TableViewController::tableView() {
  // view() runs loadView when no view is loaded yet, so table_ is set before it is dereferenced
  // here.
  view();
  return *table_;
}

void TableViewController::loadView() {
  table_ = std::make_shared<TableView>(Rect{{0, 0}, Device::current().screenSize}, style_);
  table_->setAutoresizingMask(FlexibleSize);
  table_->setDataSource(this);
  table_->setDelegate(this);
  setView(table_);
}

void TableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The first appearance only loads the data, since no row can be selected before that.
  if (!loadedOnce_) {
    loadedOnce_ = true;
    table_->reloadData();
    return;
  }
  if (clearsSelection_) {
    if (auto selected = table_->indexPathForSelectedRow()) table_->deselectRow(*selected, animated);
  }
}

// Subclasses override these two answers. Zero rows means cellForRow is never needed.
int TableViewController::numberOfRows(TableView&, int) { return 0; }

TableViewCellPtr TableViewController::cellForRow(TableView&, IndexPath) { return nullptr; }

}  // namespace ui
