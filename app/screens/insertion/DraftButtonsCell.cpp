/*
 * Builds a clear, unselectable card with a background image and two buttons, styles them from the
 * theme and passes taps on to the editing delegate. buildUI makes the views, wires both buttons to
 * one handler and then calls setUI. layoutSubviews stretches the background over the content and
 * leaves the button placement to AdvertEditingButtonsCell::layoutButtons.
 */
#include "app/screens/insertion/DraftButtonsCell.h"

#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingCellDelegate.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace app {

DraftButtonsCell::DraftButtonsCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void DraftButtonsCell::buildUI() {
  setBackgroundColor(ui::Color::clear());
  contentView().setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  backgroundImage_ = std::make_shared<ui::ImageView>(ui::Rect{});
  contentView().addSubview(backgroundImage_);
  // Looping over the two member pointers creates, adds and wires both buttons the same way.
  for (auto* button : {&btnFinish_, &btnDelete_}) {
    *button = std::make_shared<ui::Button>(ui::Rect{});
    contentView().addSubview(*button);
    (*button)->addTarget(ui::TouchUpInside, [this](ui::Control& sender) {
      // One handler serves both buttons; buttonClicked tells them apart by which button sent the
      // tap.
      buttonClicked(static_cast<ui::Button&>(sender));
    });
  }
  // setUI has to come after the loop, because it dereferences both buttons.
  setUI();
}

void DraftButtonsCell::setUI() {
  auto& t = *theme();
  backgroundImage_->setImage(t.detailBackgroundImageWithType(2));
  t.setupButton(btnFinish_.get(), 40, ui::StateNormal);
  t.setupButton(btnDelete_.get(), 14, ui::StateNormal);
  btnDelete_->setTitle(t.localizedText("#Inserat loschen"), ui::StateNormal);
  btnDelete_->setTitleColor(t.redColor(), ui::StateNormal);
}

void DraftButtonsCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  backgroundImage_->setFrame(b);
  AdvertEditingButtonsCell::layoutButtons(*theme(), b.size.width, {btnFinish_.get(), btnDelete_.get()});
}

void DraftButtonsCell::buttonClicked(ui::Button& sender) {
  auto delegate = delegate_.lock();
  // Once the delegate is gone, a tap does nothing.
  if (!delegate) return;
  if (&sender == btnDelete_.get()) delegate->deleteAdvertDetail();
  else if (&sender == btnFinish_.get()) delegate->finishAdvertDetail();
}

}  // namespace app
