#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"

namespace app {

class ApplicationThemeDelegate;
class DetailGalleryCollectionViewDelegate;
class KivButtonImageCount;

// The tablet's picture strip: the advert's pictures side by side, each 431 points wide and 5 apart, in a
// horizontally scrolling collection that always bounces. Without pictures it is an empty strip in the
// no-image colour. A tap on a picture tells the delegate its index. Every picture list gets a new
// collection, so the strip starts at the first picture for every advert. Main thread.
class DetailGalleryCollectionView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  static constexpr double kItemWidth = 431;
  static constexpr double kItemSpacing = 5;

  DetailGalleryCollectionView(const ui::Rect& frame, ApplicationThemeDelegate& theme);
  ~DetailGalleryCollectionView() override;

  // Given by the host like the phone's pager; the strip keeps them and uses neither.
  bool isFullyPopulated = false;
  ui::ImagePtr placeholder;

  // Held weakly.
  void setDelegate(std::weak_ptr<DetailGalleryCollectionViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Places the (never shown) counter; clear background.
  void setup();
  void setPictures(std::vector<std::string> pictures);
  const std::optional<std::vector<std::string>>& pictures() const { return pictures_; }
  // The strip does not follow the full-screen gallery: nothing happens.
  void setCurrentIndexForGallery(std::int32_t index);
  std::optional<std::string> urlForCachedImageAtIndex(std::int32_t index) const;

  ui::CollectionView* collectionView() const { return collectionView_.get(); }
  KivButtonImageCount& buttonImageCount() { return *buttonImageCount_; }

  // Collection
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  ui::EdgeInsets insetForSection(ui::CollectionView& collectionView, ui::FlowLayout& layout, int section) override;
  void didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;

 private:
  void setupGalleryCollectionView();

  ApplicationThemeDelegate& theme_;
  std::weak_ptr<DetailGalleryCollectionViewDelegate> delegate_;
  std::optional<std::vector<std::string>> pictures_;
  std::shared_ptr<KivButtonImageCount> buttonImageCount_;
  std::shared_ptr<ui::CollectionView> collectionView_;
};

}  // namespace app
