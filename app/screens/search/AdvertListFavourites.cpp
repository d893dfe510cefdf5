/*
 * Answers favourite questions for an advert through the environment's client, reading either its
 * current member or its favourites list. A missing client, member or list counts as not logged in
 * or not held. addOrRemove chooses removal or addition from the list's current contents and starts
 * it asynchronously, so its result reaches the screens later through the list's observers.
 */
#include "app/screens/search/AdvertListFavourites.h"

#include "app/shell/ScreenEnvironment.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace app {

bool AdvertListFavourites::isLoggedIn(const ScreenEnvironment& env) {
  auto client = env.client();
  auto member = client ? client->currentMember() : nullptr;
  return member && member->isLoggedIn();
}

bool AdvertListFavourites::isHeld(const ScreenEnvironment& env, const velmo::VLAdvertDetail& advert) {
  auto client = env.client();
  auto favourites = client ? client->advertDetailFavoriteList() : nullptr;
  // The lookup is keyed by an AdvertId built from the advert's id, the same key that addOrRemove
  // toggles.
  return favourites && favourites->contains(velmo::AdvertId(advert.id()));
}

void AdvertListFavourites::addOrRemove(const ScreenEnvironment& env,
                                       const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  auto client = env.client();
  auto favourites = client ? client->advertDetailFavoriteList() : nullptr;
  if (!advert || !favourites) return;
  const velmo::AdvertId id(advert->id());
  if (favourites->contains(id))
    favourites->asyncRemoveFromFavorites(id, advert);
  else
    favourites->asyncAddToFavorites(id, advert);
}

}  // namespace app
