#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/detail/gallery/DetailPicturePager.h"
#include "platform/ui/CollectionView.h"

namespace app {

class ApplicationThemeDelegate;

// The tablet's picture strip: the advert's pictures side by side, each 431 points wide and 5 apart, in a
// horizontally scrolling collection that always bounces. Without pictures it is an empty strip in the
// no-image colour. A tap on a picture tells the delegate its index. Every picture list gets a new
// collection, so the strip starts at the first picture for every advert. Main thread.
class DetailGalleryCollectionView : public DetailPicturePager,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
 public:
  static constexpr double kItemWidth = 431;
  static constexpr double kItemSpacing = 5;

  DetailGalleryCollectionView(const ui::Rect& frame, ApplicationThemeDelegate& theme);
  ~DetailGalleryCollectionView() override;

  // Places the (never shown) counter; clear background.
  void setup();
  // The strip keeps the stand-by picture and the flag its host hands it and uses neither.
  void setPictures(std::vector<std::string> pictures) override;
  // The strip does not follow the full-screen gallery: nothing happens.
  void setCurrentIndexForGallery(std::int32_t index) override;

  ui::CollectionView* collectionView() const { return collectionView_.get(); }

  // The collection fills the strip, and its pictures take the strip's height, whenever the strip is
  // resized: the tablet's header may hand over the pictures before it gives the strip its height.
  void layoutSubviews() override;

  // Collection
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  ui::Size sizeForItem(ui::CollectionView& collectionView, ui::FlowLayout& layout, ui::IndexPath indexPath) override;
  ui::EdgeInsets insetForSection(ui::CollectionView& collectionView, ui::FlowLayout& layout, int section) override;
  void didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;

 private:
  void setupGalleryCollectionView();

  std::shared_ptr<ui::CollectionView> collectionView_;
};

}  // namespace app
