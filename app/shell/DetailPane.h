#pragma once

#include <memory>

class VLAdvertDetail;

namespace app {

// The tablet's advert detail pane, the split view's second column.
class DetailPane {
 public:
  virtual ~DetailPane() = default;
  // Shows that advert; null clears the pane.
  virtual void setSelectedAdvertDetail(std::shared_ptr<VLAdvertDetail> advert) = 0;
};

}  // namespace app
