/*
 * Runs the place search for an advert's address. Text typed into the search bar in the navigation
 * bar is trimmed and, after a delay, looked up by zip through a VLLocationList whose answer fills
 * the table. A generation counter cancels delayed lookups: each keystroke, each disappearance and
 * closing increase it, and a delayed block whose captured generation no longer matches does
 * nothing. The keyboard and operation registrations are made in viewWillAppear and dropped in
 * viewWillDisappear and closeView, and the keyboard's height shrinks the table. Selecting a row or
 * pressing search reports the place to the weakly held delegate and dismisses the screen; closed_
 * makes sure closing happens only once and blocks later lookups and selections.
 */
#include "app/screens/insertion/AreasViewController.h"

#include <algorithm>

#include "app/screens/insertion/AreasViewDelegate.h"
#include "app/screens/insertion/CityCell.h"
#include "app/screens/insertion/NoCityCell.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/StringExtended.h"
#include "platform/MainQueue.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "velmo/models/geo/VLLocationList.h"

namespace app {

AreasViewController::AreasViewController(ScreenEnvironmentPtr environment)
    : BaseSelectionViewController(std::move(environment)) {}

AreasViewController::~AreasViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void AreasViewController::setLocation(std::optional<velmo::VLLocation> location) { location_ = std::move(location); }

void AreasViewController::viewDidLoad() {
  BaseSelectionViewController::viewDidLoad();
  createOperationObserver();
  theming();
}

// A new location list is created each time the view loads. The observation on it is made only in
// viewWillAppear, so any old observation is simply dropped here.
void AreasViewController::createOperationObserver() {
  observation_.reset();
  locationList_ = velmo::VLLocationList::create();
}

void AreasViewController::theming() {
  auto& t = env().theme();
  auto v = view();
  v->setBackgroundColor(ui::Color::white());

  searchBar_ = std::make_shared<ui::SearchBar>(ui::Rect{0, 0, v->bounds().size.width, kSearchBarHeight});
  searchBar_->setBackgroundImage(nullptr);
  searchBar_->setBarTintColor(t.navigationBarColor());
  searchBar_->setShowsCancelButton(true);
  searchBar_->setCancelButtonTitle(text("apps.action.cancel"));
  searchBar_->setPlaceholder(text("search.ziporcity"));
  searchBar_->setSearchFieldBackgroundImage(t.backgroundImageForTextFieldOnSearchBar());
  searchBar_->setAccessibilityIdentifier("search.ziporcity");
  auto& field = searchBar_->searchField();
  field.setAutocorrection(false);
  field.setTextColor(t.mainTextColor());
  field.setFont(t.lightFont14());
  field.setPlaceholderColor(t.placeHolderColor());
  field.setReturnKeyType(ui::ReturnKeyType::Search);
  field.setKeyboardType(ui::KeyboardType::DecimalPad);

  // The search bar's callbacks capture a weak pointer; a callback that arrives after the
  // controller is gone does nothing.
  std::weak_ptr<AreasViewController> weak = selfAs<AreasViewController>();
  searchBar_->delegate.textDidChange = [weak](ui::SearchBar&, const std::string& text) {
    if (auto self = weak.lock()) self->changedText(text);
  };
  searchBar_->delegate.cancelButtonClicked = [weak](ui::SearchBar&) {
    if (auto self = weak.lock()) self->closeView();
  };
  searchBar_->delegate.searchButtonClicked = [weak](ui::SearchBar&) {
    if (auto self = weak.lock()) self->searchBarSearchButtonClicked();
  };
  searchBar_->delegate.didBeginEditing = [weak](ui::SearchBar& bar) {
    auto self = weak.lock();
    if (!self) return;
    // Focusing an empty field shows no rows (history mode), while a prefilled field shows its
    // results.
    self->isShowHistory_ = bar.text().empty();
    self->tableView_->reloadData();
  };
  searchBar_->delegate.shouldChangeText = [weak](ui::SearchBar&, ui::TextRange range, const std::string&) {
    auto self = weak.lock();
    if (!self) return true;
    // Deleting the only character empties the list at once; the text change then settles the state.
    if (range.length == 0) {
      // An insertion, where nothing is replaced, leaves history mode so that results can show.
      self->isShowHistory_ = false;
    } else if (range.location == 0 && range.length == 1) {
      self->isShowHistory_ = true;
      self->tableView_->reloadData();
    }
    return true;
  };
  searchBarContainer_ = std::make_shared<ui::View>(ui::Rect{0, 20, v->bounds().size.width, kSearchBarHeight});
  searchBarContainer_->setBackgroundColor(ui::Color::clear());
  searchBarContainer_->addSubview(searchBar_);
  layoutSearchBar();
  navigationItem().setTitleView(searchBarContainer_);

  tableView_ = std::make_shared<ui::TableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleWidth);
  tableView_->setBackgroundColor(ui::Color::white());
  registerThemedCell<CityCell>(*tableView_, CityCell::nameOfCell(), env().theme(), CellStep::AwakeFromNib);
  registerThemedCell<NoCityCell>(*tableView_, NoCityCell::nameOfCell(), env().theme(), CellStep::AwakeFromNib);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  // No separators under the last row.
  tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, 0, 0}));
  tableView_->setAccessibilityIdentifier("AreasTable");
  v->addSubview(tableView_);
}

void AreasViewController::layoutSearchBar() {
  // As wide as the stack it stands in, which on the tablet is the column it covers, not the window.
  double width = view()->bounds().size.width;
  if (auto* nav = navigationController())
    if (auto* navView = nav->viewIfLoaded()) width = navView->bounds().size.width;
  // The view has no width yet at this point; viewDidLayoutSubviews calls this again on the next
  // pass.
  if (width <= 0) return;
  searchBarContainer_->setFrame({0, 20, width, kSearchBarHeight});
  searchBar_->setFrame({env().isPad() ? -5.0 : 0.0, 0, width - 7, kSearchBarHeight});
}

void AreasViewController::viewWillAppear(bool animated) {
  BaseSelectionViewController::viewWillAppear(animated);
  layoutSearchBar();
  // Earlier subscriptions are dropped first so that a second appearance does not register twice.
  removeRegistrations();
  std::weak_ptr<AreasViewController> weak = selfAs<AreasViewController>();
  auto& center = env().platformNotifications();
  keyboardShowSubscription_ =
      center.subscribe<ui::Keyboard::WillShowNotification>([weak](const ui::Keyboard::WillShowNotification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
      });
  keyboardHideSubscription_ =
      center.subscribe<ui::Keyboard::WillHideNotification>([weak](const ui::Keyboard::WillHideNotification& n) {
        if (auto self = weak.lock()) self->keyboardWillHide(n);
      });
  observation_ = kit::Observation::observe(
      locationList_, &velmo::VLLocationList::addObserverForGetLocationsOperation,
      &velmo::VLLocationList::removeObserverForGetLocationsOperation,
      kit::Observation::bind(selfAs<AreasViewController>(),
                             kit::OwnerCallbacks<AreasViewController>{
                                 .success =
                                     [](AreasViewController& self, const auto&, std::int32_t) {
                                       // The matches are copied out of the list, so later reads do
                                       // not depend on the list staying the same.
                                       self.lastMatches_ = self.locationList_->locations();
                                       // A text typed since waits for its own answer.
                                       self.answered_ = !self.lookupWaiting_;
                                       self.tableView_->reloadData();
                                     }}));
}

void AreasViewController::viewDidAppear(bool animated) {
  BaseSelectionViewController::viewDidAppear(animated);
  // The keyboard is raised only after appearing, once any preset place has filled the bar.
  showKeyboard();
}

void AreasViewController::viewWillDisappear(bool animated) {
  BaseSelectionViewController::viewWillDisappear(animated);
  // A lookup still waiting for its delay goes with the screen.
  cancelPendingLookup();
  removeRegistrations();
}

void AreasViewController::viewDidLayoutSubviews() {
  BaseSelectionViewController::viewDidLayoutSubviews();
  if (!tableView_) return;
  layoutSearchBar();
  auto frame = tableView_->frame();
  // For example, a view 700 tall with the table at y 0 and a keyboard 300 tall gives a table 400
  // tall; the clamp keeps the height from going negative.
  frame.size.height = std::max(0.0, view()->bounds().size.height - keyboardHeight_ - frame.origin.y);
  tableView_->setFrame(frame);
}

void AreasViewController::removeRegistrations() {
  keyboardShowSubscription_.reset();
  keyboardHideSubscription_.reset();
  observation_.reset();
}

void AreasViewController::showKeyboard() {
  if (location_) {
    // An opened place shows its zip and is looked up at once, without the delay that typed text
    // gets.
    const std::string zip = location_->zipCode.value_or("");
    searchBar_->setText(zip);
    isShowHistory_ = Helper::isEmptyText(zip);
    search(zip);
  }
  if (searchBar_->canBecomeFirstResponder()) searchBar_->becomeFirstResponder();
}

void AreasViewController::search(const std::string& text) {
  // A direct lookup clears the waiting flag, so its answer counts as answered when it arrives.
  lookupWaiting_ = false;
  answered_ = false;
  locationList_->asyncGetLocationsWithZip(text);
}

void AreasViewController::changedText(const std::string& text) {
  // When the helper yields no value, the screen goes back to history mode and no lookup is
  // scheduled.
  const auto trimmed = StringExtended::stringByRemovingNewLinesAndWhitespace(text);
  if (!trimmed) {
    isShowHistory_ = true;
    tableView_->reloadData();
    return;
  }
  isShowHistory_ = false;
  // Only the last keystroke's lookup runs: each key replaces the one still waiting.
  cancelPendingLookup();
  lookupWaiting_ = true;
  answered_ = false;
  // For example, typing 1 then 2 quickly: the first key raises the generation to 1 and its block
  // captures 1; the second raises it to 2 and captures 2. When the first block fires 0.4 s later
  // it sees 1 ≠ 2 and returns, so only 12 is searched.
  const auto generation = lookupGeneration_;
  std::weak_ptr<AreasViewController> weak = selfAs<AreasViewController>();
  platform::MainQueue::shared().postAfter(kLookupDelay, [weak, generation, zip = *trimmed] {
    auto self = weak.lock();
    // A screen that has closed, or a newer keystroke, makes this block do nothing.
    if (!self || self->closed_ || generation != self->lookupGeneration_) return;
    self->search(zip);
  });
  // Matches from an earlier answer stay visible until the new one arrives; the no-result row stays
  // hidden because answered_ is false.
  tableView_->reloadData();
}

void AreasViewController::closeView() {
  // The flag makes closing happen once, even when a row tap and the search key both arrive.
  if (closed_) return;
  closed_ = true;
  cancelPendingLookup();
  searchBar_->resignFirstResponder();
  removeRegistrations();
  // The screen is presented inside its own navigation stack, so the whole stack is dismissed;
  // without one, the screen dismisses itself.
  if (auto* nav = navigationController()) nav->dismissViewController(true);
  else dismissViewController(true);
}

void AreasViewController::searchBarSearchButtonClicked() {
  // The search key picks the first match. With no matches the screen still closes but reports
  // nothing.
  if (lastMatches_ && !lastMatches_->empty()) {
    if (auto d = delegate_.lock()) d->selectedLocation(lastMatches_->front());
  }
  closeView();
  searchBar_->setText("");
  searchBar_->resignFirstResponder();
}

void AreasViewController::keyboardWillShow(const ui::Keyboard::WillShowNotification& notification) {
  // The keyboard's end frame is converted into the view's coordinates and only its height is kept;
  // relaying out then shortens the table.
  keyboardHeight_ = view()->convertRectFrom(notification.frameEnd, nullptr).size.height;
  viewDidLayoutSubviews();
}

void AreasViewController::keyboardWillHide(const ui::Keyboard::WillHideNotification&) {
  keyboardHeight_ = 0;
  viewDidLayoutSubviews();
}

// A missing zip or name compares as an empty string, so two places that both lack a zip and share
// a name count as equal.
bool AreasViewController::compareEqualLocation(const velmo::VLLocation& a, const velmo::VLLocation& b) {
  return a.zipCode.value_or("") == b.zipCode.value_or("") && a.name.value_or("") == b.name.value_or("");
}

bool AreasViewController::showsPlaces() const { return lastMatches_ && !lastMatches_->empty(); }

int AreasViewController::numberOfRows(ui::TableView&, int) {
  // History mode and an empty bar show no rows, whatever matches an earlier lookup left behind.
  if (isShowHistory_ || !searchBar_ || Helper::isEmptyText(searchBar_->text())) return 0;
  if (showsPlaces()) return static_cast<int>(lastMatches_->size());
  // "No place found" only once the text's lookup has answered with none.
  return answered_ ? 1 : 0;
}

double AreasViewController::rowWidth() const {
  // On the tablet, rows have a fixed width; elsewhere the width is the window's, then the view's,
  // or 0 when neither exists.
  if (env().isPad()) return CityCell::kTabletWidth;
  if (auto* w = env().window()) return w->bounds().size.width;
  if (auto* v = viewIfLoaded()) return v->bounds().size.width;
  return 0;
}

double AreasViewController::heightForRow(ui::TableView&, ui::IndexPath indexPath) {
  // Any row outside the matches, which is the single no-result row, gets the fixed NoCityCell
  // height.
  if (!showsPlaces() || indexPath.row < 0 || indexPath.row >= static_cast<int>(lastMatches_->size()))
    return NoCityCell::kRowHeight;
  return CityCell::heightForKeywordCellWithLocation((*lastMatches_)[static_cast<size_t>(indexPath.row)],
                                                    env().theme().regularFont14(), rowWidth());
}

ui::TableViewCellPtr AreasViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (showsPlaces() && indexPath.row >= 0 && indexPath.row < static_cast<int>(lastMatches_->size())) {
    // The static cast relies on the identifier having been registered with CityCell in theming.
    auto cell = std::static_pointer_cast<CityCell>(table.dequeueReusableCell(CityCell::nameOfCell()));
    cell->setLocation((*lastMatches_)[static_cast<size_t>(indexPath.row)], text("#PLZ"));
    return cell;
  }
  auto cell = std::static_pointer_cast<NoCityCell>(table.dequeueReusableCell(NoCityCell::nameOfCell()));
  cell->setText(text("search.location.noresult"));
  return cell;
}

void AreasViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // The row is deselected even on a closed screen; only the report and the close are skipped.
  table.deselectRow(indexPath, true);
  if (closed_) return;
  if (showsPlaces() && indexPath.row >= 0 && indexPath.row < static_cast<int>(lastMatches_->size())) {
    // A copy: the report may start a new lookup that replaces the list.
    const auto chosen = (*lastMatches_)[static_cast<size_t>(indexPath.row)];
    if (auto d = delegate_.lock()) d->selectedLocation(chosen);
  }
  closeView();
}

}  // namespace app
