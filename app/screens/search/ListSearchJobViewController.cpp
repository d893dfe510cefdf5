/*
 * Lists the member's search jobs, newest first, in a plain table with one section. The table
 * header switches between a clear padding strip, a loading view, and an empty-state note with a
 * back button, and a description footer appears only when there are rows. Each appearance reads
 * the cached rows from the context's search-job list and asks a logged-out member to log in on the
 * first appearance. It also subscribes to the list's update operation and to login/logout and
 * popup dismiss notifications, then starts a refresh. Disappearance drops those subscriptions.
 * Observation callbacks reread the rows and leave the loading state, and selecting a row routes to
 * that job's screen.
 */
#include "app/screens/search/ListSearchJobViewController.h"

#include <string>

#include "app/screens/routes/Routes.h"
#include "app/screens/search/ListSearchJobCell.h"
#include "app/screens/search/SearchJobDetailViewController.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/LoadingView.h"
#include "app/shell/MemberSession.h"
#include "app/shell/NoteView.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace app {

namespace {
// These set the note's back button: its minimum width, its fixed height, and the gap between the
// note and the button.
constexpr double kNoteButtonWidth = 20;
constexpr double kNoteButtonHeight = 29;
constexpr double kNoteButtonGap = 2;
}  // namespace

ListSearchJobViewController::ListSearchJobViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {}

ListSearchJobViewController::~ListSearchJobViewController() = default;

void ListSearchJobViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  auto& theme = env().theme();
  setTitle(text("apps.searchjobs"));
  searchJobList_ = env().context()->searchJobList();
  // With this flag, only the first viewDidAppear after loading offers the login screen.
  firstLoad_ = true;

  auto& table = tableView();
  registerThemedCell<ListSearchJobCell>(table, ListSearchJobCell::nameOfCell(), env().theme());
  // The normal header is a clear strip one theme padding tall. installHeader later resizes it to
  // the current table width.
  headerView_ = std::make_shared<ui::View>(ui::Rect{0, 0, table.bounds().width(), theme.padding()});
  headerView_->setBackgroundColor(ui::Color::clear());
  table.setTableHeaderView(headerView_);

  // The line under the list; shown only with rows, sized to the table when shown.
  footerView_ = std::make_shared<ui::View>(ui::Rect{0, 0, table.bounds().width(), 0});
  footerLabel_ = std::make_shared<ui::Label>();
  footerLabel_->setFont(theme.lightFont14());
  footerLabel_->setTextColor(theme.secondaryTextColor());
  footerLabel_->setNumberOfLines(0);
  footerLabel_->setText(text("apps.createsearchjob.description"));
  footerView_->addSubview(footerLabel_);
  // The footer stays hidden until readRows finds jobs, and hiding it also takes footerView_ out of
  // the table.
  setFooterVisible(false);

  loadingView_ = LoadingView::initView(env().theme());
  // Background taps on popups then post the dismiss notification that popvaneDismissNotification
  // answers.
  env().navigator().popups().useNotificationForBackgroundDismiss(true);
  setFromScreen(AccountOpenedFromSearchJobs);
}

bool ListSearchJobViewController::isLoggedIn() const {
  const auto member = env().context()->currentMember();
  // A missing member counts as logged out.
  return member && member->isLoggedIn();
}

// The loading row shows from the first frame on while a member's jobs are still to come.
void ListSearchJobViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  readRows();
  if (isLoggedIn() && (!searchjobs_ || searchjobs_->empty())) showLoadingHeader();
}

void ListSearchJobViewController::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  // The rows are read again here so the table is filled before the refresh starts.
  readRows();
  // A logged-out member is sent to login with this screen's login delegate, but only on the first
  // appearance.
  if (firstLoad_ && !isLoggedIn())
    env().routes().showLogIn(*this, {.openedFrom = AccountOpenedFromSearchJobs, .delegate = loginDelegate()});
  // The flag is cleared regardless of login state, so returning from the login screen does not
  // open it again.
  firstLoad_ = false;
  // The subscriptions are renewed on every appearance and dropped in viewDidDisappear.
  observeRefresh();
  addNotificationObservers();
  if (isLoggedIn()) {
    startRefresh();
  } else {
    // When logged out, the rows become nullopt, so numberOfRows returns 0.
    searchjobs_.reset();
  }
  tableView().reloadData();
}

void ListSearchJobViewController::viewDidDisappear(bool animated) {
  BaseTableViewController::viewDidDisappear(animated);
  refreshObservation_.reset();
  removeNotificationObservers();
}

void ListSearchJobViewController::readRows() {
  // A missing list yields an empty vector, so searchjobs_ always holds a value after this call.
  // Without rows, the header and footer are left alone, which may keep the loading view or the
  // note in place.
  searchjobs_ = searchJobList_ ? searchJobList_->searchJobsSortedByDateCreatedDesc() : std::vector<JobPtr>{};
  if (!searchjobs_->empty()) {
    setFooterVisible(true);
    installHeader();
  }
  tableView().reloadData();
}

void ListSearchJobViewController::observeRefresh() {
  using List = velmo::VLSearchJobList;
  // A new adapter on every appearance; the token's reset unregisters the one before.
  refreshObservation_.reset();
  refreshObservation_ = kit::Observation::observe(
      searchJobList_, &List::addObserverForUpdateSearchJobsOperation, &List::removeObserverForUpdateSearchJobsOperation,
      kit::Observation::bind(
          selfAs<ListSearchJobViewController>(),
          kit::OwnerCallbacks<ListSearchJobViewController>{
              .start =
                  [](ListSearchJobViewController& self) {
                    // The loading header shows only when there are no rows yet, so a refresh over
                    // rows already shown stays quiet.
                    if (!self.searchjobs_ || self.searchjobs_->empty()) self.showLoadingHeader();
                  },
              .success =
                  [](ListSearchJobViewController& self, const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                    // The sorted rows are reread before leaveLoading picks the header and footer.
                    // The tracked event carries the row count as text, for example "3" for three
                    // jobs.
                    self.readRows();
                    self.leaveLoading();
                    if (auto* tracker = self.env().tracker()) {
                      const auto count = self.searchjobs_ ? self.searchjobs_->size() : 0;
                      tracker->trackEvent("app_Interaction_PI-SearchJobs", "View_Searchjobs",
                                          Tracker::Parameters{{"numberOfSearchjobs", std::to_string(count)}});
                    }
                  },
              .failure =
                  [](ListSearchJobViewController& self, const std::shared_ptr<kit::DVOperationTarget>&,
                     std::int32_t status, const kit::DVOptionalError& error) {
                    // Failure and cancellation keep the rows read earlier. They only reload the
                    // table and leave the loading state.
                    self.showError(error, status);
                    self.tableView().reloadData();
                    self.leaveLoading();
                  },
              .cancellation =
                  [](ListSearchJobViewController& self) {
                    self.tableView().reloadData();
                    self.leaveLoading();
                  }}));
}

void ListSearchJobViewController::startRefresh() {
  // The result arrives through the callbacks registered in observeRefresh, which viewDidAppear
  // sets up before calling this.
  if (searchJobList_) searchJobList_->asyncUpdateSearchJobs();
}

void ListSearchJobViewController::showLoadingHeader() {
  // The footer is hidden even when there is no loading view, and in that case the previous header
  // stays up.
  setFooterVisible(false);
  if (!loadingView_) return;
  tableView().setTableHeaderView(loadingView_);
  loadingView_->setActive(true);
}

void ListSearchJobViewController::leaveLoading() {
  if (loadingView_) loadingView_->setActive(false);
  // A list that was read but is empty shows the note. A list never read (nullopt) falls through to
  // the plain header with no footer.
  if (searchjobs_ && searchjobs_->empty()) {
    buildEmptyNote();
    return;
  }
  setFooterVisible(searchjobs_.has_value() && !searchjobs_->empty());
  installHeader();
}

void ListSearchJobViewController::installHeader() {
  // The frame is reset on each call so the strip follows the table's width at that moment, not the
  // width seen in viewDidLoad.
  headerView_->setFrame({0, 0, tableView().bounds().width(), env().theme().padding()});
  tableView().setTableHeaderView(headerView_);
}

void ListSearchJobViewController::buildEmptyNote() {
  auto& theme = env().theme();
  auto& table = tableView();
  const double width = table.bounds().width();
  const std::string title = text("apps.nosearchjobs");
  const std::string message = text("apps.nosearchjobs.description");
  // The note's height comes from the title and message wrapped at the table width. The container
  // adds the gap and the button height below it.
  const double noteHeight = NoteView::heightForMessage(env().theme(), message, title, width);
  // A container of its own each time, so that the plain header of the list state never carries a note.
  noteContainer_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, noteHeight + kNoteButtonHeight + kNoteButtonGap});
  note_ = std::make_shared<NoteView>(env().theme(), ui::Rect{0, 0, width, noteHeight});
  note_->updateNoteViewWithTitle(title, message, ImageTypeAlertInfo);
  noteContainer_->addSubview(note_);
  setFooterVisible(false);

  const double s = theme.smallPadding();
  noteButton_ = std::make_shared<ui::Button>(
      ui::Rect{s, noteHeight + kNoteButtonGap, kNoteButtonWidth, kNoteButtonHeight});
  noteButton_->setAccessibilityIdentifier("btnNoteSearch");
  theme.setupButton(noteButton_.get(), ButtonTypeNoteSearch, ThemeStateNormal);
  theme.setupButton(noteButton_.get(), ButtonTypeNoteSearch, ThemeStateHighlighted);
  std::weak_ptr<ListSearchJobViewController> weak = selfAs<ListSearchJobViewController>();
  // The handler holds the controller weakly and does not own it, so a tap after the controller is
  // released does nothing.
  noteButton_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->backView();
  });
  // The button takes the width its title needs, from the note's left padding, on the container's bottom.
  noteButton_->sizeToFit();
  // sizeToFit supplies the natural width, and the frame is then reapplied at the fixed height and
  // never narrower than kNoteButtonWidth. For example, a 64-wide title keeps 64 and a 12-wide one
  // gets 20.
  noteButton_->setFrame({s, noteHeight + kNoteButtonGap, std::max(kNoteButtonWidth, noteButton_->frame().width()),
                         kNoteButtonHeight});
  noteContainer_->addSubview(noteButton_);
  table.setTableHeaderView(noteContainer_);
}

void ListSearchJobViewController::backView() {
  // This pops to the root of the navigation stack, and does nothing outside a navigation
  // controller.
  if (auto* nav = navigationController()) nav->popToRootViewController(true);
}

void ListSearchJobViewController::setFooterVisible(bool visible) {
  footerLabel_->setHidden(!visible);
  if (visible) {
    auto& theme = env().theme();
    const double width = tableView().bounds().width();
    const double p = theme.padding();
    // The label's width is the table width minus padding on both sides, and the footer adds
    // padding above and below. For example, width 320, padding 10 and text 40 high give a 300-wide
    // label and a 60-high footer.
    const double height = Helper::heightForText(footerLabel_->text(), width - 2 * p, theme.lightFont14());
    footerLabel_->setFrame({p, p, width - 2 * p, height});
    footerView_->setFrame({0, 0, width, height + 2 * p});
  }
  // Hiding removes the footer view from the table, not only the label.
  tableView().setTableFooterView(visible ? footerView_ : nullptr);
}

bool ListSearchJobViewController::isFooterVisible() {
  // This counts as visible only when the label is shown and the table still carries this
  // controller's footer view.
  return footerLabel_ && !footerLabel_->isHidden() && tableView().tableFooterView() == footerView_;
}

void ListSearchJobViewController::loginViewDidClose() {
  BaseTableViewController::loginViewDidClose();
  // The note stands for "nothing to show": never above rows (a background tap beside another popup).
  if (!searchjobs_ || searchjobs_->empty()) buildEmptyNote();
}

// A popup dismissed by a background tap is handled the same way as a closed login.
void ListSearchJobViewController::popvaneDismissNotification() { loginViewDidClose(); }

void ListSearchJobViewController::accountDidLogInOrLogOutNotification() {
  // Logging in refreshes through the observation. Logging out drops the rows and restores the
  // plain header without a footer.
  if (isLoggedIn()) {
    startRefresh();
    return;
  }
  searchjobs_.reset();
  setFooterVisible(false);
  installHeader();
  tableView().reloadData();
}

void ListSearchJobViewController::addNotificationObservers() {
  std::weak_ptr<ListSearchJobViewController> weak = selfAs<ListSearchJobViewController>();
  // Active subscriptions are kept, so repeated appearances do not register twice. Both callbacks
  // reach the controller only through the weak pointer.
  if (!accountSubscription_.isActive()) {
    accountSubscription_ = env().memberSession().observeLogInOrLogOut(
        [weak](const AccountDidLogInOrLogOutNotification&) {
          if (auto self = weak.lock()) self->accountDidLogInOrLogOutNotification();
        });
  }
  if (!popvaneSubscription_.isActive()) {
    popvaneSubscription_ = env().navigator().popups().observeBackgroundDismiss(
        [weak](const PopvaneViewController::DismissNotification&) {
          if (auto self = weak.lock()) self->popvaneDismissNotification();
        });
  }
}

void ListSearchJobViewController::removeNotificationObservers() {
  accountSubscription_.reset();
  popvaneSubscription_.reset();
}

int ListSearchJobViewController::numberOfSections(ui::TableView&) { return 1; }

int ListSearchJobViewController::numberOfRows(ui::TableView&, int) {
  // Both nullopt and an empty list give zero rows.
  return searchjobs_ ? static_cast<int>(searchjobs_->size()) : 0;
}

ui::TableViewCellPtr ListSearchJobViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(ListSearchJobCell::nameOfCell());
  auto* row = dynamic_cast<ListSearchJobCell*>(cell.get());
  // A dequeued cell of another type, or an index outside the rows, is returned without job
  // content.
  if (row && searchjobs_ && indexPath.row >= 0 && indexPath.row < static_cast<int>(searchjobs_->size())) {
    row->setSearchJob((*searchjobs_)[static_cast<size_t>(indexPath.row)], env());
  }
  return cell;
}

double ListSearchJobViewController::heightForRow(ui::TableView&, ui::IndexPath) { return ListSearchJobCell::kHeight; }

double ListSearchJobViewController::heightForFooter(ui::TableView&, int) { return 0; }

void ListSearchJobViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, true);
  // The row is deselected first, and an index outside the rows opens nothing.
  if (!searchjobs_ || indexPath.row < 0 || indexPath.row >= static_cast<int>(searchjobs_->size())) return;
  env().routes().showSearchJob(*this, {.job = (*searchjobs_)[static_cast<size_t>(indexPath.row)]});
}

}  // namespace app
