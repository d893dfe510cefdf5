/*
 * Registers the favourites list controller with the screen registry under its storyboard and
 * controller identifiers.
 */
#include "app/screens/favourites/FavouritesScreens.h"

#include "app/screens/favourites/FavouritesViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerFavouritesScreens(ScreenRegistry& registry) {
  registry.add<FavouritesViewController>("FavoritesStoryboard", "FavouritesViewController");
}

}  // namespace app
