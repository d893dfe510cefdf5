#pragma once

#include <cstdint>

namespace app {

// The list that handed the tablet's detail pane its advert: asked for the seller's other adverts, and
// told which advert to scroll to. Both optional.
class AdvertDetailViewDelegate {
 public:
  virtual ~AdvertDetailViewDelegate() = default;
  virtual void scrollToAdvertAtIndex(int index) { (void)index; }
  virtual void showMoreListing(std::int32_t sellerId) { (void)sellerId; }
};

}  // namespace app
