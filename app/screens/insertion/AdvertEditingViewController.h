#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/screens/insertion/AdvertEditingCellDelegate.h"
#include "app/shell/BaseViewController.h"
#include "kit/operations/Observation.h"
#include "platform/ui/TableView.h"

namespace velmo {
class VLAdvertDetail;
}  // namespace velmo

namespace app {

// One own advert and what can be done with it in its state: a draft is finished or deleted; any other
// advert is edited, paused or activated, or deleted, with a views line and the promotion row; an online
// advert also gets its online-until notice. A delete is asked about first. The rows follow the advert's
// state when the view loads and whenever the screen comes back into view (the advert may have been edited
// and published again on the insertion tab meanwhile); a pause or activation on the screen only redraws
// them. Main thread.
class AdvertEditingViewController : public BaseViewController,
                                    public AdvertEditingCellDelegate,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
 public:
  static constexpr const char* kViewsCell = "Views";
  // The delete question's buttons: cancel (0), then delete.
  static constexpr int kDeleteButtonIndex = 1;

  explicit AdvertEditingViewController(ScreenEnvironmentPtr environment);
  ~AdvertEditingViewController() override;

  static const char* nameOfController() { return "AdvertEditingViewController"; }

  // Set by the opener before the view loads.
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) { advertDetail_ = std::move(advert); }
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advertDetail_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  std::optional<ui::IndexPath> willSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // Asks first, naming the advert by its title: the advert is deleted only when the member confirms.
  void deleteAdvertDetail() override;
  void editAdvertDetail() override;
  void dectivateAdvertDetail() override;
  void finishAdvertDetail() override;
  void visibleAdInfoHeaderView(bool visible);

  const std::vector<std::string>& layout() const { return layout_; }
  ui::TableView& tableView() const { return *tableView_; }

 private:
  void setupUI();
  // The rows and the notice for the advert as it is now.
  void layoutRows();
  void addObservers();
  void removeObservers();
  // The advert's new state after a pause or activation the back-end confirmed (its reply has no body).
  void stateChanged(const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t state);

  std::shared_ptr<velmo::VLAdvertDetail> advertDetail_;
  std::vector<std::string> layout_;
  std::shared_ptr<ui::TableView> tableView_;
  bool appeared_ = false;
  kit::Observation deleteObservation_;
  kit::Observation deactivateObservation_;
  kit::Observation activateObservation_;
};

}  // namespace app
