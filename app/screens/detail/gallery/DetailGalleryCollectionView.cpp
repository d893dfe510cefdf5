/*
 * Builds the tablet's picture strip as a `DetailPicturePager` that is itself the data source and
 * delegate of a horizontal collection view. `setPictures` stores the list and tears down any
 * earlier collection. It then builds a new collection over the current bounds, with one
 * `ImageCell` per picture fed from `urlForCachedImageAtIndex`. Item height follows the
 * collection's bounds, so a later resize through `layoutSubviews` also resizes the pictures. Taps
 * go to the pager delegate as 0-based indexes, and the destructor unhooks the collection from this
 * object.
 */
#include "app/screens/detail/gallery/DetailGalleryCollectionView.h"

#include "app/screens/detail/gallery/DetailGalleryCollectionViewDelegate.h"
#include "app/screens/common/ImageCell.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivButtonImageCount.h"

namespace app {

DetailGalleryCollectionView::DetailGalleryCollectionView(const ui::Rect& frame, ApplicationThemeDelegate& theme)
    : DetailPicturePager(frame, theme) {
  setAccessibilityIdentifier("pictureStrip");
  setup();
}

// The collection was given a raw pointer to this strip as its source and delegate. Clearing both
// stops it calling back into a destroyed strip.
DetailGalleryCollectionView::~DetailGalleryCollectionView() {
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

void DetailGalleryCollectionView::setup() {
  // When `addCounter` returns false, the existing counter is moved back to `counterFrame`.
  if (!addCounter()) buttonImageCount_->setFrame(counterFrame());
  setBackgroundColor(ui::Color::clear());
}

void DetailGalleryCollectionView::setPictures(std::vector<std::string> pictures) {
  takePictures(std::move(pictures));
  // An earlier collection is taken out of the view tree and unhooked before its replacement is
  // built. It is still released only when `collectionView_` is overwritten.
  if (collectionView_ && collectionView_->superview()) {
    collectionView_->removeFromSuperview();
    collectionView_->setDelegate(nullptr);
    collectionView_->setDataSource(nullptr);
  }
  countFromFirstPicture();
  // The strip shows several pictures at once: a counter would have nothing to count.
  buttonImageCount_->setHidden(true);
  setupGalleryCollectionView();
  // Keeps the hidden counter above the new collection in the subview order.
  bringSubviewToFront(buttonImageCount_.get());
  setup();
}

void DetailGalleryCollectionView::setupGalleryCollectionView() {
  // The collection and its items take the bounds at this moment; if they are still zero,
  // `layoutSubviews` and `sizeForItem` correct them later.
  const double w = bounds().width(), h = bounds().height();
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(kItemSpacing);
  layout->setItemSize({kItemWidth, h});
  auto collection = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, w, h}, layout);
  collection->setBackgroundColor(ui::Color::clear());
  collection->setDelegate(this);
  collection->setDataSource(this);
  collection->setAlwaysBounceHorizontal(true);
  collection->setShowsHorizontalScrollIndicator(false);
  addSubview(collection);
  registerThemedCell<ImageCell>(*collection, ImageCell::kReuseIdentifier, theme_);
  // Overrides the clear background set above when there is no picture list, so the empty strip
  // shows the no-image colour.
  collection->setBackgroundColor(pictures_ ? ui::Color::clear() : theme_.detailNoImageColor());
  collectionView_ = std::move(collection);
}

void DetailGalleryCollectionView::setCurrentIndexForGallery(std::int32_t) {}

int DetailGalleryCollectionView::numberOfItems(ui::CollectionView&, int) {
  // Without a picture list the collection has no items.
  return pictures_ ? static_cast<int>(pictures_->size()) : 0;
}

ui::CollectionViewCellPtr DetailGalleryCollectionView::cellForItem(ui::CollectionView& collectionView,
                                                                    ui::IndexPath indexPath) {
  // If the dequeued cell is not an `ImageCell`, the cast yields null and no URL is set.
  auto cell = std::dynamic_pointer_cast<ImageCell>(collectionView.dequeueReusableCell(ImageCell::kReuseIdentifier, indexPath));
  if (cell) cell->setImageURL(urlForCachedImageAtIndex(indexPath.item()));
  return cell;
}

void DetailGalleryCollectionView::layoutSubviews() {
  DetailPicturePager::layoutSubviews();
  if (collectionView_) collectionView_->setFrame({0, 0, bounds().width(), bounds().height()});
}

ui::Size DetailGalleryCollectionView::sizeForItem(ui::CollectionView& collectionView, ui::FlowLayout&, ui::IndexPath) {
  // Reads the collection's current height instead of the height captured at build time. After a
  // resize to 300 points high, each item becomes 431 × 300.
  return {kItemWidth, collectionView.bounds().height()};
}

// No section insets, so the first picture sits flush with the strip's leading edge.
ui::EdgeInsets DetailGalleryCollectionView::insetForSection(ui::CollectionView&, ui::FlowLayout&, int) { return {}; }

void DetailGalleryCollectionView::didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) {
  // The strip keeps no selection: a tap only opens the gallery.
  collectionView.deselectItem(indexPath, false);
  // The item index is already 0-based, as `openGalleryWithImageIndex` expects.
  if (auto delegate = delegate_.lock()) delegate->openGalleryWithImageIndex(indexPath.item());
}

}  // namespace app
