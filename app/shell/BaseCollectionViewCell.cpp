/*
 * Keeps only the theme's address, so the theme must outlive every cell made with it.
 */
#include "app/shell/BaseCollectionViewCell.h"

namespace app {

BaseCollectionViewCell::BaseCollectionViewCell(ApplicationThemeDelegate& appTheme, const ui::Rect& frame)
    : ui::CollectionViewCell(frame), theme_(&appTheme) {}

}  // namespace app
