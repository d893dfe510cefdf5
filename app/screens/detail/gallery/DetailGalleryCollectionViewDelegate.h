#pragma once

#include <cstdint>

namespace app {

// The host of a picture view of an advert (the phone's picture pager, the tablet's picture strip): told
// which picture was tapped, so that it can open the full-screen gallery there.
class DetailGalleryCollectionViewDelegate {
 public:
  virtual ~DetailGalleryCollectionViewDelegate() = default;
  // The picture with this 0-based index was tapped.
  virtual void openGalleryWithImageIndex(std::int32_t index) = 0;
};

}  // namespace app
