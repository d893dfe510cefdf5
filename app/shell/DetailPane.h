#pragma once

#include <memory>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// The tablet's advert detail pane, the split view's second column.
class DetailPane {
 public:
  virtual ~DetailPane() = default;
  // Shows that advert; null clears the pane.
  virtual void setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) = 0;
};

}  // namespace app
