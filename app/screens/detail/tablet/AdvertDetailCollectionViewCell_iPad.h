#pragma once

#include <memory>

#include "app/screens/detail/common/DetailAction.h"
#include "app/screens/detail/sections/DetailDescriptionViewDelegate.h"
#include "app/shell/BaseCollectionViewCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace ui {
class ScrollView;
class TextMeasurer;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class CustomDetailContentScrollView;
class DetailAttributeView;
class DetailContactSellerView;
class DetailDescriptionView;
class DetailHeaderView;
class DetailMoreListingView;
class DetailPhoneNumberView;
class DetailReportView;
class DetailSharingView;

// The tablet's advert page: a vertically scrolling page with the header over the full width and two
// columns under it, on the left the attributes, the description and the report links, on the right the
// contact block, the phone block, the seller's other adverts and the sharing buttons. The views are
// made for the first advert and framed again for every later one; the page then starts at the top.
// Main thread.
class AdvertDetailCollectionViewCell_iPad : public BaseCollectionViewCell, public DetailDescriptionViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "AdvertDetailCollectionViewCell_iPad";
  // The content area's top in the background scroll view.
  static constexpr double kContentTop = 8;
  // The page's side margin: the background scroll view is this much narrower on either side.
  static constexpr double kSideMargin = 8;
  // The gap between the columns (the left one is this much narrower).
  static constexpr double kColumnGap = 10;
  // Scrolling room under the page.
  static constexpr double kBottomRoom = 50;

  explicit AdvertDetailCollectionViewCell_iPad(ApplicationThemeDelegate& theme);
  ~AdvertDetailCollectionViewCell_iPad() override;

  // Set by the pane before the first advert.
  void setEnvironment(ScreenEnvironmentPtr environment) { environment_ = std::move(environment); }
  // The measurer of the page's texts (the platform's own unless a test sets one); before the first advert.
  void setTextMeasurer(const ui::TextMeasurer& measurer) { measurer_ = &measurer; }
  void setDetailViewController(std::weak_ptr<DetailActionHost> host) { host_ = std::move(host); }
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advert_; }

  // The description opened (positive) or closed by that many points.
  void heightOfDescriptionViewChanged(double change) override;
  // The column width: half of the page less its margins.
  double widthOfContentView() const;

  ui::ScrollView& backgroundScrollView() const { return *backgroundScrollView_; }
  CustomDetailContentScrollView* contentScrollView() const { return contentScrollView_.get(); }
  DetailHeaderView* headerContentView() const { return header_.get(); }
  DetailAttributeView* detailAttributeView() const { return attributes_.get(); }
  DetailDescriptionView* detailDescriptionView() const { return description_.get(); }
  DetailReportView* detailReportView() const { return report_.get(); }
  DetailContactSellerView* detailContactSellerView() const { return contact_.get(); }
  DetailPhoneNumberView* detailPhoneNumberView() const { return phone_.get(); }
  DetailMoreListingView* detailMoreListingView() const { return moreListings_.get(); }
  DetailSharingView* detailSharingView() const { return sharing_.get(); }
  double leftOffset() const { return leftOffset_; }
  double rightOffset() const { return rightOffset_; }

  void layoutSubviews() override;

 private:
  void layoutPage();
  void frameBackgroundScrollView();
  void updateContentHeight();
  const ui::TextMeasurer& measurer() const;
  double pageWidth() const;

  ScreenEnvironmentPtr environment_;
  std::weak_ptr<DetailActionHost> host_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  const ui::TextMeasurer* measurer_ = nullptr;
  std::shared_ptr<ui::ScrollView> backgroundScrollView_;
  std::shared_ptr<CustomDetailContentScrollView> contentScrollView_;
  std::shared_ptr<DetailHeaderView> header_;
  std::shared_ptr<DetailAttributeView> attributes_;
  std::shared_ptr<DetailDescriptionView> description_;
  std::shared_ptr<DetailReportView> report_;
  std::shared_ptr<DetailContactSellerView> contact_;
  std::shared_ptr<DetailPhoneNumberView> phone_;
  std::shared_ptr<DetailMoreListingView> moreListings_;
  std::shared_ptr<DetailSharingView> sharing_;
  double leftOffset_ = 0;
  double rightOffset_ = 0;
  double laidOutWidth_ = -1;
};

}  // namespace app
