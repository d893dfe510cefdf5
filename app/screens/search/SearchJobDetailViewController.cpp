/*
 * Shows one search job: a criteria header sized for the job, then two fixed rows, the alert switch
 * and the delete and search buttons. Those rows are built once in setupUI and handed back as the
 * same cells on each request. A switch change is optimistic: activeEmail flips the job and the
 * switch at once, marks updating_ and asks the list to update. The update observation keeps the
 * change and tracks it on success, and undoes it through restoreSwitch on failure or cancellation.
 * Deleting needs a confirmation, and a reported removal pops the screen. Both observations live
 * only from viewWillAppear to viewWillDisappear.
 */
#include "app/screens/search/SearchJobDetailViewController.h"

#include "app/screens/search/CategoryBlockedAlert.h"

#include "app/screens/search/CriteriasView.h"
#include "app/screens/search/HomeViewController.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FormCell.h"
#include "app/shell/MemberSession.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AlertViewBlockExtensions.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJob.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace app {

namespace {
constexpr double kSwitchRowHeight = 51;
constexpr double kButtonsRowHeight = 54;
constexpr double kButtonHeight = 34;
}  // namespace

SearchJobDetailViewController::SearchJobDetailViewController(ScreenEnvironmentPtr environment,
                                                             std::shared_ptr<velmo::VLSearchJob> job)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) ,
      searchJob_(std::move(job)) {}

SearchJobDetailViewController::~SearchJobDetailViewController() = default;

void SearchJobDetailViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  // setupUI first: it builds the switch and the cells that viewWillAppear and the table callbacks
  // dereference.
  setupUI();
  // activeEmail and the delete confirmation return early while this list is null.
  searchJobList_ = env().context()->searchJobList();
  const double width = frameOfView().width();
  // The header is sized once here, from the job and the view's width at load time.
  criterias_ = std::make_shared<CriteriasView>(
      ui::Rect{0, 0, width, CriteriasView::heightOfView(searchJob_.get(), width, env().theme())}, env().theme());
  criterias_->setSearchJob(searchJob_);
  tableView().setTableHeaderView(criterias_);
}

void SearchJobDetailViewController::setupUI() {
  auto& theme = env().theme();
  setTitle(text("apps.searchjobs"));
  auto& table = tableView();
  table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table.setBackgroundColor(theme.backgroundColor());
  // The controls are owned by the controller, so their actions capture it weakly; a tap after it
  // is released does nothing.
  std::weak_ptr<SearchJobDetailViewController> weak = selfAs<SearchJobDetailViewController>();

  status_ = std::make_shared<ui::Label>();
  status_->setFont(theme.boldFont14());
  status_->setTextColor(theme.mainTextColor());
  status_->setText(text("apps.searchjobstatus"));

  switch_ = std::make_shared<ui::Switch>();
  switch_->setAccessibilityIdentifier("btnSwitch");
  switch_->setOnTintColor(theme.primaryBlueColor());
  switch_->addTarget(ui::ValueChanged, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->activeEmail();
  });

  delete_ = std::make_shared<ui::Button>();
  delete_->setAccessibilityIdentifier("btnDelete");
  theme.setupButton(delete_.get(), ButtonTypeDeleteSecondary, ThemeStateNormal);
  delete_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->deleteSearchJob();
  });
  search_ = std::make_shared<ui::Button>();
  search_->setAccessibilityIdentifier("btnSearch");
  theme.setupButton(search_.get(), ButtonTypeSearchSecondary, ThemeStateNormal);
  search_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->search();
  });

  const double p = theme.padding();
  const ui::Color lineColor = theme.tableViewCellSeparatorColor();
  auto switchCell = FormCell::make();
  switchCell->contentView().addSubview(status_);
  switchCell->contentView().addSubview(switch_);
  auto top = std::make_shared<ui::View>();
  auto bottom = std::make_shared<ui::View>();
  top->setBackgroundColor(lineColor);
  bottom->setBackgroundColor(lineColor);
  switchCell->contentView().addSubview(top);
  switchCell->contentView().addSubview(bottom);
  // Example with a width of 320, a padding of 15 and a 51×31 switch in the 51-point row: the
  // switch goes to x 254, y 10, and the label gets x 15 and a width of 320 − 45 − 51 = 224.
  switchCell->place = [label = std::weak_ptr<ui::Label>(status_), control = std::weak_ptr<ui::Switch>(switch_),
                       t = std::weak_ptr<ui::View>(top), l = std::weak_ptr<ui::View>(bottom), p](const ui::Rect& r) {
    auto s = control.lock();
    // If the switch is gone, the label's width still leaves room for a 51×31 switch.
    const double switchWidth = s ? s->sizeThatFits({}).width : 51;
    const double switchHeight = s ? s->sizeThatFits({}).height : 31;
    if (s) s->setFrame({r.width() - p - switchWidth, (r.height() - switchHeight) / 2, switchWidth, switchHeight});
    if (auto a = label.lock()) a->setFrame({p, 0, r.width() - 3 * p - switchWidth, r.height()});
    // Half-point hairlines at the row's top and bottom edges stand in for the separators the table
    // hides.
    if (auto line = t.lock()) line->setFrame({0, 0, r.width(), 0.5});
    if (auto line = l.lock()) line->setFrame({0, r.height() - 0.5, r.width(), 0.5});
  };
  switchCell_ = switchCell;

  auto buttonsCell = FormCell::make();
  buttonsCell->setBackgroundColor(theme.backgroundColor());
  buttonsCell->contentView().addSubview(delete_);
  buttonsCell->contentView().addSubview(search_);
  buttonsCell->place = [d = std::weak_ptr<ui::Button>(delete_), s = std::weak_ptr<ui::Button>(search_),
                        p](const ui::Rect& r) {
    // The two buttons share the width left after three paddings. Example: (320 − 45) / 2 = 137.5,
    // with delete at x 15 and search at x 167.5.
    const double width = (r.width() - 3 * p) / 2;
    if (auto b = d.lock()) b->setFrame({p, p, width, kButtonHeight});
    if (auto b = s.lock()) b->setFrame({2 * p + width, p, width, kButtonHeight});
  };
  buttonsCell_ = buttonsCell;
}

void SearchJobDetailViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  registerObservers();
  // Skipped while a change is pending, so the switch keeps the value the tap gave it.
  if (searchJob_ && !updating_) switch_->setOn(searchJob_->isEnabled());
  tableView().reloadData();
}

void SearchJobDetailViewController::viewWillDisappear(bool animated) {
  BaseTableViewController::viewWillDisappear(animated);
  // From here on, remove and update answers are not seen by this screen.
  removeObservation_.reset();
  updateObservation_.reset();
}

void SearchJobDetailViewController::registerObservers() {
  using List = velmo::VLSearchJobList;
  using Self = SearchJobDetailViewController;
  removeObservation_ = kit::Observation::observe(
      searchJobList_, &List::addObserverForRemoveSearchJobOperation, &List::removeObserverForRemoveSearchJobOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .success =
                  [](Self& self, const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                    // The callback ignores the target, so any removal the list reports as a
                    // success while this screen is shown pops it.
                    if (auto* nav = self.navigationController()) nav->popViewController(true);
                  },
              .failure = [](Self& self, const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status,
                            const kit::DVOptionalError& error) { self.showError(error, status); }}));
  updateObservation_ = kit::Observation::observe(
      searchJobList_, &List::addObserverForUpdateJobsOperation, &List::removeObserverForUpdateJobsOperation,
      kit::Observation::bind(
          selfAs<Self>(),
          kit::OwnerCallbacks<Self>{
              .success =
                  [](Self& self, const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                    // The job already holds the new flag, set in activeEmail, so reading it back
                    // keeps the switch where the tap left it. The event records the new state.
                    self.updating_ = false;
                    if (!self.searchJob_) return;
                    self.switch_->setOn(self.searchJob_->isEnabled());
                    if (auto* tracker = self.env().tracker()) {
                      tracker->trackEvent("app_Interaction_PI-SearchJobs",
                                          self.searchJob_->isEnabled() ? "Activate_Mail" : "Deactivate_Mail");
                    }
                  },
              .failure =
                  [](Self& self, const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status,
                     const kit::DVOptionalError& error) {
                    // The switch and the job are put back before the error is shown.
                    self.restoreSwitch();
                    self.showError(error, status);
                  },
              .cancellation = [](Self& self) { self.restoreSwitch(); }}));
}

void SearchJobDetailViewController::activeEmail() {
  if (!searchJob_ || !searchJobList_) return;
  if (updating_) {
    // One change at a time: the list would not send a second one, so the screen keeps showing the first.
    switch_->setOn(searchJob_->isEnabled());
    return;
  }
  // Example: with an enabled job, flagBeforeUpdate_ becomes true, the job and the switch become
  // false, and the update is sent. A failure sets both back to true.
  flagBeforeUpdate_ = searchJob_->isEnabled();
  updating_ = true;
  // The job is changed before it is sent, so the job handed to the list already carries the new
  // flag.
  searchJob_->setIsEnabled(!flagBeforeUpdate_);
  switch_->setOn(!flagBeforeUpdate_);
  searchJobList_->asyncUpdateSearchJob(searchJob_);
}

void SearchJobDetailViewController::restoreSwitch() {
  // The job is the cached record the list shows too: it must not claim a change the server refused.
  if (!updating_) return;
  updating_ = false;
  if (searchJob_) searchJob_->setIsEnabled(flagBeforeUpdate_);
  switch_->setOn(flagBeforeUpdate_);
}

void SearchJobDetailViewController::deleteSearchJob() {
  std::weak_ptr<SearchJobDetailViewController> weak = selfAs<SearchJobDetailViewController>();
  auto alert = AlertViewBlockExtensions::alertWithTitle(
      "", text("apps.message.deletesearchjob"),
      [weak](int buttonIndex, ui::AlertView&) {
        auto self = weak.lock();
        // Only button index 1, the yes button listed after the no button, deletes the job. The
        // outcome comes back through removeObservation_.
        if (!self || buttonIndex != 1 || !self->searchJob_ || !self->searchJobList_) return;
        self->searchJobList_->asyncRemoveSearchJob(self->searchJob_);
      },
      text("apps.action.no"), {text("apps.action.yes")});
  alert->show(duties().window());
}

void SearchJobDetailViewController::search() {
  if (!searchJob_) return;
  auto list = env().context()->advertDetailList();
  auto parameters = list ? list->searchParameters() : nullptr;
  // Without a running search object there is nothing to load the job into.
  if (!parameters) return;
  // A job without saved parameters is read as an empty string.
  const std::string query = searchJob_->searchParameters().value_or("");
  // A job saved in a blocked category is not run; the running search stays as it was.
  auto probe = velmo::VLSearchParameters::create();
  // The job is parsed into a fresh object, so a blocked job leaves the shared search parameters
  // untouched.
  probe->fromString(query);
  if (probe->categoryId() != 0 && isBlockedCategory(probe->category())) {
    showCategoryBlockedAlert(env());
    return;
  }
  // Cleared first, so values of the previous search do not survive in fields the job does not set.
  parameters->clear();
  parameters->fromString(query);
  // A job saved without a sort field gets the default sort order.
  if (Helper::isEmptyText(parameters->sortField())) SearchHelper::setDefautSortOptionForSearchParameters(parameters);
  // The parameters are saved before the list that holds them.
  parameters->save();
  list->save();
  // The job then runs on the search tab.
  if (auto* tabs = tabBarController()) tabs->setSelectedIndex(TabBarIndexSearch);
  env().memberSession().searchJobRun();
  if (auto* tracker = env().tracker()) tracker->adjustTrackEvent(tracker->attributionToken("search"));
}

int SearchJobDetailViewController::numberOfSections(ui::TableView&) { return 1; }

int SearchJobDetailViewController::numberOfRows(ui::TableView&, int) { return 2; }

ui::TableViewCellPtr SearchJobDetailViewController::cellForRow(ui::TableView&, ui::IndexPath indexPath) {
  // Row 0 is the switch; any other row gets the buttons cell.
  return indexPath.row == 0 ? switchCell_ : buttonsCell_;
}

double SearchJobDetailViewController::heightForRow(ui::TableView&, ui::IndexPath indexPath) {
  return indexPath.row == 0 ? kSwitchRowHeight : kButtonsRowHeight;
}

// No row is highlighted; only the controls inside the rows react.
bool SearchJobDetailViewController::shouldHighlightRow(ui::TableView&, ui::IndexPath) { return false; }

}  // namespace app
