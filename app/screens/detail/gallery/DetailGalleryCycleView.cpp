/*
 * Builds the phone's endless picture pager as a `DetailPicturePager` that serves as data source
 * and delegate of a horizontal `CycleScrollView`. `setPictures` stores the list and replaces the
 * scroller. The new scroller asks this object for its page count and page views right away. Each
 * page is a new aspect-fit image view that loads its URL through `ImageViewFading`. Those views
 * are tracked weakly in `loading_`, so their loads can be cancelled when the scroller is replaced
 * or the pager is destroyed. Page changes update the counter, and taps open the gallery at the
 * 0-based index.
 */
#include "app/screens/detail/gallery/DetailGalleryCycleView.h"

#include "app/screens/detail/gallery/DetailGalleryCollectionViewDelegate.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivButtonImageCount.h"
#include "app/toolbox/ImageViewFading.h"
#include "platform/ui/ImageView.h"

namespace app {

DetailGalleryCycleView::DetailGalleryCycleView(const ui::Rect& frame, ApplicationThemeDelegate& theme, bool isPad)
    : DetailPicturePager(frame, theme), isPad_(isPad) {
  setup();
}

// Cancels outstanding loads, so no request finishes into a page of a destroyed pager.
DetailGalleryCycleView::~DetailGalleryCycleView() { cancelPictureLoads(); }

void DetailGalleryCycleView::setup() {
  // When `addCounter` returns true, the counter also gets its accessibility identifier.
  if (addCounter()) {
    buttonImageCount_->setAccessibilityIdentifier("pictureCounter");
  } else {
    // The counter may have fitted its width to its title: only its height on the pager follows.
    auto frame = buttonImageCount_->frame();
    frame.origin.y = counterFrame().origin.y;
    buttonImageCount_->setFrame(frame);
  }
  setBackgroundColor(ui::Color::clear());
}

void DetailGalleryCycleView::cancelPictureLoads() {
  // Only page views still alive get their request cancelled; expired entries are skipped and then
  // dropped with the rest.
  for (const auto& weak : loading_)
    if (auto view = weak.lock()) ImageViewFading::cancelImageRequestOperation(*view);
  loading_.clear();
}

void DetailGalleryCycleView::setPictures(std::vector<std::string> pictures) {
  takePictures(std::move(pictures));
  // The old scroller is emptied and detached, and its delegate cleared. Its data source cannot be
  // cleared the same way, because `setDataSource` ignores a source that is already gone.
  if (cycleScrollView_ && cycleScrollView_->superview()) {
    cancelPictureLoads();
    for (const auto& view : std::vector(cycleScrollView_->subviews())) view->removeFromSuperview();
    cycleScrollView_->removeFromSuperview();
    cycleScrollView_->setDelegate({});
  }
  countFromFirstPicture();
  // The counter stays hidden without a picture list, and always on the tablet.
  buttonImageCount_->setHidden(!pictures_ || isPad_);

  // The scroller holds its source and delegate weakly: a pager not held by a shared pointer gets no pages.
  auto self = std::static_pointer_cast<DetailGalleryCycleView>(weak_from_this().lock());
  cycleScrollView_ = std::make_shared<CycleScrollView>(ui::Rect{0, 0, bounds().width(), bounds().height()},
                                                       CycleDirectionHorizontal);
  cycleScrollView_->setDelegate(std::weak_ptr<CycleScrollViewDelegate>(self));
  // `setDataSource` reloads at once, calling `totalPageForScrollView` and `viewForIndex`. That is
  // why the pictures must already be stored by `takePictures` above.
  cycleScrollView_->setDataSource(std::weak_ptr<CycleScrollViewDataSource>(self));
  cycleScrollView_->setUserInteractionEnabled(true);
  addSubview(cycleScrollView_);
  // Keeps the counter above the new scroller.
  bringSubviewToFront(buttonImageCount_.get());
  setup();
}

void DetailGalleryCycleView::setCurrentIndexForGallery(std::int32_t index) {
  // `scrollToIndex` wraps indexes past the page count and ignores negative ones, as well as
  // scrollers with fewer than two pages.
  if (cycleScrollView_) cycleScrollView_->scrollToIndex(index, false);
}

void DetailGalleryCycleView::layoutSubviews() {
  const ui::Rect own{0, 0, bounds().width(), bounds().height()};
  // A new size makes the scroller lay its pages out again; setting an unchanged frame is skipped.
  if (cycleScrollView_ && cycleScrollView_->frame() != own) cycleScrollView_->setFrame(own);
  setup();
}

std::shared_ptr<ui::ImageView> DetailGalleryCycleView::makePageView() const {
  auto view = std::make_shared<ui::ImageView>();
  view->setContentMode(ui::ContentMode::ScaleAspectFit);
  view->setBackgroundColor(theme_.galleryBackgroundColor());
  return view;
}

ui::ViewPtr DetailGalleryCycleView::viewForIndex(std::int32_t index) {
  auto view = makePageView();
  // Without a picture list this page exists only when `isFullyPopulated` gives one page. It shows
  // the no-image picture stretched to fill.
  if (!pictures_) {
    view->setImage(theme_.detailNoImage());
    view->setContentMode(ui::ContentMode::ScaleToFill);
    return view;
  }
  if (auto url = urlForCachedImageAtIndex(index)) {
    ImageViewFading::setImageWithURL(*view, *url, nullptr, true);
    // Every page change asks for three new views, so entries for discarded views are pruned before
    // adding, keeping `loading_` from growing.
    std::erase_if(loading_, [](const std::weak_ptr<ui::ImageView>& weak) { return weak.expired(); });
    loading_.push_back(view);
  } else {
    // An index with no URL shows the no-image picture.
    view->setImage(theme_.detailNoImage());
  }
  return view;
}

ui::ViewPtr DetailGalleryCycleView::viewDefault() {
  auto view = makePageView();
  // Falls back to the theme's no-image picture when no placeholder is set.
  view->setImage(placeholder ? placeholder : theme_.detailNoImage());
  return view;
}

std::int32_t DetailGalleryCycleView::totalPageForScrollView(CycleScrollView&) {
  if (pictures_) return static_cast<std::int32_t>(pictures_->size());
  // Without pictures, `isFullyPopulated` yields one page drawn by `viewForIndex`. Otherwise the
  // count is 0 and the scroller shows `viewDefault`.
  return isFullyPopulated ? 1 : 0;
}

ui::ImagePtr DetailGalleryCycleView::cachedImageAtIndex(std::int32_t index) {
  const auto url = urlForCachedImageAtIndex(index);
  // Non-null only when the image cache already holds the picture, which lets the scroller build
  // the right-hand page of two directly.
  return url ? ImageViewFading::cacheImageForURL(*url) : nullptr;
}

void DetailGalleryCycleView::cycleScrollViewDidSelectImageView(CycleScrollView&, std::int32_t page) {
  // Pages count from 1 and gallery indexes from 0, so page 3 opens index 2.
  if (auto delegate = delegate_.lock()) delegate->openGalleryWithImageIndex(page - 1);
}

void DetailGalleryCycleView::cycleScrollViewDidScrollImageView(CycleScrollView&, std::int32_t page) {
  // The counter shows the 1-based page number.
  buttonImageCount_->setNumber(page);
}

}  // namespace app
