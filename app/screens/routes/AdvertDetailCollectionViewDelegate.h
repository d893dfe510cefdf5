#pragma once

#include <cstdint>

namespace app {

// The list that opened the phone advert pager: told, when the pager is left, which of its adverts was
// shown last so that it can scroll to it.
class AdvertDetailCollectionViewDelegate {
 public:
  virtual ~AdvertDetailCollectionViewDelegate() = default;
  virtual void scrollToAdvertAtIndex(int index) = 0;
  // A seller's list: the pager was popped back to it to show the seller of the advert it showed; the
  // list searches that seller's adverts. Other lists ignore it.
  virtual void showSeller(std::int32_t sellerId) { (void)sellerId; }
};

}  // namespace app
