#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace app {

class ApplicationThemeDelegate;
class DetailGalleryCollectionViewDelegate;
class KivButtonImageCount;

// What the phone's picture pager and the tablet's picture strip share: the advert's picture addresses
// (an empty list is none), the stand-by picture and the "whole advert known" flag their host hands
// them, the delegate told of a tapped picture (held weakly) and the counter over their bottom edge.
// Main thread.
class DetailPicturePager : public ui::View {
 public:
  DetailPicturePager(const ui::Rect& frame, ApplicationThemeDelegate& theme);

  // Whether the whole advert is known (not only its list entry).
  bool isFullyPopulated = false;
  // The stand-by picture; the no-image picture when null.
  ui::ImagePtr placeholder;

  // Held weakly.
  void setDelegate(std::weak_ptr<DetailGalleryCollectionViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Shows a new picture list (an empty list is none), from its first picture.
  virtual void setPictures(std::vector<std::string> pictures) = 0;
  const std::optional<std::vector<std::string>>& pictures() const { return pictures_; }
  // Follows the full-screen gallery to the picture with this 0-based index.
  virtual void setCurrentIndexForGallery(std::int32_t index) = 0;
  // The address of the picture at the index; null outside the list or for an empty entry.
  std::optional<std::string> urlForCachedImageAtIndex(std::int32_t index) const;

  KivButtonImageCount& buttonImageCount() { return *buttonImageCount_; }

 protected:
  // Keeps the list (an empty list is none).
  void takePictures(std::vector<std::string> pictures);
  // Sets the counter to the list's first picture (0 without pictures).
  void countFromFirstPicture();
  // Adds the counter, 100 by 19 points centred 10 points above the bottom edge, when there is none yet;
  // true when it did.
  bool addCounter();
  // The counter's place at the current size.
  ui::Rect counterFrame() const;

  ApplicationThemeDelegate& theme_;
  std::weak_ptr<DetailGalleryCollectionViewDelegate> delegate_;
  std::optional<std::vector<std::string>> pictures_;
  std::shared_ptr<KivButtonImageCount> buttonImageCount_;
};

}  // namespace app
