/*
 * Holds one menu row's display data and looks rows up by type.
 */
#include "app/shell/Menu.h"

namespace app {

Menu::Menu(std::string title, ui::ImagePtr icon, ui::ImagePtr iconSelected, std::int32_t openStyle)
    : icon(std::move(icon)), iconSelected(std::move(iconSelected)), title(std::move(title)), openStyle(openStyle) {}

long Menu::indexOfMenu(std::int32_t menuType, const std::vector<std::shared_ptr<Menu>>& menus) {
  // Returns the first match, skips null entries, and yields -1 for an empty list or no match.
  for (size_t i = 0; i < menus.size(); ++i)
    if (menus[i] && menus[i]->menuType == menuType) return static_cast<long>(i);
  return -1;
}

}  // namespace app
