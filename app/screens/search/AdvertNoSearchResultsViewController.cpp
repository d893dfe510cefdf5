/*
 * Lays a one-row table over the result list when a search shows nothing and passes the row's
 * button taps on to a delegate. viewDidLoad builds the table over the whole view, registers the
 * themed cell and makes this controller its data source and delegate. Each reload calls cellForRow
 * again, which fills the cell from the current content. The delegate is held weakly, so a tap that
 * comes after the list is gone does nothing.
 */
#include "app/screens/search/AdvertNoSearchResultsViewController.h"

#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"

namespace app {

AdvertNoSearchResultsViewController::AdvertNoSearchResultsViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

AdvertNoSearchResultsViewController::~AdvertNoSearchResultsViewController() {
  // The table is a subview and can outlive this controller, so its data source and delegate are
  // cleared here to keep it from calling back into a destroyed object.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void AdvertNoSearchResultsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto v = view();
  tableView_ = std::make_shared<ui::TableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setSeparatorColor(ui::Color::clear());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setBackgroundColor(env().theme().backgroundColor());
  registerThemedCell<NoSearchResultsCell>(*tableView_, NoSearchResultsCell::nameOfCell(), env().theme());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  v->addSubview(tableView_);
}

void AdvertNoSearchResultsViewController::reload() {
  if (tableView_) tableView_->reloadData();
}

int AdvertNoSearchResultsViewController::numberOfRows(ui::TableView&, int) { return 1; }

ui::TableViewCellPtr AdvertNoSearchResultsViewController::cellForRow(ui::TableView& tableView, ui::IndexPath) {
  // A dequeued cell that is not a NoSearchResultsCell gives no cell at all.
  auto cell = std::dynamic_pointer_cast<NoSearchResultsCell>(tableView.dequeueReusableCell(NoSearchResultsCell::nameOfCell()));
  if (!cell) return nullptr;
  // The content is read on each call, so a setContent call takes effect at the next reload.
  cell->setTexts([this](const std::string& key) { return text(key); }, content_);
  // The cell's buttons call back into this controller, which forwards each tap to delegate_.
  cell->setDelegate(selfAs<AdvertNoSearchResultsViewController>());
  cell->setBackgroundColor(ui::Color::clear());
  return cell;
}

double AdvertNoSearchResultsViewController::heightForRow(ui::TableView&, ui::IndexPath) {
  return NoSearchResultsCell::kHeight;
}

void AdvertNoSearchResultsViewController::openNewSearch() {
  // Once the weakly held delegate is gone, the tap is dropped.
  if (auto delegate = delegate_.lock()) delegate->openNewSearch();
}

void AdvertNoSearchResultsViewController::saveSearchJob() {
  if (auto delegate = delegate_.lock()) delegate->saveSearchJob();
}

void AdvertNoSearchResultsViewController::retrySearch() {
  if (auto delegate = delegate_.lock()) delegate->retrySearch();
}

}  // namespace app
