#pragma once

#include <cstdint>
#include <memory>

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
  // The list the advert came from (DetailOpenedFromScreen) and, for the lists that answer it, the list
  // asked for the seller's other adverts (held weakly). A pane that shows neither ignores them.
  virtual void setOpenFromScreen(std::int32_t code) { (void)code; }
  virtual void setDetailDelegate(std::weak_ptr<AdvertDetailViewDelegate> delegate) { (void)delegate; }
  // The list that filled the pane is leaving: nothing of it stays shown.
  virtual void resetData() { setSelectedAdvertDetail(nullptr); }
};

}  // namespace app
