#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// The list whose advert the tablet's detail pane shows: told which advert the pane pages to, and asked
// to open the seller's list from the pane's more-listings button. Both optional.
class AdvertDetailViewDelegate {
 public:
  virtual ~AdvertDetailViewDelegate() = default;
  virtual void scrollToAdvertAtIndex(int index) { (void)index; }
  virtual void showMoreListing() {}
};

// The tablet's advert detail pane, the split view's second column.
class DetailPane {
 public:
  virtual ~DetailPane() = default;
  // Shows that advert; null clears the pane.
  virtual void setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) = 0;
  // What a list sets after the advert: where it was opened from (the detail screens' opening codes),
  // the list to tell (held weakly) and the pane's title ("3 / 45").
  virtual void setOpenFromScreen(std::int32_t code) { (void)code; }
  virtual void setDetailDelegate(std::weak_ptr<AdvertDetailViewDelegate> delegate) { (void)delegate; }
  virtual void setPaneTitle(const std::string& title) { (void)title; }
  // Clears the pane.
  virtual void resetData() { setSelectedAdvertDetail(nullptr); }
};

}  // namespace app
