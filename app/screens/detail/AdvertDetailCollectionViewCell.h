#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/detail/common/DetailAction.h"
#include "app/screens/detail/DetailCellType.h"
#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/sections/DetailDescriptionViewDelegate.h"
#include "app/shell/BaseCollectionViewCell.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/ui/TableView.h"

namespace ui {
class TextMeasurer;
}
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class AdtechBannerView;
struct AdtechBannerDelegate;

// One page of the phone advert pager: a vertically scrolling table with one section per part of the
// advert in a fixed order, each row as tall as its section says at the screen width less 16, and a
// banner advert as the table's footer (none for prestige adverts). A page is reused for other adverts:
// each new advert starts at the top with the description collapsed. Main thread.
class AdvertDetailCollectionViewCell : public BaseCollectionViewCell,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public DetailDescriptionViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "AdvertDetailCollectionViewCell";

  explicit AdvertDetailCollectionViewCell(ApplicationThemeDelegate& theme);
  ~AdvertDetailCollectionViewCell() override;

  // Set by the pager before the first advert: the screens' environment (device, window, banners).
  void setEnvironment(ScreenEnvironmentPtr environment);
  // Called in this order by the pager for every page it shows.
  void setDetailViewController(std::weak_ptr<DetailActionHost> host);
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advert_; }

  static std::vector<DetailCellType> displayableCellsForAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  const std::vector<DetailCellType>& displayableCells() const { return displayableCells_; }
  // The reuse identifier (the class name) of a section's cell.
  static const char* cellIdentifier(DetailCellType type);
  // The height of a section's row for an advert at the page's width (the screen width), with the text
  // measurements of its drawing. The texts (of the app's language) and the device come from the
  // environment: without one the keys are measured and the seller block takes no room.
  static double heightOfSection(DetailCellType type, const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                bool showAllDescription, double pageWidth, ApplicationThemeDelegate& theme,
                                const ui::TextMeasurer& measurer, const ScreenEnvironment* environment = nullptr);

  bool showAllDescription() const { return showAllDescription_; }
  bool isPrestigeAdvertDetail() const { return isPrestige_; }
  // The description section's request to expand (true) or collapse: only that row is built again.
  void extendDescriptionView(bool extend) override;

  ui::TableView& tableView() { return *tableView_; }
  const std::shared_ptr<AdtechBannerView>& adtechBannerView() const { return banner_; }

  void layoutSubviews() override;
  void prepareForReuse() override;

  // Table
  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, ui::IndexPath indexPath) override;

 private:
  double screenWidth() const;
  double bannerWidth() const;
  void buildTableFooterView();
  void adtechBannerViewDidFetchAd(bool success);
  void adtechBannerViewResize(double width, double height);
  void updateViewHeight(ui::View& view, double height);

  ScreenEnvironmentPtr environment_;
  std::weak_ptr<DetailActionHost> host_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  std::vector<DetailCellType> displayableCells_;
  bool showAllDescription_ = false;
  bool isPrestige_ = false;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<AdtechBannerView> banner_;
  std::shared_ptr<AdtechBannerDelegate> bannerDelegate_;
  // The attribute table laid out for its row's height, handed to the row's cell when it is made next.
  struct KeptAttributeLayout {
    std::shared_ptr<velmo::VLAdvertDetail> advert;
    DetailAttributeLayout layout;
    double width = 0;
  };
  std::optional<KeptAttributeLayout> attributeLayout_;
};

}  // namespace app
