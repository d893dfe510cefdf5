/*
 * Shows a gray spinner above a centred message on a clear background. The spinner starts in the
 * constructor, and setup restarts it if it has stopped, such as when the cell is reused. setup
 * also switches to the larger font on tablets.
 */
#include "app/screens/detail/LoadingMoreAdvertsCollectionViewCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"

namespace app {

LoadingMoreAdvertsCollectionViewCell::LoadingMoreAdvertsCollectionViewCell(ApplicationThemeDelegate& appTheme)
    : BaseCollectionViewCell(appTheme) {
  setAccessibilityIdentifier("LoadingMoreAdverts");
  setBackgroundColor(ui::Color::clear());
  contentView().setBackgroundColor(ui::Color::clear());
  activityIndicator_ = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::White);
  activityIndicator_->setColor(ui::Color::gray());
  activityIndicator_->startAnimating();
  contentView().addSubview(activityIndicator_);
  message_ = std::make_shared<ui::Label>();
  message_->setTextColor(theme()->mainTextColor());
  message_->setFont(theme()->lightFont14());
  message_->setTextAlignment(ui::TextAlignment::Center);
  contentView().addSubview(message_);
}

void LoadingMoreAdvertsCollectionViewCell::setup(const std::string& message, bool isPad) {
  message_->setFont(isPad ? theme()->lightFont18() : theme()->lightFont14());
  message_->setText(message);
  if (!activityIndicator_->isAnimating()) activityIndicator_->startAnimating();
  setNeedsLayout();
}

void LoadingMoreAdvertsCollectionViewCell::layoutSubviews() {
  BaseCollectionViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  const double middle = b.height() / 2;
  // The 36-point spinner ends 4 above the middle and the 24-tall message starts 6 below it. A
  // 200-tall cell puts the spinner at y 60 and the message at y 106, inset 10 on each side.
  activityIndicator_->setFrame({b.width() / 2 - 18, middle - 40, 36, 36});
  message_->setFrame({10, middle + 6, b.width() - 20, 24});
}

}  // namespace app
