/*
 * Runs the shared table of a row picker. viewDidLoad builds the table with this object as its data
 * source and delegate. viewWillAppear has the subclass load its items, reloads the table and then
 * scrolls the checked row into view. Row numbers are item indexes shifted by firstItemRow, so with
 * the clearing row shown, item i sits at row i + 1. Checkmarks are derived from selectedIndex_,
 * alsoChecked_ and holdsUnlisted_.
 */
#include "app/screens/search/AttributeRowPicker.h"

#include <algorithm>

#include "app/shell/CustomSearchCell.h"
#include "app/shell/DUTableView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"

namespace app {

namespace {

// Both cell identifiers use this factory, so every row is the same themed cell; construct() runs
// before the cell is handed to the table.
ui::TableViewCellPtr makeCell(ApplicationThemeDelegate& theme, const std::string& identifier) {
  auto cell = std::make_shared<CustomSearchCell>(theme, ui::TableViewCellStyle::Default, identifier);
  cell->construct();
  return cell;
}

}  // namespace

AttributeRowPicker::AttributeRowPicker(ScreenEnvironmentPtr environment, Table table)
    : BaseSelectionViewController(std::move(environment)), table_(table) {}

// The table holds this object as raw data source and delegate, so both are cleared in case the
// table outlives the picker.
AttributeRowPicker::~AttributeRowPicker() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

ui::TableView& AttributeRowPicker::tableView() const { return *tableView_; }

// Returns null when no search was handed over and there is no client.
std::shared_ptr<velmo::VLSearchParameters> AttributeRowPicker::search() const {
  if (searchParameters) return searchParameters;
  auto client = env().client();
  return client ? client->advertDetailList()->searchParameters() : nullptr;
}

void AttributeRowPicker::viewDidLoad() {
  BaseSelectionViewController::viewDidLoad();
  auto v = view();
  tableView_ = std::make_shared<DUTableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setBackgroundColor(env().theme().backgroundColor());
  tableView_->setSeparatorColor(env().theme().tableViewCellSeparatorColor());
  tableView_->setRowHeight(kRowHeight);
  // The theme is captured by pointer, so the environment's theme must outlive the table's cell
  // factory.
  auto make = [theme = &env().theme()](const std::string& identifier) { return makeCell(*theme, identifier); };
  tableView_->registerCell(table_.clearCellIdentifier, make);
  tableView_->registerCell(table_.cellIdentifier, make);
  tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, v->bounds().size.width, 1}));
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAccessibilityIdentifier(table_.accessibilityIdentifier);
  v->addSubview(tableView_);
}

void AttributeRowPicker::viewWillAppear(bool animated) {
  BaseSelectionViewController::viewWillAppear(animated);
  // Items are loaded before the title and the reload, so the row count and the checkmarks reflect
  // them.
  loadData();
  setTitle(pickerTitle());
  navigationItem().setTitle(title());
  std::weak_ptr<AttributeRowPicker> weak = selfAs<AttributeRowPicker>();
  // The scroll waits for the reload to finish; the weak capture skips it if the picker is gone by
  // then.
  tableView_->reloadDataWithCompletion([weak] {
    if (auto self = weak.lock()) self->bringSelectionIntoView();
  });
}

int AttributeRowPicker::rowCount() const { return static_cast<int>(itemCount()) + firstItemRow(); }

std::string AttributeRowPicker::titleForRow(int row) const {
  if (isAnyEnabled_ && row == 0) return text(table_.clearTextKey);
  // A row past the items, or a negative one that wraps to a huge size_t, gets an empty title.
  const auto index = static_cast<std::size_t>(row - firstItemRow());
  return index < itemCount() ? itemTitle(index) : "";
}

// For example, with the clearing row and selectedIndex_ 2, row 3 is checked. With no selection,
// the clearing row is checked unless the search holds an unlisted value; without a clearing row,
// nothing is.
std::optional<int> AttributeRowPicker::checkedRow() const {
  if (selectedIndex_) return static_cast<int>(*selectedIndex_) + firstItemRow();
  if (isAnyEnabled_ && !holdsUnlisted_) return 0;
  return std::nullopt;
}

std::vector<int> AttributeRowPicker::checkedRows() const {
  // The set drops a row counted twice and keeps the rows in ascending order.
  std::set<int> rows;
  if (auto first = checkedRow()) rows.insert(*first);
  for (const auto index : alsoChecked_) rows.insert(static_cast<int>(index) + firstItemRow());
  return {rows.begin(), rows.end()};
}

int AttributeRowPicker::numberOfRows(ui::TableView&, int) { return rowCount(); }

ui::TableViewCellPtr AttributeRowPicker::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(isAnyEnabled_ ? table_.clearCellIdentifier : table_.cellIdentifier);
  // No dequeued cell is passed on as it is, with nothing configured.
  if (!cell) return cell;
  auto& theme = env().theme();
  const auto title = titleForRow(indexPath.row);
  cell->textLabel()->setFont(theme.lightFont14());
  cell->textLabel()->setTextColor(theme.mainTextColor());
  cell->textLabel()->setText(title);
  cell->setAccessibilityLabel(title);
  const auto checked = checkedRows();
  tableViewCell(*cell, std::find(checked.begin(), checked.end(), indexPath.row) != checked.end());
  return cell;
}

void AttributeRowPicker::bringSelectionIntoView() {
  if (!selectedIndex_) return;
  const int row = static_cast<int>(*selectedIndex_) + firstItemRow();
  // Row 0 is already at the top, so it is not scrolled to. Only selectedIndex_ is brought into
  // view, never alsoChecked_.
  if (row == 0) return;
  tableView_->selectRow(ui::IndexPath{0, row}, true, ui::TableViewScrollPosition::Middle);
  changeTableContentOffsetIfNesessary(*tableView_);
}

void AttributeRowPicker::popPicker() {
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace app
