#include "app/shell/BaseCollectionViewCell.h"

#include "app/shell/theme/ApplicationThemeManager.h"

namespace app {

BaseCollectionViewCell::BaseCollectionViewCell() : theme_(&ApplicationThemeManager::sharedTheme()) {}

BaseCollectionViewCell::BaseCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame), theme_(&ApplicationThemeManager::sharedTheme()) {}

}  // namespace app
