/*
 * Shows the member-area menu as four rows in layout_, each a pair of title, value and menu type;
 * initLayout rebuilds them on load, at each appearance and on each log-in or log-out notification,
 * and the last row reads account or log-in by the member's state. cellForRow writes the member's
 * count into each non-account row's value before handing the pair to a reused MyKivanoCell. At
 * appearance a logged-in member is refreshed through the member session and observed until
 * success, failure, cancellation or disappearance. Row taps go to the routes; after a log-in
 * started here, the account screen opens after a delay.
 */
#include "app/screens/account/MyKivanoViewController.h"

#include <string>

#include "app/screens/routes/Routes.h"
#include "app/screens/account/MyKivanoCell.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/AppState.h"
#include "app/shell/MemberSession.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/MainQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/masterdata/Pair.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

// A pair with the given title, an empty value and the menu type that cellForRow and didSelectRow
// switch on.
std::shared_ptr<velmo::Pair> row(const std::string& title, MenuType type) {
  auto pair = velmo::Pair::pairWithTitle(title, std::string());
  pair->setType(type);
  return pair;
}

}  // namespace

MyKivanoViewController::MyKivanoViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {}

MyKivanoViewController::~MyKivanoViewController() = default;

void MyKivanoViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  std::weak_ptr<MyKivanoViewController> weak = selfAs<MyKivanoViewController>();
  // Kept in accountSubscription_; the weak capture makes a notification for a destroyed menu do
  // nothing.
  accountSubscription_ = env().memberSession().observeLogInOrLogOut(
      [weak](const AccountDidLogInOrLogOutNotification&) {
        if (auto self = weak.lock()) self->accountDidLogInOrLogOut();
      });
  auto logo = std::make_shared<ui::ImageView>(env().theme().kivanoImage());
  logo->sizeToFit();
  logo->setAccessibilityIdentifier("Kivano");
  navigationItem().setTitleView(logo);

  auto& table = tableView();
  // The menu's cells are registered under MyKivanoCell's name, which cellForRow dequeues.
  registerThemedCell<MyKivanoCell>(table, MyKivanoCell::nameOfCell(), env().theme(), CellStep::AwakeFromNib);
  table.setSeparatorColor(env().theme().tableViewCellSeparatorColor());
  // No empty rows drawn under the four.
  table.setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, 0, 1}));
  initLayout();
  setFromScreen(AccountOpenedFromMyArea);
}

// Callers must allow for a null member.
std::shared_ptr<velmo::VLMember> MyKivanoViewController::member() const {
  // The tab bar loads the menu before the data initialisation: nobody is logged in until then.
  return env().hasContext() ? env().context()->currentMember() : nullptr;
}

void MyKivanoViewController::initLayout() {
  const auto member = this->member();
  // No member and a member not logged in both give the log-in row.
  const bool loggedIn = member && member->isLoggedIn();
  // "#Meine Inserate" has no text of its own: the lookup gives the placeholder back.
  layout_ = {row(text("#Meine Inserate"), MenuTypeMyAdverts), row(text("apps.favorites"), MenuTypeFavourites),
             row(text("apps.searchjobs"), MenuTypeSearchJobs),
             row(text(loggedIn ? "apps.account" : "apps.login"), MenuTypeAccount)};
}

void MyKivanoViewController::viewWillAppear(bool animated) {
  // Taken before the base appearance; refreshMember observes this member.
  currentMember_ = member();
  BaseTableViewController::viewWillAppear(animated);
  // The texts may have arrived after loading (first start), and the member may have changed.
  initLayout();
  tableView().reloadData();
  // Only a logged-in member is refreshed.
  if (currentMember_ && currentMember_->isLoggedIn()) refreshMember();
}

void MyKivanoViewController::refreshMember() {
  using Member = velmo::VLMember;
  // Every outcome ends the observation through done; the next appearance starts a new one.
  auto done = [](MyKivanoViewController& self) { self.refreshObservation_.reset(); };
  // Assigning replaces any observation still held.
  refreshObservation_ = kit::Observation::observe(
      currentMember_, &Member::addObserverForLoginOperation, &Member::removeObserverForLoginOperation,
      kit::Observation::bind(
          selfAs<MyKivanoViewController>(),
          kit::OwnerCallbacks<MyKivanoViewController>{
              .success =
                  [done](MyKivanoViewController& self, const auto&, std::int32_t) {
                    done(self);
                    if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                    // The reload shows the refreshed member's counts.
                    self.tableView().reloadData();
                  },
              .failure =
                  [done](MyKivanoViewController& self, const auto&, std::int32_t status,
                         const kit::DVOptionalError& error) {
                    done(self);
                    // The member typed nothing: the request's failure is told as such (no connection,
                    // time-out, server error; a refused password as an expired log-in), never as a wrong
                    // user name or password.
                    self.showError(error, status);
                  },
              .cancellation =
                  [done](MyKivanoViewController& self) {
                    done(self);
                    if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                  }}));
  // A log-in already running (another screen's refresh) reports to this observer too.
  env().memberSession().refresh();
}

void MyKivanoViewController::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  // The app-state flag opens the own adverts once the menu is on screen.
  if (env().state().openMyAds()) openMyAdvertsController();
}

void MyKivanoViewController::viewWillDisappear(bool animated) {
  BaseTableViewController::viewWillDisappear(animated);
  // A refresh's outcome is not handled while the menu is off screen.
  refreshObservation_.reset();
}

void MyKivanoViewController::accountDidLogInOrLogOut() {
  // A notification before the view is loaded is ignored; viewWillAppear rebuilds the rows anyway.
  if (!isViewLoaded()) return;
  initLayout();
  tableView().reloadData();
}

// The count for a row's menu type; 0 without a member and for any other type, such as the account
// row.
std::int32_t MyKivanoViewController::getLatestBadgeAtIndex(std::int32_t type) const {
  const auto member = this->member();
  if (!member) return 0;
  switch (type) {
    case MenuTypeMyAdverts: return member->activeAdvertsCount();
    case MenuTypeSearchJobs: return member->searchJobsCount();
    case MenuTypeFavourites: return member->favoritesCount();
    default: return 0;
  }
}

int MyKivanoViewController::numberOfSections(ui::TableView&) { return 1; }

// Row count follows layout_, four once initLayout has run.
int MyKivanoViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(layout_.size()); }

ui::TableViewCellPtr MyKivanoViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MyKivanoCell>(table.dequeueReusableCell(MyKivanoCell::nameOfCell()));
  // An out-of-range row gets the cell unfilled, or null when the dequeue gives no MyKivanoCell.
  if (!cell || indexPath.row < 0 || indexPath.row >= static_cast<int>(layout_.size())) return cell;
  const auto& pair = layout_[static_cast<size_t>(indexPath.row)];
  if (pair->type() != MenuTypeAccount) {
    const auto count = getLatestBadgeAtIndex(pair->type());
    // A zero count gives an empty value, so nothing shows; 3 favourites give "3". The account row
    // keeps its empty value.
    pair->setValue(count != 0 ? std::to_string(count) : std::string());
  }
  cell->setData(pair);
  return cell;
}

void MyKivanoViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(layout_.size())) {
    switch (layout_[static_cast<size_t>(indexPath.row)]->type()) {
      case MenuTypeMyAdverts: openMyAdvertsController(); break;
      case MenuTypeFavourites: opemFavouritesView(); break;
      case MenuTypeSearchJobs: openListSearchJobs(); break;
      case MenuTypeAccount: showAccountOrLogIn(); break;
      default: break;
    }
  }
  // Every tap is deselected without animation, also for a row out of range.
  table.deselectRow(indexPath, false);
}

void MyKivanoViewController::openMyAdvertsController() {
  // Cleared first, so that a missing list does not come back at every appearance.
  env().state().setOpenMyAds(false);
  env().routes().showOwnAdverts(*this);
}

void MyKivanoViewController::opemFavouritesView() {
  // The favourites hand the menu on to the advert pager as its opener.
  env().routes().showFavourites(*this);
}

void MyKivanoViewController::openListSearchJobs() { env().routes().showSearchJobs(*this); }

// The route gets the member-area opener code and this menu's log-in delegate.
void MyKivanoViewController::showAccountOrLogIn() {
  env().routes().showAccount(*this, {.openedFrom = AccountOpenedFromMyArea, .delegate = loginDelegate()});
}

// After the base handling, the account screen opens after kAccountAfterLoginDelay, held weakly so
// a destroyed menu opens nothing.
void MyKivanoViewController::loginViewDidLogin() {
  BaseTableViewController::loginViewDidLogin();
  std::weak_ptr<MyKivanoViewController> weak = selfAs<MyKivanoViewController>();
  platform::MainQueue::shared().postAfter(kAccountAfterLoginDelay, [weak] {
    if (auto self = weak.lock()) self->showAccountOrLogIn();
  });
}

}  // namespace app
