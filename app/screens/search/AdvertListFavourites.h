#pragma once

#include <memory>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ScreenEnvironment;

// The favourite toggle of the advert lists' cells (the results list and a seller's list): what counts as
// a favourite, and the request that changes it. The lists hear the outcome through the favourites list.
class AdvertListFavourites {
 public:
  static bool isLoggedIn(const ScreenEnvironment& env);
  // Held on the device; as a favourite it counts only while the member is logged in.
  static bool isHeld(const ScreenEnvironment& env, const velmo::VLAdvertDetail& advert);
  static bool countsAsFavourite(const ScreenEnvironment& env, const velmo::VLAdvertDetail& advert) {
    return isLoggedIn(env) && isHeld(env, advert);
  }
  // DELETE for a held advert, else PUT "favorites/{id}"; null does nothing.
  static void addOrRemove(const ScreenEnvironment& env, const std::shared_ptr<velmo::VLAdvertDetail>& advert);
};

}  // namespace app
