#include "app/screens/favourites/FavouritesScreens.h"

#include "app/shell/ScreenRegistry.h"

namespace app {

void registerFavouritesScreens(ScreenRegistry& registry) { (void)registry; }

}  // namespace app
