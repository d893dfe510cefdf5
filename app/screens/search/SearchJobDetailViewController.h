#pragma once

#include <memory>

#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"

namespace ui {
class Button;
class Label;
class Switch;
}  // namespace ui
namespace velmo {
class VLSearchJob;
class VLSearchJobList;
}  // namespace velmo

namespace app {

class CriteriasView;

// One saved search job: its criteria, the e-mail alert switch, delete (after a confirmation) and the
// search button that runs the job on the home tab. Pushed by the search-job list. A refused or cancelled
// switch change is undone on the screen and on the job. Main thread.
class SearchJobDetailViewController : public BaseTableViewController {
 public:
  SearchJobDetailViewController(ScreenEnvironmentPtr environment, std::shared_ptr<velmo::VLSearchJob> job);
  ~SearchJobDetailViewController() override;

  static const char* nameOfController() { return "SearchJobDetailViewController"; }

  const std::shared_ptr<velmo::VLSearchJob>& searchJob() const { return searchJob_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  bool shouldHighlightRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // Actions.
  void activeEmail();
  void deleteSearchJob();
  void search();

  ui::Switch& btnSwitch() const { return *switch_; }
  ui::Label& lblStatus() const { return *status_; }
  ui::Button& btnDelete() const { return *delete_; }
  ui::Button& btnSearch() const { return *search_; }
  CriteriasView* criteriasView() const { return criterias_.get(); }

 private:
  void setupUI();
  void registerObservers();
  void restoreSwitch();

  std::shared_ptr<velmo::VLSearchJob> searchJob_;
  std::shared_ptr<velmo::VLSearchJobList> searchJobList_;
  kit::Observation removeObservation_;
  kit::Observation updateObservation_;
  // The flag before the running switch change; a second tap waits for its answer.
  bool updating_ = false;
  bool flagBeforeUpdate_ = false;
  std::shared_ptr<CriteriasView> criterias_;
  std::shared_ptr<ui::Switch> switch_;
  std::shared_ptr<ui::Label> status_;
  std::shared_ptr<ui::Button> delete_;
  std::shared_ptr<ui::Button> search_;
  std::shared_ptr<ui::TableViewCell> switchCell_, buttonsCell_;
};

}  // namespace app
