#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

class AdvertDetailViewDelegate;

// The tablet's advert detail pane, the split view's second column.
class DetailPane {
 public:
  virtual ~DetailPane() = default;
  // Shows that advert; null clears the pane.
  virtual void setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) = 0;
  // What a list sets after the advert: where it was opened from (the detail screens' opening codes),
  // the list asked for the seller's other adverts and told where to scroll (held weakly), and the pane's
  // title ("3 / 45"). A pane that shows none of them ignores them.
  virtual void setOpenFromScreen(std::int32_t code) { (void)code; }
  virtual void setDetailDelegate(std::weak_ptr<AdvertDetailViewDelegate> delegate) { (void)delegate; }
  virtual void setPaneTitle(const std::string& title) { (void)title; }
  // The list that filled the pane is leaving: nothing of it stays shown.
  virtual void resetData() { setSelectedAdvertDetail(nullptr); }
  // The pane shows that advert now (not emptied since it was handed over).
  virtual bool isShowingAdvert(std::int32_t advertId) const {
    (void)advertId;
    return false;
  }
  // The pane shows that advert but could not have it in full (its fetch failed): showing it again tries
  // once more.
  virtual bool lacksFullAdvert(std::int32_t advertId) const {
    (void)advertId;
    return false;
  }
};

}  // namespace app
