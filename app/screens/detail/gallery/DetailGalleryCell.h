#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

class DetailGalleryView;

// The row of the phone advert page that hosts the gallery section, at x = 8 over the screen width less
// 16 (the cell's own width on the tablet).
class DetailGalleryCell : public CustomDetailCell {
 public:
  DetailGalleryCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  // The row height: the section's height at the screen width less 16.
  static double heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                            const ScreenEnvironment& environment);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  // Null until the first advert.
  DetailGalleryView* galleryContentView() const { return galleryContentView_.get(); }

 private:
  double sectionWidth() const;

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailGalleryView> galleryContentView_;
};

}  // namespace app
