#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/shell/BaseTableViewController.h"
#include "app/shell/Menu.h"
#include "kit/operations/Observation.h"
#include "platform/NotificationCenter.h"

namespace velmo {
class Pair;
class VLMember;
}  // namespace velmo

namespace app {

// The root of the member-area tab: the own adverts, the favourites and the saved searches with the
// member's counts, and the account (or log-in) row. Main thread.
class MyKivanoViewController : public BaseTableViewController {
 public:
  // After a log-in the menu asked for, the account screen follows this long after the log-in closed.
  static constexpr double kAccountAfterLoginDelay = 0.25;

  explicit MyKivanoViewController(ScreenEnvironmentPtr environment);
  ~MyKivanoViewController() override;

  static const char* nameOfController() { return "MyKivanoViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // The account of a logged-in member, else the log-in form with this menu as its delegate.
  void showAccountOrLogIn();
  // The account follows the log-in the menu asked for.
  void loginViewDidLogin() override;

  void accountDidLogInOrLogOut();
  const std::vector<std::shared_ptr<velmo::Pair>>& layout() const { return layout_; }
  // The member's count for a row kind (0 for a kind without one).
  std::int32_t getLatestBadgeAtIndex(std::int32_t type) const;

  void openMyAdvertsController();
  void opemFavouritesView();
  void openListSearchJobs();

 private:
  std::shared_ptr<velmo::VLMember> member() const;
  void initLayout();
  void refreshMember();

  std::shared_ptr<velmo::VLMember> currentMember_;
  std::vector<std::shared_ptr<velmo::Pair>> layout_;
  // Observes only the refresh log-in this menu started, so a log-in from the log-in screen (a tablet
  // popup over this menu) is not answered twice.
  kit::Observation refreshObservation_;
  platform::Subscription accountSubscription_;
};

}  // namespace app
