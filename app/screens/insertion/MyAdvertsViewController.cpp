/*
 * Lists the logged-in member's adverts, one per section, from the member list the context holds.
 * Each appearance subscribes to log-in and log-out notifications and calls asyncUpdateMyAdverts,
 * which observes the list's fetch and starts it. The success callback copies the list into the
 * adverts_ snapshot that every table method reads. The loading footer shows while a fetch runs
 * with nothing to show, and goes on success, failure or cancellation. The first appearance without
 * a logged-in member opens the log-in instead, and leaving drops the subscriptions.
 */
#include "app/screens/insertion/MyAdvertsViewController.h"

#include <string>

#include "app/screens/routes/Routes.h"
#include "app/screens/insertion/MyAdvertTableViewCell.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/ErrorMessages.h"
#include "app/shell/LoadingView.h"
#include "app/shell/MemberSession.h"
#include "app/shell/ThemedCells.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"

namespace app {

MyAdvertsViewController::MyAdvertsViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {}

MyAdvertsViewController::~MyAdvertsViewController() = default;

// firstLoad_ is set here, so the log-in prompt in viewDidAppear comes at most once per load.
void MyAdvertsViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setTitle(text("#Meine Inserate"));
  auto& table = tableView();
  registerThemedCell<MyAdvertTableViewCell>(table, MyAdvertTableViewCell::nameOfCell(), env().theme(),
                                            CellStep::Construct);
  table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  loadingView_ = LoadingView::initView(env().theme());
  myAdvertsList_ = env().context()->advertDetailLoggedMemberList();
  firstLoad_ = true;
  setFromScreen(AccountOpenedFromMyAdverts);
}

// The loading row shows from the first frame on while a member's list is still to come, as the results
// list's does, rather than an empty screen until the reply's first callback.
void MyAdvertsViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  const auto member = env().context()->currentMember();
  // The footer shows only when the snapshot is unset or empty; an existing list stays as it is
  // while it refreshes.
  if (member && member->isLoggedIn() && (!adverts_ || adverts_->empty())) visibleLoadingView(true);
}

void MyAdvertsViewController::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  // A log-in in a popup over this list does not make it appear again: the notification refreshes it.
  if (!accountSubscription_.isActive()) {
    std::weak_ptr<MyAdvertsViewController> weak = selfAs<MyAdvertsViewController>();
    accountSubscription_ = env().memberSession().observeLogInOrLogOut(
        [weak](const AccountDidLogInOrLogOutNotification&) {
          if (auto self = weak.lock()) self->accountDidLogInOrLogOutNotification();
        });
  }
  const auto member = env().context()->currentMember();
  const bool loggedIn = member && member->isLoggedIn();
  if (firstLoad_ && !loggedIn) {
    // The flag is cleared before the log-in is shown, so the next appearance, after the log-in
    // screen, fetches instead of asking again.
    firstLoad_ = false;
    env().routes().showLogIn(*this, {.openedFrom = AccountOpenedFromMyAdverts, .delegate = loginDelegate()});
    return;
  }
  firstLoad_ = false;
  asyncUpdateMyAdverts();
}

void MyAdvertsViewController::viewWillDisappear(bool animated) {
  BaseTableViewController::viewWillDisappear(animated);
  // A list being left fetches nothing more: the menu it goes back to refreshes the member as it appears,
  // and that refresh may end before the way back does.
  accountSubscription_.reset();
}

void MyAdvertsViewController::viewDidDisappear(bool animated) {
  BaseTableViewController::viewDidDisappear(animated);
  // The fetch's observation is dropped as well, so its callbacks stop reaching this controller.
  removeObservers();
  accountSubscription_.reset();
}

void MyAdvertsViewController::accountDidLogInOrLogOutNotification() { asyncUpdateMyAdverts(); }

void MyAdvertsViewController::asyncUpdateMyAdverts() {
  // The list is taken from the context again, and observers are bound before the fetch starts, so
  // they follow the list the context holds now. With nobody logged in, the snapshot is cleared and
  // the table shows zero sections.
  myAdvertsList_ = env().context()->advertDetailLoggedMemberList();
  addObservers();
  const auto member = env().context()->currentMember();
  if (member && member->isLoggedIn() && myAdvertsList_) {
    myAdvertsList_->asyncGetAdvertDetails();
  } else {
    adverts_.reset();
  }
  tableView().reloadData();
}

void MyAdvertsViewController::addObservers() {
  using List = velmo::VLAdvertDetailList;
  removeObservers();
  myAdvertsObservation_ = kit::Observation::observe(
      myAdvertsList_, &List::addObserverForGetAdvertDetailsOperation, &List::removeObserverForGetAdvertDetailsOperation,
      kit::Observation::bind(
          selfAs<MyAdvertsViewController>(),
          kit::OwnerCallbacks<MyAdvertsViewController>{
              .start =
                  [](MyAdvertsViewController& self) {
                    // The footer shows only when there is nothing to show; a refresh over existing
                    // rows runs without it.
                    self.visibleLoadingView(!self.adverts_ || self.adverts_->empty());
                  },
              .success =
                  [](MyAdvertsViewController& self, const std::shared_ptr<kit::DVOperationTarget>& target,
                     std::int32_t) {
                    // The finished target replaces the stored list when it is a
                    // VLAdvertDetailList.
                    if (auto list = std::dynamic_pointer_cast<velmo::VLAdvertDetailList>(target)) {
                      self.myAdvertsList_ = list;
                    }
                    // One snapshot in one step; a position whose advert could not be stored is left out.
                    std::vector<AdvertPtr> snapshot;
                    if (self.myAdvertsList_) {
                      for (auto& advert : self.myAdvertsList_->adverts()) {
                        if (advert) snapshot.push_back(std::move(advert));
                      }
                    }
                    self.adverts_ = std::move(snapshot);
                    self.tableView().reloadData();
                    self.visibleLoadingView(false);
                  },
              .failure =
                  [](MyAdvertsViewController& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                    platform::log("Error: " + (error ? error->localizedDescription : std::string("(none)")));
                    self.visibleLoadingView(false);
                    // A list left empty because the device cannot store it is said: it is no empty list.
                    if (self.updateStatus(status, error) == ErrorMessages::kStorage) self.showError(error, status);
                  },
              .cancellation = [](MyAdvertsViewController& self) { self.visibleLoadingView(false); }}));
}

void MyAdvertsViewController::removeObservers() { myAdvertsObservation_.reset(); }

// Hiding removes the footer view from the table instead of deactivating it.
void MyAdvertsViewController::visibleLoadingView(bool visible) {
  if (visible && loadingView_) {
    tableView().setTableFooterView(loadingView_);
    loadingView_->setActive(true);
  } else {
    tableView().setTableFooterView(nullptr);
  }
}

int MyAdvertsViewController::numberOfSections(ui::TableView&) {
  // Each advert is a section with one row, so the section is the advert's index: 3 adverts give
  // sections 0 to 2, each with row 0.
  return adverts_ ? static_cast<int>(adverts_->size()) : 0;
}

int MyAdvertsViewController::numberOfRows(ui::TableView&, int) { return 1; }

ui::TableViewCellPtr MyAdvertsViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(MyAdvertTableViewCell::nameOfCell());
  auto* own = dynamic_cast<MyAdvertTableViewCell*>(cell.get());
  // Outside the snapshot's range, the dequeued cell is returned without data. The current time is
  // set before the advert, and only when a context exists.
  if (own && adverts_ && indexPath.section >= 0 && indexPath.section < static_cast<int>(adverts_->size())) {
    if (env().hasContext()) own->setNow(env().context()->now());
    own->setData((*adverts_)[static_cast<size_t>(indexPath.section)]);
  }
  return cell;
}

double MyAdvertsViewController::heightForRow(ui::TableView&, ui::IndexPath) { return MyAdvertTableViewCell::kHeight; }

void MyAdvertsViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, false);
  // A tap outside the snapshot's range is ignored after the deselection.
  if (!adverts_ || indexPath.section < 0 || indexPath.section >= static_cast<int>(adverts_->size())) return;
  openAdvertEditingForAdvertDetail((*adverts_)[static_cast<size_t>(indexPath.section)]);
}

void MyAdvertsViewController::openAdvertEditingForAdvertDetail(const AdvertPtr& advert) {
  env().routes().showAdvertManagement(*this, {.advert = advert});
}

}  // namespace app
