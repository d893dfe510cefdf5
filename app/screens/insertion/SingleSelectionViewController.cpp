/*
 * A pushed list that shows each velmo::Pair's title in a plain table, whose cells are themed by a
 * factory registered in viewDidLoad. setData may come before or after the view loads, because the
 * table reads data_ through numberOfRows and cellForRow. didSelectRow reports the first valid tap
 * to the weak delegate and then pops the screen.
 */
#include "app/screens/insertion/SingleSelectionViewController.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "velmo/models/masterdata/Pair.h"

namespace app {

SingleSelectionViewController::SingleSelectionViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {}

void SingleSelectionViewController::setData(std::vector<std::shared_ptr<velmo::Pair>> data) {
  data_ = std::move(data);
  // Before the view loads there is no table to reload; the table reads data_ when it first loads.
  if (isViewLoaded()) tableView().reloadData();
}

void SingleSelectionViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  auto* theme = &env().theme();
  // The factory captures the theme by pointer, so the theme must outlive the table that creates
  // cells with it.
  tableView().registerCell(kCellIdentifier, [theme](const std::string& identifier) -> ui::TableViewCellPtr {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
    cell->textLabel()->setFont(theme->lightFont14());
    cell->textLabel()->setTextColor(theme->mainTextColor());
    return cell;
  });
  tableView().setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, 0, 1}));
}

int SingleSelectionViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(data_.size()); }

ui::TableViewCellPtr SingleSelectionViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  // A row outside data_ keeps whatever text the dequeued cell already had.
  if (cell && indexPath.row >= 0 && indexPath.row < static_cast<int>(data_.size()))
    cell->textLabel()->setText(data_[static_cast<size_t>(indexPath.row)]->title().value_or(""));
  return cell;
}

void SingleSelectionViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, false);
  // One choice per visit: a second tap while the list goes away reports nothing.
  if (chosen_ || indexPath.row < 0 || indexPath.row >= static_cast<int>(data_.size())) return;
  chosen_ = true;
  // The delegate hears of the pair before the pop; with no navigation controller the screen stays,
  // yet chosen_ still blocks any further choice.
  if (auto d = delegate.lock()) d->didSelectPair(data_[static_cast<size_t>(indexPath.row)]);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace app
