#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/CustomDetailCell.h"

namespace app {

class ApplicationThemeDelegate;
class DetailGalleryView;

// The row of the phone advert page that hosts its top section, laid out at x = 8 over the width less 16.
class DetailGalleryCell : public CustomDetailCell {
 public:
  DetailGalleryCell(const std::string& reuseIdentifier, ApplicationThemeDelegate& theme);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void layoutSubviews() override;
  DetailGalleryView& galleryView() { return *view_; }

 private:
  std::shared_ptr<DetailGalleryView> view_;
};

}  // namespace app
