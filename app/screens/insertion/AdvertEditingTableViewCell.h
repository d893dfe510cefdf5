#pragma once

#include <string>

#include "app/screens/insertion/BaseAdvertTableViewCell.h"

namespace app {

// The summary of one own advert at the top of its management screen: like the list row, on the detail
// background, and an advert that has no picture URLs yet shows its first large picture's local file.
class AdvertEditingTableViewCell : public BaseAdvertTableViewCell {
 public:
  static const char* nameOfCell() { return "AdvertEditingTableViewCell"; }
  static constexpr double kHeight = 81;

  explicit AdvertEditingTableViewCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell())
      : BaseAdvertTableViewCell(theme, std::move(reuseIdentifier)) {}

 protected:
  void setupBackground() override;
  std::string fallbackPicturePath(velmo::VLAdvertDetail& advert) const override;
};

}  // namespace app
