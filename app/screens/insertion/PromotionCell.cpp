/*
 * A transparent, unselectable row with a themed background image, a wrapping description and a
 * button under it. The static height function and layoutSubviews stack the same pieces (padding,
 * text, padding, button, padding), so the table's row height matches the layout. A tap on the
 * button goes through openWeb to the delegate, which is held weakly.
 */
#include "app/screens/insertion/PromotionCell.h"

#include <algorithm>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

namespace {
constexpr std::int32_t kBackgroundType = 2;
constexpr std::int32_t kPromoteButtonType = 37;
}  // namespace

PromotionCell::PromotionCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

double PromotionCell::heightOfCellWithParentWidth(ApplicationThemeDelegate& theme, double parentWidth) {
  const double pad = theme.bigPadding();
  // With a padding of 15 and a 34-point text this gives 45 + 29 + 34 = 108, the same stack that
  // layoutSubviews lays out: text at 15, button from 64 to 93, then 15 below.
  return 3 * pad + kButtonHeight +
         Helper::heightForText(theme.localizedText(kDescription), parentWidth - 2 * pad, theme.regularFont14());
}

void PromotionCell::buildUI() {
  setBackgroundColor(ui::Color::clear());
  contentView().setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  bgImageView_ = std::make_shared<ui::ImageView>(ui::Rect{});
  bgImageView_->setImage(theme()->detailBackgroundImageWithType(kBackgroundType));
  contentView().addSubview(bgImageView_);
  lblDescription_ = std::make_shared<ui::Label>(ui::Rect{});
  lblDescription_->setNumberOfLines(0);
  lblDescription_->setFont(theme()->regularFont14());
  lblDescription_->setTextColor(theme()->mainTextColor());
  lblDescription_->setText(theme()->localizedText(kDescription));
  contentView().addSubview(lblDescription_);
  btnPromote_ = std::make_shared<ui::Button>(ui::Rect{});
  theme()->setupImageTextButton(btnPromote_.get(), kPromoteButtonType, ui::StateNormal);
  btnPromote_->setAccessibilityIdentifier("promote");
  // The handler captures the cell weakly, so it does nothing once the cell is gone;
  // shared_from_this requires the cell to be owned by a shared_ptr when buildUI runs.
  std::weak_ptr<PromotionCell> weak = std::static_pointer_cast<PromotionCell>(shared_from_this());
  btnPromote_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->openWeb();
  });
  contentView().addSubview(btnPromote_);
}

void PromotionCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  const double pad = theme()->bigPadding();
  const double width = std::max(0.0, b.size.width - 2 * pad);
  bgImageView_->setFrame(b);
  // Measured from the label's own text, which buildUI sets to the same text that the height
  // function measures.
  const double textHeight = Helper::heightForText(lblDescription_->text(), width, theme()->regularFont14());
  lblDescription_->setFrame({pad, pad, width, textHeight});
  btnPromote_->setFrame({pad, pad + textHeight + pad, width, kButtonHeight});
}

void PromotionCell::openWeb() {
  // With no delegate set, or one already released, the tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->promoteForAdvert();
}

}  // namespace app
