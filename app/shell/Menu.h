#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace app {

// What a row of a menu stands for: on the home screen a category id or the settings, in the member area
// one of its screens.
enum MenuType : std::int32_t {
  MenuTypeFavourites = 2,
  MenuTypeSearchJobs = 3,
  MenuTypeAccount = 5,
  MenuTypeMyAdverts = 8,
  MenuTypeSettings = 9,
};

// One row of the home screen's category menu.
class Menu {
 public:
  Menu(std::string title, ui::ImagePtr icon, ui::ImagePtr iconSelected, std::int32_t openStyle = 0);

  ui::ImagePtr icon;
  ui::ImagePtr iconSelected;
  std::string title;  // a text key or a fixed text
  bool selected = false;
  std::int32_t menuType = 0;
  std::int32_t openStyle = 0;
  std::string subTitle;  // the hit count shown on the home screen

  // The index of the first item of that type, or -1.
  static long indexOfMenu(std::int32_t menuType, const std::vector<std::shared_ptr<Menu>>& menus);
};

}  // namespace app
