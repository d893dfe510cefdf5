#pragma once

#include <string>

#include "app/screens/insertion/BaseAdvertTableViewCell.h"

namespace app {

// A row of the own-adverts list: one advert on the list's card background.
class MyAdvertTableViewCell : public BaseAdvertTableViewCell {
 public:
  static const char* nameOfCell() { return "MyAdvertTableViewCell"; }
  static constexpr double kHeight = 96;

  explicit MyAdvertTableViewCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell())
      : BaseAdvertTableViewCell(theme, std::move(reuseIdentifier)) {}

 protected:
  void setupBackground() override;
};

}  // namespace app
