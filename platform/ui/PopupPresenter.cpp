/*
 * Shows views or view controllers as popups on the window's popup layer. Each popup gets its own
 * layer-sized overlay holding a tinted background, a full-size dismiss button and the popup view,
 * and Animator moves it in and out. popups_ keeps entries in show order; an entry being dismissed
 * stays listed, marked leaving, until its animation ends, and every lookup skips it. Controllers
 * get begin and end appearance transitions around both animations. A background tap dismisses the
 * popup or, on a pad while notify_ is set, only announces backgroundDismisses_.
 */
#include "platform/ui/PopupPresenter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// True for animation values 1 to 4, the ones remove slides out; show slides value 5 in as well.
bool slides(PopupAnimation a) {
  const int v = static_cast<int>(a);
  return v >= 1 && v <= 4;
}

// A clear view that takes no touches itself (the button under it decides).
class OverlayView : public View {
 public:
  using View::View;
  // When no subview takes the point, the overlay returns null rather than itself.
  View* hitTest(Point p) override {
    View* hit = View::hitTest(p);
    return hit == this ? nullptr : hit;
  }
};

}  // namespace

PopupPresenter::PopupPresenter(Window& window) : window_(window) {}

PopupPresenter::~PopupPresenter() = default;

// Popups still animating out are not counted.
size_t PopupPresenter::count() const {
  return static_cast<size_t>(std::count_if(popups_.begin(), popups_.end(), [](const Popup& p) { return !p.leaving; }));
}

const PopupPresenter::Popup* PopupPresenter::top() const {
  for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
    if (!it->leaving) return &*it;
  return nullptr;
}

const PopupPresenter::Popup* PopupPresenter::popupFor(const ViewController* controller) const {
  for (const auto& p : popups_)
    if (p.controller.get() == controller && !p.leaving) return &p;
  return nullptr;
}

void PopupPresenter::present(std::shared_ptr<ViewController> controller, PopupAnimation animation,
                             PopupOptions options, std::function<void()> completion) {
  if (!controller) return;
  Popup p;
  p.view = controller->view();
  p.controller = std::move(controller);
  p.animation = animation;
  p.options = options;
  show(std::move(p), std::move(completion));
}

void PopupPresenter::presentView(std::shared_ptr<View> view, PopupAnimation animation, PopupOptions options,
                                 std::function<void()> completion) {
  if (!view) return;
  Popup p;
  p.view = std::move(view);
  p.animation = animation;
  p.options = options;
  show(std::move(p), std::move(completion));
}

// Builds the overlay at the popup layer's size and pushes the entry, then animates. Values 1 to 5
// slide in from off-screen with the background set to alpha 1 at once. Any other value fades the
// view in at its final place while the background goes to alpha 0.5.
void PopupPresenter::show(Popup p, std::function<void()> completion) {
  // A view already shown as a popup stays as it is.
  for (const auto& existing : popups_)
    if (existing.view == p.view && !existing.leaving) return;
  View& layer = window_.popupLayer();
  const Rect source = layer.bounds();
  auto& view = *p.view;
  view.setAutoresizingMask(FlexibleMargins);
  view.setCornerRadius(2);
  view.setClipsToBounds(true);

  p.overlay = std::make_shared<OverlayView>(source);
  p.overlay->setAutoresizingMask(FlexibleSize);
  p.overlay->setAccessibilityIdentifier("PopupOverlay");
  p.background = std::make_shared<View>(source);
  p.background->setAutoresizingMask(FlexibleSize);
  p.background->setBackgroundColor(p.options.backgroundColor);
  p.background->setAlpha(0);
  p.background->setAccessibilityIdentifier("PopupBackground");
  p.overlay->addSubview(p.background);
  p.dismissButton = std::make_shared<Button>(source);
  p.dismissButton->setAutoresizingMask(FlexibleSize);
  p.dismissButton->setAccessibilityIdentifier("PopupDismissButton");
  p.dismissButton->setUserInteractionEnabled(p.options.backgroundDismisses);
  // The tag records how a background tap dismisses: 4 makes backgroundTapped slide the popup down
  // out of the layer, and 6, outside 1..5, makes it fade.
  p.dismissButton->setTag(slides(p.animation) || p.animation == PopupAnimation::SlideDownFromTop ? 4 : 6);
  const View* overlayKey = p.overlay.get();
  // Keyed by the overlay pointer rather than by the entry, since entries move within popups_.
  p.dismissButton->addTarget(TouchUpInside, [this, overlayKey](Control&) { backgroundTapped(overlayKey); });
  p.overlay->addSubview(p.dismissButton);
  view.setAlpha(0);
  p.overlay->addSubview(p.view);
  layer.addSubview(p.overlay);

  // The controller may size its view as it is about to appear (a form as high as its rows): the popup
  // takes that size from its first frame on.
  if (p.controller) p.controller->beginAppearanceTransition(true, true);
  const double sW = source.width(), sH = source.height();
  const double pW = view.frame().width(), pH = view.frame().height();
  // Centred horizontally, floored to whole points, at options.top; a 500-wide view in a 768-wide
  // layer goes to x 134. The frame is read after beginAppearanceTransition, so a size the
  // controller sets there counts.
  const Rect end{std::floor((sW - pW) / 2), p.options.top, pW, pH};
  auto controller = p.controller;
  auto done = [controller, completion](bool) {
    if (controller) controller->endAppearanceTransition();
    if (completion) completion();
  };
  const int type = static_cast<int>(p.animation);
  auto popupView = p.view;
  auto background = p.background;
  // The entry moves into popups_ here; popupView and background keep their own references for the
  // animation.
  popups_.push_back(std::move(p));
  if (type >= 1 && type <= 5) {
    background->setAlpha(1);
    Rect start = end;
    switch (type) {
      case 1:
      // 1 and 4 rise from below the layer, 3 comes from the left, 5 from above, and any other
      // value from the right.
      case 4: start.origin = {(sW - pW) / 2, sH}; break;
      case 3: start.origin = {-sW, (sH - pH) / 2}; break;
      case 5: start.origin = {(sW - pW) / 2, -sH}; break;
      default: start.origin = {sW, (sH - pH) / 2}; break;
    }
    popupView->setFrame(start);
    popupView->setAlpha(1);
    Animator::animate(kDuration, [&] { popupView->setFrame(end); }, done, AnimationCurve::EaseOut);
  } else {
    popupView->setFrame(end);
    Animator::animate(
        kDuration,
        [&] {
          background->setAlpha(0.5);
          popupView->setAlpha(1);
        },
        done);
  }
}

// Dismisses the newest popup not already leaving. With none, completion runs at once, and a
// sliding animation still clears notify_.
void PopupPresenter::dismissTop(PopupAnimation animation, std::function<void()> completion) {
  for (size_t i = popups_.size(); i-- > 0;)
    if (!popups_[i].leaving) return remove(i, animation, std::move(completion));
  if (slides(animation)) notify_ = false;
  if (completion) completion();
}

// As dismissTop, but for the newest live entry of that controller.
void PopupPresenter::dismiss(const ViewController* controller, PopupAnimation animation,
                             std::function<void()> completion) {
  for (size_t i = popups_.size(); i-- > 0;)
    if (popups_[i].controller.get() == controller && !popups_[i].leaving)
      return remove(i, animation, std::move(completion));
  if (slides(animation)) notify_ = false;
  if (completion) completion();
}

// As dismissTop, but for the newest live entry showing that view.
void PopupPresenter::dismissView(const View* view, PopupAnimation animation, std::function<void()> completion) {
  for (size_t i = popups_.size(); i-- > 0;)
    if (popups_[i].view.get() == view && !popups_[i].leaving) return remove(i, animation, std::move(completion));
  if (slides(animation)) notify_ = false;
  if (completion) completion();
}

// Marks the entry leaving so lookups skip it and starts the controller's disappearance. A sliding
// value moves the view out (1 up, 3 right, 4 down, 2 left) while the background fades; any other
// value fades view and background together.
void PopupPresenter::remove(size_t index, PopupAnimation animation, std::function<void()> completion) {
  Popup& p = popups_[index];
  p.leaving = true;
  auto controller = p.controller;
  auto overlay = p.overlay;
  auto view = p.view;
  auto background = p.background;
  if (controller) controller->beginAppearanceTransition(false, true);
  const Rect source = window_.popupLayer().bounds();
  const double sW = source.width(), sH = source.height();
  const Rect f = view->frame();
  const bool slide = slides(animation);
  // The completion checks this token before touching the presenter; once it has expired, only the
  // popup view is taken off.
  std::weak_ptr<int> alive = alive_;
  auto done = [this, alive, controller, overlay, view, slide, completion](bool) {
    view->removeFromSuperview();
    if (alive.expired()) return;
    overlay->removeFromSuperview();
    if (slide) notify_ = false;
    // Erased by overlay identity, since indexes may have shifted while the animation ran.
    popups_.erase(std::remove_if(popups_.begin(), popups_.end(), [&](const Popup& x) { return x.overlay == overlay; }),
                  popups_.end());
    if (controller) controller->endAppearanceTransition();
    if (completion) completion();
  };
  if (slide) {
    Rect end = f;
    switch (static_cast<int>(animation)) {
      case 1: end.origin = {(sW - f.width()) / 2, -f.height()}; break;
      case 3: end.origin = {sW, f.y()}; break;
      case 4: end.origin = {(sW - f.width()) / 2, sH}; break;
      default: end.origin = {-f.width(), f.y()}; break;
    }
    Animator::animate(
        kDuration,
        [&] {
          view->setFrame(end);
          background->setAlpha(0);
        },
        done, AnimationCurve::EaseIn);
  } else {
    Animator::animate(
        kDuration,
        [&] {
          background->setAlpha(0);
          view->setAlpha(0);
        },
        done);
  }
}

// Ignores overlays no longer listed or already leaving. On a pad with notify_ set, it only
// announces backgroundDismisses_ and leaves the popup up. Otherwise it removes the popup with the
// animation its tag holds.
void PopupPresenter::backgroundTapped(const View* overlay) {
  auto it = std::find_if(popups_.begin(), popups_.end(), [&](const Popup& p) { return p.overlay.get() == overlay; });
  if (it == popups_.end() || it->leaving) return;
  if (notify_ && window_.device().isPad()) {
    backgroundDismisses_.notify({});
    return;
  }
  const int tag = it->dismissButton->tag();
  const auto type = tag >= 1 && tag <= 5 ? static_cast<PopupAnimation>(tag) : PopupAnimation::Fade;
  remove(static_cast<size_t>(it - popups_.begin()), type, {});
}

// Re-centres each live popup horizontally at options.top on the layer's current bounds;
// full-screen popups take the layer's whole size.
void PopupPresenter::updatePositions() {
  const Rect t = window_.popupLayer().bounds();
  for (auto& p : popups_) {
    if (p.leaving) continue;
    double pW = p.view->frame().width(), pH = p.view->frame().height();
    if (p.options.fullScreen) {
      pW = t.width();
      pH = t.height();
    }
    p.view->setFrame({std::floor((t.width() - pW) / 2), p.options.top, pW, pH});
  }
}

}  // namespace ui
