#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/DetailAction.h"
#include "platform/ui/TableViewCell.h"

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// The base of the table cells that host a section view of an advert page: the host of the section's
// actions (held weakly), the two drawing flags, and the advert.
class CustomDetailCell : public ui::TableViewCell {
 public:
  explicit CustomDetailCell(const std::string& reuseIdentifier);

  std::shared_ptr<DetailActionHost> detailViewController() const { return host_.lock(); }
  virtual void setDetailViewController(std::weak_ptr<DetailActionHost> host) { host_ = std::move(host); }

  bool isClearBackground = false;
  bool notNeedToDrawLine = false;

  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advert_; }
  virtual void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) { advert_ = std::move(advert); }

  // No selection look of its own.
  void setSelected(bool selected, bool animated) override;
  // The content view always covers the whole cell.
  void layoutSubviews() override;

 protected:
  std::weak_ptr<DetailActionHost> host_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
};

}  // namespace app
