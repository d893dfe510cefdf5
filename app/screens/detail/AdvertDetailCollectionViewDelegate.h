#pragma once

namespace app {

// The list that opened the phone advert pager: told, when the pager is left, which of its adverts was
// shown last so that it can scroll to it.
class AdvertDetailCollectionViewDelegate {
 public:
  virtual ~AdvertDetailCollectionViewDelegate() = default;
  virtual void scrollToAdvertAtIndex(int index) = 0;
};

}  // namespace app
