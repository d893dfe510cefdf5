#pragma once

#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Font;
}
namespace velmo {
struct VLLocation;
}

namespace app {

// One place of the place search: "zip name" (the name alone without a zip) on as many lines as it needs,
// and the zip's caption at the right. Made in code: construct with the reuse identifier, then
// awakeFromNib() once.
class CityCell : public BaseTableViewCell {
 public:
  static constexpr double kTitleInset = 15;
  static constexpr double kTitleTrailing = 60;
  static constexpr double kDetailTrailing = 15;
  static constexpr double kTabletWidth = 320;

  static const char* nameOfCell() { return "CityCell"; }

  explicit CityCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void awakeFromNib() override;
  void buildUI() override;
  void layoutSubviews() override;

  // Shows the place; the caption is the text of "#PLZ".
  void setLocation(const velmo::VLLocation& location, const std::string& caption);

  static std::string textOfLocation(const velmo::VLLocation& location);
  // The row height: the text's height at the width less 78 points, plus 10 above and below. The width is
  // 320 points on the tablet, the screen's width on the phone.
  static double heightForKeywordCellWithLocation(const velmo::VLLocation& location, const ui::Font& font,
                                                 double width);
};

}  // namespace app
