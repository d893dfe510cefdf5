#pragma once

namespace app {

// Posted with the advert as sender when a favourite add or remove for it ended (or when a log-out finds
// the member gone). User info: this name as key, a bool: true when no add or remove for that advert is
// in flight any more (its favourite buttons may be enabled again).
inline constexpr const char* kDetailSetActiveFavoriteButtonForIPhone = "DetailSetActiveFavoriteButtonForIPhone";

// Posted by the phone pager with its current advert as sender when the full-screen gallery closes.
// User info: this name as key, an int: the index of the picture shown last.
inline constexpr const char* kDetailSetCurrentIndexForGalleryNotification = "DetailSetCurrentIndexForGalleryNotification";

}  // namespace app
