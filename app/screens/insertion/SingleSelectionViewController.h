#pragma once

#include <memory>
#include <vector>

#include "app/shell/BaseTableViewController.h"

namespace velmo {
class Pair;
}

namespace app {

// Told of the row chosen in a SingleSelectionViewController (optional).
class SingleSectionViewDelegate {
 public:
  virtual ~SingleSectionViewDelegate() = default;
  virtual void didSelectPair(const std::shared_ptr<velmo::Pair>& pair) { (void)pair; }
};

// A single-choice list of velmo::Pair rows (their titles): a tap reports that row's pair once and goes
// back; the back button leaves without a choice. Main thread.
class SingleSelectionViewController : public BaseTableViewController {
 public:
  static constexpr const char* kCellIdentifier = "Cell";

  explicit SingleSelectionViewController(ScreenEnvironmentPtr environment);

  static const char* nameOfController() { return "SingleSelectionViewController"; }

  void setData(std::vector<std::shared_ptr<velmo::Pair>> data);
  const std::vector<std::shared_ptr<velmo::Pair>>& data() const { return data_; }
  // Held weakly: the opener outlives the list it pushed.
  std::weak_ptr<SingleSectionViewDelegate> delegate;

  void viewDidLoad() override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

 private:
  std::vector<std::shared_ptr<velmo::Pair>> data_;
  bool chosen_ = false;
};

}  // namespace app
