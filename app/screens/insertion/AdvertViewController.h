#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/insertion/AdvertViewDelegate.h"
#include "app/screens/insertion/PromotionCell.h"
#include "app/shell/BaseViewController.h"
#include "kit/operations/Observation.h"
#include "platform/ui/TableView.h"

namespace ui {
class Button;
}  // namespace ui

namespace velmo {
class VLAdvertDetail;
}  // namespace velmo

namespace app {

// What the member sees once a new advert is live: the banner that says so, the advert's summary row, the
// promotion notice, and the two ways back (the own adverts, another new advert). It tells its opener
// which one was chosen and closes itself. The summary is fetched again at every appearance. Main thread.
class AdvertViewController : public BaseViewController,
                             public PromotionCellDelegate,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
 public:
  static constexpr double kSummaryHeight = 81;
  static constexpr double kButtonHeight = 44;

  explicit AdvertViewController(ScreenEnvironmentPtr environment);
  ~AdvertViewController() override;

  static const char* nameOfController() { return "AdvertViewController"; }

  // Set by the opener before the screen shows; the delegate is not kept alive by this screen.
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) { advertDetail_ = std::move(advert); }
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advertDetail_; }
  void setDelegate(std::weak_ptr<AdvertViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  std::optional<ui::IndexPath> willSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // Actions.
  void openMyAds();
  void createNewAd();
  void promoteAdvert();
  void promoteForAdvert() override {}

  const std::vector<std::string>& layout() const { return layout_; }
  ui::TableView& tableView() const { return *tableView_; }
  ui::Button& btnLive() const { return *btnLive_; }
  ui::Button& btnShowMyAds() const { return *btnShowMyAds_; }
  ui::Button& btnCreateAd() const { return *btnCreateAd_; }

 private:
  void setupUI();
  void asyncGetAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert);

  std::shared_ptr<velmo::VLAdvertDetail> advertDetail_;
  std::weak_ptr<AdvertViewDelegate> delegate_;
  std::vector<std::string> layout_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::Button> btnLive_;
  std::shared_ptr<ui::Button> btnShowMyAds_;
  std::shared_ptr<ui::Button> btnCreateAd_;
  kit::Observation getAdvertDetailObservation_;
};

}  // namespace app
