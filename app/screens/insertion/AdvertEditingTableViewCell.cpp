/*
 * Shows an own advert's summary on the detail background. When the advert has no picture URLs, it
 * falls back to the first large picture's local file.
 */
#include "app/screens/insertion/AdvertEditingTableViewCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ImageView.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"

namespace app {

void AdvertEditingTableViewCell::setupBackground() {
  backgroundImage().setImage(theme()->detailBackgroundImageWithType(0));
}

std::string AdvertEditingTableViewCell::fallbackPicturePath(velmo::VLAdvertDetail& advert) const {
  const auto large = advert.picturesLarge();
  // An empty list, a null first picture or a missing path each give an empty string.
  if (large.empty() || !large.front()) return {};
  return large.front()->filePath().value_or(std::string());
}

}  // namespace app
