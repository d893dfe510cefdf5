/*
 * Builds the three buttons under a non-draft advert, styles them by the advert's state and stacks
 * them down the cell. Each tap goes to the weakly held delegate, which decides what is done.
 * buildUI must run before setUI, setAdvertState or layoutSubviews, because those use the buttons
 * it creates.
 */
#include "app/screens/insertion/AdvertEditingButtonsCell.h"

#include "app/screens/insertion/AdvertEditingCellDelegate.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

namespace {

// Theme button styles for setupButton. Edit and pause each have two, and setUI picks one by the
// advert's state.
constexpr std::int32_t kButtonTypeEditOnline = 39;
constexpr std::int32_t kButtonTypeEdit = 40;
constexpr std::int32_t kButtonTypeActivate = 41;
constexpr std::int32_t kButtonTypePause = 42;
constexpr std::int32_t kButtonTypeDelete = 14;

}  // namespace

AdvertEditingButtonsCell::AdvertEditingButtonsCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

double AdvertEditingButtonsCell::heightOFCell(ApplicationThemeDelegate& theme, std::size_t buttons) {
  // With no buttons only the two outer paddings remain. This branch also keeps buttons - 1 from
  // wrapping around on the unsigned size.
  if (buttons == 0) return 2 * theme.bigPadding();
  // For example, with bigPadding 10, smallPadding 5 and three buttons: 20 + 2 x 5 + 3 x 29 = 117.
  return 2 * theme.bigPadding() + static_cast<double>(buttons - 1) * theme.smallPadding() +
         kButtonHeight * static_cast<double>(buttons);
}

void AdvertEditingButtonsCell::layoutButtons(ApplicationThemeDelegate& theme, double width,
                                             const std::vector<ui::Button*>& buttons) {
  const double big = theme.bigPadding(), small = theme.smallPadding();
  double y = big;
  for (auto* button : buttons) {
    // The width is clamped at zero, so a cell narrower than both paddings gets an empty button
    // rather than a negative width.
    button->setFrame({big, y, std::max(0.0, width - 2 * big), kButtonHeight});
    y += kButtonHeight + small;
  }
}

void AdvertEditingButtonsCell::buildUI() {
  setBackgroundColor(ui::Color::clear());
  contentView().setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  backgroundImage_ = std::make_shared<ui::ImageView>(ui::Rect{});
  contentView().addSubview(backgroundImage_);
  // All three buttons share one handler. buttonClicked tells them apart by identity.
  for (auto* button : {&btnEdit_, &btnPause_, &btnDelete_}) {
    *button = std::make_shared<ui::Button>(ui::Rect{});
    contentView().addSubview(*button);
    (*button)->addTarget(ui::TouchUpInside, [this](ui::Control& sender) {
      buttonClicked(static_cast<ui::Button&>(sender));
    });
  }
}

void AdvertEditingButtonsCell::setAdvertState(std::int32_t state) {
  advertState_ = state;
  setUI();
}

void AdvertEditingButtonsCell::setUI() {
  auto& t = *theme();
  backgroundImage_->setImage(t.detailBackgroundImageWithType(2));
  const bool online = advertState_ == velmo::VLAdvertStateActive;
  // Active or in-review adverts get the pause style, any other state gets activate. This is the
  // same split the host uses when the button is tapped.
  const bool pausable = online || advertState_ == velmo::VLAdvertStateInReview;
  t.setupButton(btnEdit_.get(), online ? kButtonTypeEditOnline : kButtonTypeEdit, ui::StateNormal);
  t.setupButton(btnPause_.get(), pausable ? kButtonTypePause : kButtonTypeActivate, ui::StateNormal);
  t.setupButton(btnDelete_.get(), kButtonTypeDelete, ui::StateNormal);
  btnDelete_->setTitle(t.localizedText("#Inserat loschen"), ui::StateNormal);
  btnDelete_->setTitleColor(t.redColor(), ui::StateNormal);
}

void AdvertEditingButtonsCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  backgroundImage_->setFrame(b);
  layoutButtons(*theme(), b.size.width, {btnEdit_.get(), btnPause_.get(), btnDelete_.get()});
}

void AdvertEditingButtonsCell::buttonClicked(ui::Button& sender) {
  auto delegate = delegate_.lock();
  // If the host is gone, a tap does nothing.
  if (!delegate) return;
  // The pause button sends the same call whether it reads pause or activate.
  if (&sender == btnDelete_.get()) delegate->deleteAdvertDetail();
  else if (&sender == btnEdit_.get()) delegate->editAdvertDetail();
  else if (&sender == btnPause_.get()) delegate->dectivateAdvertDetail();
}

}  // namespace app
