#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"
#include "platform/NotificationCenter.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
namespace velmo {
class VLSearchJob;
class VLSearchJobList;
}  // namespace velmo

namespace app {

class LoadingView;
class NoteView;

// The member's search jobs, newest first: the stored rows at once, then the server's list, fetched on
// every appearance and after a log-in while the list is visible. Nobody logged in at the first
// appearance: the log-in is asked for once; closing it shows the empty-list note. A tap on a row pushes
// the job's detail. Main thread.
class ListSearchJobViewController : public BaseTableViewController {
 public:
  using JobPtr = std::shared_ptr<velmo::VLSearchJob>;

  explicit ListSearchJobViewController(ScreenEnvironmentPtr environment);
  ~ListSearchJobViewController() override;

  static const char* nameOfController() { return "ListSearchJobViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // The log-in closed without a log-in (or, on the tablet, a tap beside its popup).
  void loginViewDidClose() override;
  void accountDidLogInOrLogOutNotification();
  void popvaneDismissNotification();
  // The empty-list note's button: back to the root of the stack.
  void backView();

  // The rows shown; none while nobody is logged in.
  const std::optional<std::vector<JobPtr>>& searchjobs() const { return searchjobs_; }
  const std::shared_ptr<LoadingView>& loadingView() const { return loadingView_; }
  // The plain header of the list state.
  const std::shared_ptr<ui::View>& headerView() const { return headerView_; }
  // The empty-list note (its own container, made anew each time), null when not built.
  const std::shared_ptr<ui::View>& noteContainer() const { return noteContainer_; }
  NoteView* noteView() const { return note_.get(); }
  ui::Button* noteButton() const { return noteButton_.get(); }
  ui::Label& footerLabel() const { return *footerLabel_; }
  bool isFooterVisible();

 private:
  void readRows();
  void observeRefresh();
  void startRefresh();
  void showLoadingHeader();
  void leaveLoading();
  void buildEmptyNote();
  void installHeader();
  void setFooterVisible(bool visible);
  bool isLoggedIn() const;
  void addNotificationObservers();
  void removeNotificationObservers();

  std::shared_ptr<velmo::VLSearchJobList> searchJobList_;
  std::optional<std::vector<JobPtr>> searchjobs_;
  std::shared_ptr<ui::View> headerView_;
  std::shared_ptr<ui::View> noteContainer_;
  std::shared_ptr<NoteView> note_;
  std::shared_ptr<ui::Button> noteButton_;
  std::shared_ptr<LoadingView> loadingView_;
  std::shared_ptr<ui::View> footerView_;
  std::shared_ptr<ui::Label> footerLabel_;
  bool firstLoad_ = true;
  kit::Observation refreshObservation_;
  platform::Subscription accountSubscription_;
  platform::Subscription popvaneSubscription_;
};

}  // namespace app
