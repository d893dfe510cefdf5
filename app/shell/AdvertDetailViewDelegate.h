#pragma once

namespace app {

// The list that handed the tablet's detail pane its advert: asked for the seller's other adverts, and
// told which advert to scroll to.
class AdvertDetailViewDelegate {
 public:
  virtual ~AdvertDetailViewDelegate() = default;
  virtual void scrollToAdvertAtIndex(int index) = 0;
  virtual void showMoreListing() = 0;
};

}  // namespace app
