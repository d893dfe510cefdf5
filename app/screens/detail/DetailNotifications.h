#pragma once

#include <memory>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// Posted with the advert as sender when a favourite add or remove for it ended (or when a log-out finds
// the member gone). Listeners act only for the advert they show.
struct DetailSetActiveFavoriteButtonForIPhone {
  static constexpr const char* kName = "DetailSetActiveFavoriteButtonForIPhone";
  std::shared_ptr<velmo::VLAdvertDetail> advert;
  // True when no add or remove for that advert is in flight any more (its favourite buttons may be
  // enabled again).
  bool enabled = true;
};

// Posted by the phone pager with its current advert as sender when the full-screen gallery closes.
struct DetailSetCurrentIndexForGalleryNotification {
  static constexpr const char* kName = "DetailSetCurrentIndexForGalleryNotification";
  std::shared_ptr<velmo::VLAdvertDetail> advert;
  // The picture shown last.
  int index = 0;
};

}  // namespace app
