#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"
#include "platform/NotificationCenter.h"

namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace app {

class LoadingView;

// The member's own adverts ("loggedmember" list), fetched each time the screen comes into view, one
// section per advert; a tap opens the advert's management. Nobody logged in at the first appearance:
// the log-in is asked for once. Main thread.
class MyAdvertsViewController : public BaseTableViewController {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  explicit MyAdvertsViewController(ScreenEnvironmentPtr environment);
  ~MyAdvertsViewController() override;

  static const char* nameOfController() { return "MyAdvertsViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  void asyncUpdateMyAdverts();
  void accountDidLogInOrLogOutNotification();
  void openAdvertEditingForAdvertDetail(const AdvertPtr& advert);
  void visibleLoadingView(bool visible);

  // The adverts shown: the ordered snapshot of the last successful fetch (none while nothing arrived or
  // nobody is logged in). Sections and cells both read it, so a change of the stored list between two
  // table questions never makes them disagree.
  const std::optional<std::vector<AdvertPtr>>& adverts() const { return adverts_; }
  const std::shared_ptr<LoadingView>& loadingView() const { return loadingView_; }

 private:
  void addObservers();
  void removeObservers();

  std::shared_ptr<velmo::VLAdvertDetailList> myAdvertsList_;
  std::optional<std::vector<AdvertPtr>> adverts_;
  std::shared_ptr<LoadingView> loadingView_;
  bool firstLoad_ = true;
  kit::Observation myAdvertsObservation_;
  platform::Subscription accountSubscription_;
};

}  // namespace app
