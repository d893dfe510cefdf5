/*
 * Builds a choice of actions shown over a whole window and lays it out for phone or tablet. The
 * constructor numbers the titles destructive, then others, then cancel, and makes one button per
 * title: cancel goes into its own rounded group, the rest go into the sheet with an optional title
 * label. showInView records the anchor in window coordinates and whether the device is a tablet,
 * adds the sheet to the window's alert layer and lays it out. Every button, and a touch that
 * reaches the dim background, ends in dismissWithClickedButtonIndex.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Height of every row, the title row included; layoutSubviews sums these to size the sheet.
constexpr double kRow = 44;
// Gap to the window edges and, on the phone, between the sheet and the cancel group.
constexpr double kMargin = 8;
constexpr double kPadWidth = 272;
constexpr Color kTint = Color::rgb(0, 122, 255);
constexpr Color kDestructive = Color::rgb(255, 59, 48);
constexpr double kArrow = 10;  // the tablet box's pointer: its height, half its base

// The tablet box's pointer at the view the choice belongs to, in the box's colour.
class Pointer : public View {
 public:
  Pointer() : View(Rect{}) {}
  bool up = true;  // the point at the top: the box lies below the view
  // The base corners reach one point past the edge that touches the box (below it when up, above
  // it otherwise), so the triangle overlaps the box with no seam.
  void drawRect(Painter& painter, const Rect&) override {
    const Rect b = bounds();
    const Point points[3] = {up ? Point{b.midX(), 0} : Point{b.midX(), b.height()},
                             up ? Point{0, b.height() + 1} : Point{0, -1},
                             up ? Point{b.width(), b.height() + 1} : Point{b.width(), -1}};
    painter.fillPolygon(points, 3, Color::white(0.97));
  }
};
}  // namespace

ActionSheet::ActionSheet(std::string title, std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : View(Rect{}), title_(std::move(title)) {
  setAccessibilityIdentifier("ActionSheet");
  // The destructive title always takes index 0. For example, destructive "Delete", others {"Copy",
  // "Move"} and cancel "Cancel" give indices 0 to 3, with cancelIndex_ at 3.
  if (!destructiveButtonTitle.empty()) {
    destructiveIndex_ = 0;
    titles_.push_back(std::move(destructiveButtonTitle));
  }
  for (auto& t : otherButtonTitles) titles_.push_back(std::move(t));
  if (!cancelButtonTitle.empty()) {
    cancelIndex_ = static_cast<int>(titles_.size());
    titles_.push_back(std::move(cancelButtonTitle));
  }
  // Stays hidden until showInView finds a tablet and layoutSubviews finds room to point.
  pointer_ = std::make_shared<Pointer>();
  pointer_->setHidden(true);
  addSubview(pointer_);
  sheet_ = std::make_shared<View>();
  sheet_->setBackgroundColor(Color::white(0.97));
  sheet_->setCornerRadius(12);
  sheet_->setClipsToBounds(true);
  addSubview(sheet_);
  cancelGroup_ = std::make_shared<View>();
  cancelGroup_->setBackgroundColor(Color::white());
  cancelGroup_->setCornerRadius(12);
  cancelGroup_->setClipsToBounds(true);
  addSubview(cancelGroup_);
  if (!title_.empty()) {
    auto label = std::make_shared<Label>(Rect{0, 0, 100, kRow});
    label->setText(title_);
    label->setFont(Font::system(13));
    label->setTextColor(Color::gray());
    label->setTextAlignment(TextAlignment::Center);
    // layoutSubviews finds the label again by this tag to size it to the sheet's width.
    label->setTag(-1);
    sheet_->addSubview(label);
  }
  for (size_t i = 0; i < titles_.size(); ++i) {
    auto b = std::make_shared<Button>(ButtonType::System);
    b->setTitle(titles_[i]);
    const bool destructive = static_cast<int>(i) == destructiveIndex_;
    const bool cancel = static_cast<int>(i) == cancelIndex_;
    b->setTitleColor(destructive ? kDestructive : kTint);
    b->setTitleColor((destructive ? kDestructive : kTint).withAlpha(0.3), StateHighlighted);
    b->setTitleFont(Font::system(20, cancel ? FontWeight::Medium : FontWeight::Regular));
    b->setBorder(0, Color::clear());
    // Each button reports its position in titles_, so the callbacks get the same numbering as
    // buttonTitleAtIndex.
    b->addTarget(TouchUpInside, [this, i](Control&) { dismissWithClickedButtonIndex(static_cast<int>(i), true); });
    buttons_.push_back(b);
    (cancel ? cancelGroup_ : sheet_)->addSubview(b);
  }
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
  // An index outside 0..numberOfButtons()-1, such as a cancel index of -1, gives an empty string.
  return index >= 0 && index < numberOfButtons() ? titles_[static_cast<size_t>(index)] : std::string();
}

Button* ActionSheet::buttonAtIndex(int index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<size_t>(index)].get() : nullptr;
}

// Nothing is shown when the view is not in a window. Resetting dismissing_ lets a dismissed sheet
// be shown again.
void ActionSheet::showInView(View& view) {
  Window* w = view.window();
  if (!w) return;
  pad_ = w->device().isPad();
  // Converting to nullptr gives window coordinates, the same space as this view's frame once it
  // covers the window.
  anchor_ = view.convertRect(view.bounds(), nullptr);
  dismissing_ = false;
  setFrame(w->bounds());
  setAutoresizingMask(FlexibleSize);
  // Lightly dimmed on the tablet, where the box points at the view it belongs to; an edge keeps it apart
  // from the white rows under it.
  setBackgroundColor(Color::black().withAlpha(pad_ ? 0.2 : 0.4));
  sheet_->setBorder(pad_ ? 1 : 0, Color::black().withAlpha(0.2));
  pointer_->setHidden(!pad_);
  // The cancel group stays hidden on the tablet even when a cancel title was given, so there
  // cancel is reached only by touching outside.
  cancelGroup_->setHidden(pad_ || cancelIndex_ < 0);
  w->alertLayer().addSubview(shared_from_this());
  layoutSubviews();
}

void ActionSheet::layoutSubviews() {
  const Rect b = bounds();
  const bool hasTitle = !title_.empty();
  std::vector<size_t> inSheet;
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (static_cast<int>(i) != cancelIndex_) inSheet.push_back(i);
  // With a title and two non-cancel buttons this is 44 + 2 × 44 = 132.
  const double sheetH = (hasTitle ? kRow : 0) + kRow * static_cast<double>(inSheet.size());
  // On a 375-wide phone window the rows are 375 − 16 = 359 wide.
  const double width = pad_ ? kPadWidth : b.width() - 2 * kMargin;
  double y = 0;
  if (hasTitle) {
    if (auto* label = sheet_->viewWithTag(-1)) label->setFrame({0, 0, width, kRow});
    y = kRow;
  }
  for (size_t i : inSheet) {
    buttons_[i]->setFrame({0, y, width, kRow});
    y += kRow;
  }
  if (pad_) {
    // Above the anchor, centred on it, kept inside the window; below it when there is no room above, and
    // over its middle when there is none below either (a tall view). The pointer marks the anchor.
    double x = std::clamp(anchor_.midX() - width / 2, kMargin, b.width() - width - kMargin);
    // With the anchor at y 500 and a sheetH of 132, the box starts at 358.
    double top = anchor_.y() - sheetH - kArrow;
    bool below = false;
    if (top < Window::kStatusBarHeight) {
      below = anchor_.maxY() + kArrow + sheetH <= b.height();
      top = below ? anchor_.maxY() + kArrow : std::max<double>(Window::kStatusBarHeight, anchor_.midY() - sheetH / 2);
    }
    sheet_->setFrame({x, top, width, sheetH});
    // The pointer shows only when the box clears the anchor vertically. In the centred fallback
    // the box overlaps the anchor, so the pointer stays hidden.
    const bool pointing = top >= anchor_.maxY() || top + sheetH <= anchor_.y();
    pointer_->setHidden(!pointing);
    if (pointing) {
      auto* pointer = static_cast<Pointer*>(pointer_.get());
      pointer->up = below;
      // Keeps the pointer at least 12 (the corner radius) plus kArrow from either end of the box,
      // then takes kArrow off to get the left edge of its 2 × kArrow wide frame.
      const double px = std::clamp(anchor_.midX(), x + 12 + kArrow, x + width - 12 - kArrow) - kArrow;
      pointer->setFrame({px, below ? top - kArrow : top + sheetH, 2 * kArrow, kArrow});
      pointer->setNeedsDisplay();
    }
    return;
  }
  const bool cancel = cancelIndex_ >= 0;
  // On a 667-high window the cancel group spans 615 to 659. bottom then drops to 607 and a
  // 132-high sheet starts at 475.
  double bottom = b.height() - kMargin;
  if (cancel) {
    cancelGroup_->setFrame({kMargin, bottom - kRow, width, kRow});
    // This frame is relative to cancelGroup_, so the button fills the group.
    buttons_[static_cast<size_t>(cancelIndex_)]->setFrame({0, 0, width, kRow});
    bottom -= kRow + kMargin;
  }
  sheet_->setFrame({kMargin, bottom - sheetH, width, sheetH});
}

// Touches on a button are handled by that button; other touches that reach this view cancel. With
// no cancel title, the callbacks receive −1.
void ActionSheet::touchesEnded(const Touch&) {
  // A tap beside the sheet cancels it (the tablet has no cancel button).
  dismissWithClickedButtonIndex(cancelIndex_, true);
}

// The guard makes a second tap during the fade, or a call before showing, do nothing. self keeps
// the sheet alive until the completion removes it.
void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
  if (dismissing_ || !superview()) return;
  dismissing_ = true;
  auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
  if (onClicked) onClicked(*this, index);
  auto done = [self, index](bool) {
    self->removeFromSuperview();
    if (self->onDismissed) self->onDismissed(*self, index);
  };
  if (!animated) return done(true);
  // Capturing by reference is sound because Animator::animate runs the changes block before it
  // returns. Alpha goes back to 1 only after removal, so a later show starts opaque.
  Animator::animate(0.2, [&] { setAlpha(0); }, [self, done](bool f) {
    done(f);
    self->setAlpha(1);
  });
}

}  // namespace ui
