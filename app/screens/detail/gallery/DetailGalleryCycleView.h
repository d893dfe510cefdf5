#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/detail/gallery/CycleScrollView.h"
#include "platform/ui/View.h"

namespace ui {
class ImageView;
}

namespace app {

class ApplicationThemeDelegate;
class DetailGalleryCollectionViewDelegate;
class KivButtonImageCount;

// The phone's picture pager: an endless pager over the advert's picture addresses with a counter
// ("2 / 5") over its bottom edge. A new scroller is made for every picture list; the loads of the old
// one's pictures are cancelled, so a late picture finds no view. Main thread.
class DetailGalleryCycleView : public ui::View, public CycleScrollViewDataSource, public CycleScrollViewDelegate {
 public:
  DetailGalleryCycleView(const ui::Rect& frame, ApplicationThemeDelegate& theme, bool isPad);
  ~DetailGalleryCycleView() override;

  // Decides the page count of an empty picture list: one page of the no-image picture when the whole
  // advert is known, none (the stand-by) when it comes from a list.
  bool isFullyPopulated = false;
  // The stand-by picture; the no-image picture when null.
  ui::ImagePtr placeholder;

  // Held weakly.
  void setDelegate(std::weak_ptr<DetailGalleryCollectionViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Places the counter over the bottom edge; clear background.
  void setup();
  // Shows a new picture list (an empty list is none) in a new scroller, from its first picture.
  void setPictures(std::vector<std::string> pictures);
  const std::optional<std::vector<std::string>>& pictures() const { return pictures_; }
  // Shows the picture with this 0-based index (the full-screen gallery's last one).
  void setCurrentIndexForGallery(std::int32_t index);
  // The address of the picture at the index; null outside the list or for an empty entry.
  std::optional<std::string> urlForCachedImageAtIndex(std::int32_t index) const;

  const std::shared_ptr<CycleScrollView>& cycleScrollView() const { return cycleScrollView_; }
  KivButtonImageCount& buttonImageCount() { return *buttonImageCount_; }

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

  ApplicationThemeDelegate& theme_;
  bool isPad_;
  std::weak_ptr<DetailGalleryCollectionViewDelegate> delegate_;
  std::optional<std::vector<std::string>> pictures_;
  std::shared_ptr<KivButtonImageCount> buttonImageCount_;
  std::shared_ptr<CycleScrollView> cycleScrollView_;
  // The page views that may still be loading a picture for the current scroller.
  std::vector<std::weak_ptr<ui::ImageView>> loading_;
};

}  // namespace app
