#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace app {

class PromotionCellDelegate {
 public:
  virtual ~PromotionCellDelegate() = default;
  virtual void promoteForAdvert() {}
};

// The notice about promoting a published advert. The app carries out no promotion: the text is a fixed
// placeholder and the button only tells the delegate, which does nothing with it. Built in code; main
// thread.
class PromotionCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "PromotionCell"; }
  static constexpr const char* kDescription =
      "Sie konnen via Mobile-Web das Inserat promoten Lorem ipsum dolore sit amet Prestige und Premium und "
      "je nach "
      "dem noch Gallery";
  static constexpr double kButtonHeight = 29;

  explicit PromotionCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  // Three paddings, the button and the text measured at the width less two paddings.
  static double heightOfCellWithParentWidth(ApplicationThemeDelegate& theme, double parentWidth);

  void buildUI() override;
  void layoutSubviews() override;
  void openWeb();

  void setDelegate(std::weak_ptr<PromotionCellDelegate> delegate) { delegate_ = std::move(delegate); }
  ui::ImageView& bgImageView() const { return *bgImageView_; }
  ui::Button& btnPromote() const { return *btnPromote_; }
  ui::Label& lblDescription() const { return *lblDescription_; }

 private:
  std::shared_ptr<ui::ImageView> bgImageView_;
  std::shared_ptr<ui::Button> btnPromote_;
  std::shared_ptr<ui::Label> lblDescription_;
  std::weak_ptr<PromotionCellDelegate> delegate_;
};

}  // namespace app
