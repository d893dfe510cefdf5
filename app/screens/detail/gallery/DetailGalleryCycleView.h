#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/detail/gallery/CycleScrollView.h"
#include "app/screens/detail/gallery/DetailPicturePager.h"

namespace ui {
class ImageView;
}

namespace app {

class ApplicationThemeDelegate;

// The phone's picture pager: an endless pager over the advert's picture addresses with a counter
// ("2 / 5") over its bottom edge. A new scroller is made for every picture list; the loads of the old
// one's pictures are cancelled, so a late picture finds no view. Main thread.
class DetailGalleryCycleView : public DetailPicturePager, public CycleScrollViewDataSource, public CycleScrollViewDelegate {
 public:
  DetailGalleryCycleView(const ui::Rect& frame, ApplicationThemeDelegate& theme, bool isPad);
  ~DetailGalleryCycleView() override;

  // Places the counter over the bottom edge; clear background.
  void setup();
  // Each picture list gets a new scroller. `isFullyPopulated` decides the page count of an empty list:
  // one page of the no-image picture when the whole advert is known, none (the stand-by) otherwise.
  void setPictures(std::vector<std::string> pictures) override;
  // Shows the picture with this 0-based index (the full-screen gallery's last one).
  void setCurrentIndexForGallery(std::int32_t index) override;

  const std::shared_ptr<CycleScrollView>& cycleScrollView() const { return cycleScrollView_; }

  void layoutSubviews() override;

  // The scroller's source and delegate.
  ui::ViewPtr viewForIndex(std::int32_t index) override;
  ui::ViewPtr viewDefault() override;
  std::int32_t totalPageForScrollView(CycleScrollView& scrollView) override;
  bool answersCachedImageAtIndex() const override { return true; }
  ui::ImagePtr cachedImageAtIndex(std::int32_t index) override;
  void cycleScrollViewDidSelectImageView(CycleScrollView& scrollView, std::int32_t page) override;
  void cycleScrollViewDidScrollImageView(CycleScrollView& scrollView, std::int32_t page) override;

 private:
  std::shared_ptr<ui::ImageView> makePageView() const;
  void cancelPictureLoads();

  bool isPad_;
  std::shared_ptr<CycleScrollView> cycleScrollView_;
  // The page views that may still be loading a picture for the current scroller.
  std::vector<std::weak_ptr<ui::ImageView>> loading_;
};

}  // namespace app
