#pragma once

#include <memory>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// Announced by an advert detail screen to its sections when a favourite add or remove for the advert
// ended (or when a log-out finds the member gone). Sections act only for the advert they show.
struct DetailSetActiveFavoriteButtonForIPhone {
  static constexpr const char* kName = "DetailSetActiveFavoriteButtonForIPhone";
  std::shared_ptr<velmo::VLAdvertDetail> advert;
  // True when no add or remove for that advert is in flight any more (its favourite buttons may be
  // enabled again).
  bool enabled = true;
};

// Announced by the phone pager to its sections, with its current advert, when the full-screen gallery
// closes.
struct DetailSetCurrentIndexForGalleryNotification {
  static constexpr const char* kName = "DetailSetCurrentIndexForGalleryNotification";
  std::shared_ptr<velmo::VLAdvertDetail> advert;
  // The picture shown last.
  int index = 0;
};

}  // namespace app
