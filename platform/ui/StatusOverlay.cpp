/*
 * Shows a status box centred in a full-window container in the window's overlay layer. present
 * records the kind, text and mask and bumps a generation counter. It attaches the container if
 * needed and calls layout, which sizes the box around the spinner or mark and the wrapped text.
 * For kinds other than Progress it posts a dismiss after displayDuration. That dismiss runs only
 * if the overlay still exists, checked through a weak copy of alive_, and no show or dismiss has
 * bumped the generation since.
 */
#include "platform/ui/StatusOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/MainQueue.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

namespace ui {

// The check mark or the cross of a success or an error.
class OverlayMark : public View {
 public:
  // The mark ignores touches.
  OverlayMark() : View(Rect{0, 0, 28, 28}) { setUserInteractionEnabled(false); }
  bool success = true;
  Color color = Color::black();
  void drawRect(Painter& painter, const Rect& r) override {
    if (success) {
      // The check runs from the left middle, down near the bottom, then up to the top right.
      const Point pts[3] = {{r.x() + 3, r.midY()}, {r.x() + 11, r.maxY() - 5}, {r.maxX() - 3, r.y() + 5}};
      painter.strokePolyline(pts, 3, color, 3);
    } else {
      painter.drawLine({r.x() + 5, r.y() + 5}, {r.maxX() - 5, r.maxY() - 5}, color, 3);
      painter.drawLine({r.maxX() - 5, r.y() + 5}, {r.x() + 5, r.maxY() - 5}, color, 3);
    }
  }
};

namespace {
class MaskView : public View {
 public:
  using View::View;
  OverlayMask mask = OverlayMask::None;
  void drawRect(Painter& painter, const Rect& r) override {
    // Only Gradient draws here; Black uses the container's background colour instead.
    if (mask != OverlayMask::Gradient) return;
    // A radial-looking dim: darker towards the edges, in rings.
    for (int i = 0; i < 8; ++i) {
      // Eight nested rounded rects, each inset a further 6% of the shorter side and filled with 6%
      // black. The rim is covered by the first rect alone, the centre by all eight.
      const double inset = std::min(r.width(), r.height()) * 0.06 * i;
      painter.fillRoundedRect(r.insetBy(inset, inset), inset, Color::black().withAlpha(0.06));
    }
  }
  // Swallow touches while they are blocked.
  void touchesBegan(const Touch&) override {}
  void touchesMoved(const Touch&) override {}
  void touchesEnded(const Touch&) override {}
  void touchesCancelled(const Touch&) override {}
};
}  // namespace

StatusOverlay::StatusOverlay(Window& window) : window_(window) {
  // Sized to the window and flexible, so it follows the window's size; present also resets its
  // frame.
  auto mask = std::make_shared<MaskView>(window.bounds());
  mask->setAccessibilityIdentifier("StatusOverlay");
  mask->setAutoresizingMask(FlexibleSize);
  // present casts container_ back to MaskView, relying on it being the object made here.
  container_ = mask;
  box_ = std::make_shared<View>();
  box_->setCornerRadius(14);
  // The box takes no touches, so they fall to the container, which takes them only when the mask
  // is not None.
  box_->setUserInteractionEnabled(false);
  container_->addSubview(box_);
  spinner_ = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
  box_->addSubview(spinner_);
  mark_ = std::make_shared<OverlayMark>();
  box_->addSubview(mark_);
  label_ = std::make_shared<Label>();
  label_->setNumberOfLines(0);
  label_->setTextAlignment(TextAlignment::Center);
  box_->addSubview(label_);
}

// Detaches the container. A pending timer then finds alive_ expired and does nothing.
StatusOverlay::~StatusOverlay() { container_->removeFromSuperview(); }

double StatusOverlay::displayDuration(const std::string& status) {
  // Counts UTF-16 units. Example: 10 units give 0.5 + 0.6 = 1.1, raised to 1.5; 100 units give
  // 6.5, cut to 5.
  return std::clamp(0.5 + 0.06 * static_cast<double>(utf16Length(status)), 1.5, 5.0);
}

void StatusOverlay::setBackgroundColor(Color color) {
  background_ = color;
  if (isVisible()) layout();
}
void StatusOverlay::setForegroundColor(Color color) {
  foreground_ = color;
  if (isVisible()) layout();
}
void StatusOverlay::setFont(const Font& font) {
  font_ = font;
  if (isVisible()) layout();
}

void StatusOverlay::show(const std::string& status, OverlayMask mask) { present(Kind::Progress, status, mask); }
// Success, error and info keep whatever mask is current.
void StatusOverlay::showSuccess(const std::string& status) { present(Kind::Success, status, mask_); }
void StatusOverlay::showError(const std::string& status) { present(Kind::Error, status, mask_); }
void StatusOverlay::showInfo(const std::string& status) { present(Kind::Info, status, mask_); }

void StatusOverlay::present(Kind kind, const std::string& status, OverlayMask mask) {
  kind_ = kind;
  status_ = status;
  mask_ = mask;
  // Bumping the counter makes any pending auto-dismiss from an earlier show ignore itself.
  ++generation_;
  static_cast<MaskView&>(*container_).mask = mask;
  // With mask None the container lets touches through to the window beneath.
  container_->setUserInteractionEnabled(mask != OverlayMask::None);
  container_->setBackgroundColor(mask == OverlayMask::Black ? Color::black().withAlpha(0.5) : Color::clear());
  container_->setFrame(window_.bounds());
  // Attached only once; showing again while visible refreshes the same container.
  if (!container_->superview()) window_.overlayLayer().addSubview(container_);
  layout();
  if (kind == Kind::Progress) return;
  // The captured generation and weak pointer let the timer dismiss only this showing, and never
  // after the overlay is destroyed.
  const unsigned long generation = generation_;
  std::weak_ptr<int> alive = alive_;
  platform::MainQueue::shared().postAfter(displayDuration(status), [this, alive, generation] {
    if (!alive.expired() && generation == generation_) dismiss();
  });
}

void StatusOverlay::layout() {
  box_->setBackgroundColor(background_);
  label_->setTextColor(foreground_);
  label_->setFont(font_);
  label_->setText(status_);
  spinner_->setColor(foreground_);
  mark_->color = foreground_;
  mark_->success = kind_ == Kind::Success;
  const bool progress = kind_ == Kind::Progress;
  const bool marked = kind_ == Kind::Success || kind_ == Kind::Error;
  if (progress) spinner_->startAnimating();
  else spinner_->stopAnimating();
  mark_->setHidden(!marked);
  mark_->setNeedsDisplay();
  const double maxText = 200;
  // Text wraps at 200 points; an empty status takes no space.
  Size ts = status_.empty() ? Size{} : label_->sizeThatFits({maxText, 0});
  const double w = std::max(100.0, ts.width + 24);
  const double iconH = (progress || marked) ? 37 : 0;
  const double h = std::max(100.0, 16 + iconH + (ts.height > 0 ? 8 + ts.height : 0) + 16);
  const Rect b = container_->bounds();
  box_->setFrame({std::floor((b.width() - w) / 2), std::floor((b.height() - h) / 2), w, h});
  // With text, the icon row sits 16 from the top; without text it is centred. The 28-point mark
  // sits 4 lower inside the 37-point row.
  double y = ts.height > 0 ? 16 : (h - iconH) / 2;
  spinner_->setFrame({(w - 37) / 2, y, 37, 37});
  mark_->setFrame({(w - 28) / 2, y + 4, 28, 28});
  y += iconH + (iconH > 0 ? 8 : 0);
  // With no icon, as for Info, the label is centred vertically in the box.
  if (iconH == 0) y = (h - ts.height) / 2;
  label_->setFrame({12, y, w - 24, ts.height});
}

void StatusOverlay::dismiss() {
  // When already hidden, this returns early and the generation is left alone.
  if (kind_ == Kind::Hidden) return;
  kind_ = Kind::Hidden;
  ++generation_;
  spinner_->stopAnimating();
  container_->removeFromSuperview();
}

}  // namespace ui
