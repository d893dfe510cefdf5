/*
 * Gives the own-adverts rows the theme's item background image.
 */
#include "app/screens/insertion/MyAdvertTableViewCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ImageView.h"

namespace app {

void MyAdvertTableViewCell::setupBackground() { backgroundImage().setImage(theme()->itemBackgroundImage()); }

}  // namespace app
