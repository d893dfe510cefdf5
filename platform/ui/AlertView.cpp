/*
 * Builds a modal alert box and hands it to a window, which calls presentIn when the alert's turn
 * comes. The constructor puts the cancel title at index 0, then the others, and gives each title a
 * button tagged with its index plus a separator line, all inside the box. layoutSubviews stacks
 * the labels and buttons and centres the box on their summed height. Dismissal runs once per show:
 * it calls onClicked, removes the view, calls onDismissed and then reports to the owning window
 * through alertDidDismiss.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
constexpr double kWidth = 270;
constexpr double kPadding = 16;
constexpr double kButtonHeight = 44;
constexpr Color kTint = Color::rgb(0, 122, 255);
// The platforms' destructive red, dark enough for 4.5:1 on the box (5.0:1 on its 97% white).
constexpr Color kDestructive = Color::rgb(215, 0, 21);
constexpr Color kLine = Color::white(0.8);
}  // namespace

AlertView::AlertView(std::string title, std::string message, std::string cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : View(Rect{}), title_(std::move(title)), message_(std::move(message)) {
  setAccessibilityIdentifier("AlertView");
  setBackgroundColor(Color::black().withAlpha(0.4));
  if (!cancelButtonTitle.empty()) {
    hasCancel_ = true;
    titles_.push_back(std::move(cancelButtonTitle));
  }
  for (auto& t : otherButtonTitles) titles_.push_back(std::move(t));

  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color::white(0.97));
  box_->setCornerRadius(12);
  box_->setClipsToBounds(true);
  addSubview(box_);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::system(17, FontWeight::Medium));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setText(title_);
  box_->addSubview(titleLabel_);
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(Font::system(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setText(message_);
  box_->addSubview(messageLabel_);
  for (size_t i = 0; i < titles_.size(); ++i) {
    auto b = std::make_shared<Button>(ButtonType::System);
    b->setTitle(titles_[i]);
    b->setTitleColor(kTint);
    b->setTitleColor(kTint.withAlpha(0.3), StateHighlighted);
    // Only the cancel button is medium weight. setDestructiveButtonIndex sets its own button back
    // to regular.
    const bool bold = hasCancel_ && i == 0;
    b->setTitleFont(Font::system(17, bold ? FontWeight::Medium : FontWeight::Regular));
    b->setTag(static_cast<int>(i));
    b->addTarget(TouchUpInside, [this, i](Control&) { dismissWithClickedButtonIndex(static_cast<int>(i), true); });
    box_->addSubview(b);
    buttons_.push_back(b);
    // One separator per button, later placed along the top of that button's row.
    auto line = std::make_shared<View>();
    line->setBackgroundColor(kLine);
    box_->addSubview(line);
    separators_.push_back(line);
  }
}

std::string AlertView::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < numberOfButtons() ? titles_[static_cast<size_t>(index)] : std::string();
}

void AlertView::setDestructiveButtonIndex(int index) {
  // The previous destructive button returns to the tint colours first, so at most one button is
  // red. An out-of-range index leaves none.
  if (auto* button = buttonAtIndex(destructiveIndex_)) {
    button->setTitleColor(kTint);
    button->setTitleColor(kTint.withAlpha(0.3), StateHighlighted);
  }
  destructiveIndex_ = buttonAtIndex(index) ? index : -1;
  if (auto* button = buttonAtIndex(destructiveIndex_)) {
    button->setTitleColor(kDestructive);
    button->setTitleColor(kDestructive.withAlpha(0.3), StateHighlighted);
    button->setTitleFont(Font::system(17, FontWeight::Regular));
  }
}

Button* AlertView::buttonAtIndex(int index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<size_t>(index)].get() : nullptr;
}

// Without a window the application's window is used; without an application the alert is only
// logged and not shown. onScreen_ stays false until the window calls presentIn.
void AlertView::show(Window* window) {
  if (!window) {
    auto* app = Application::shared();
    if (!app) {
      platform::log("AlertView: no window to show the alert in");
      return;
    }
    window = &app->window();
  }
  dismissed_ = false;
  owner_ = window;
  window->enqueueAlert(std::static_pointer_cast<AlertView>(shared_from_this()));
}

void AlertView::presentIn(Window& window) {
  onScreen_ = true;
  setFrame(window.bounds());
  setAutoresizingMask(FlexibleSize);
  window.alertLayer().addSubview(shared_from_this());
  layoutSubviews();
}

void AlertView::layoutSubviews() {
  const Rect b = bounds();
  // 270 − 32 gives 238 points for the label text.
  const double inner = kWidth - 2 * kPadding;
  double y = kPadding + 4;
  Size ts = titleLabel_->sizeThatFits({inner, 0});
  titleLabel_->setFrame({kPadding, y, inner, ts.height});
  // The 4-point gap is added only when a message follows.
  y += ts.height + (message_.empty() ? 0 : 4);
  Size ms = message_.empty() ? Size{} : messageLabel_->sizeThatFits({inner, 0});
  messageLabel_->setFrame({kPadding, y, inner, ms.height});
  y += ms.height + kPadding + 2;
  // Two buttons side by side (cancel on the left); otherwise one per row, cancel last.
  if (buttons_.size() == 2) {
    // The two-button case uses separator 0 as the line across the top and separator 1 as the
    // divider between the halves.
    separators_[0]->setFrame({0, y, kWidth, 0.5});
    separators_[1]->setFrame({kWidth / 2, y, 0.5, kButtonHeight});
    buttons_[0]->setFrame({0, y, kWidth / 2, kButtonHeight});
    buttons_[1]->setFrame({kWidth / 2, y, kWidth / 2, kButtonHeight});
    y += kButtonHeight;
  } else {
    std::vector<size_t> order;
    // With a cancel title and three buttons, the order is 1, 2, 0.
    for (size_t i = hasCancel_ ? 1 : 0; i < buttons_.size(); ++i) order.push_back(i);
    if (hasCancel_) order.push_back(0);
    for (size_t i : order) {
      separators_[i]->setFrame({0, y, kWidth, 0.5});
      buttons_[i]->setFrame({0, y, kWidth, kButtonHeight});
      y += kButtonHeight;
    }
  }
  box_->setFrame({std::floor((b.width() - kWidth) / 2), std::floor((b.height() - y) / 2), kWidth, y});
}

// The animated flag is ignored and removal is immediate. The window pointer is read before owner_
// is cleared, so the window is still told after the alert's own state is reset.
void AlertView::dismissWithClickedButtonIndex(int index, bool) {
  if (dismissed_) return;
  dismissed_ = true;
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  if (onClicked) onClicked(*this, index);
  Window* w = owner_;
  owner_ = nullptr;
  onScreen_ = false;
  removeFromSuperview();
  if (onDismissed) onDismissed(*this, index);
  if (w) w->alertDidDismiss(this);
}

}  // namespace ui
