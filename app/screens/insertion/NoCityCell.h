#pragma once

#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace app {

// The one row of the place search when there is no place to choose: the text of
// "search.location.noresult" and the red warning icon. Made in code: construct with the reuse identifier,
// then awakeFromNib() once.
class NoCityCell : public BaseTableViewCell {
 public:
  static constexpr double kRowHeight = 44;

  static const char* nameOfCell() { return "NoCityCell"; }

  explicit NoCityCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void awakeFromNib() override;
  void buildUI() override {}
  void layoutSubviews() override;

  void setText(const std::string& text);
};

}  // namespace app
