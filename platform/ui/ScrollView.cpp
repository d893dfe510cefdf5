/*
 * Runs the scroll view's motion and its scroll indicators. The content offset is the bounds
 * origin: drags and the wheel set it directly, while deceleration, spring-back, paging and
 * animated offsets move it with Animator tweens. A touch goes from touchesBegan, through
 * touchesMoved (slop, rubber banding and velocity samples), to touchesEnded, which picks a resting
 * target and animates to it. A drag along an axis this view cannot scroll is passed to an outer
 * scroll view. Each tween and each indicator fade captures a counter (motion_, indicators_->fade)
 * when it starts, and a later start bumps the counter, so stale callbacks do nothing.
 */
#include "platform/ui/ScrollView.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/detail/ViewWidget.h"

namespace ui {

namespace {

// One frame at 60 per second; the velocity maths counts at least this much time per move, so
// instant moves don't divide by zero.
constexpr double kFrame = 1.0 / 60;
constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorMargin = 2.5;
constexpr double kIndicatorMinLength = 36;
// Seconds after motion ends before the bars hide.
constexpr double kIndicatorFadeDelay = 0.5;
// Length of programmatic animations, spring-backs, paging snaps and wheel page turns.
constexpr double kSnapDuration = 0.3;
// How far a released drag carries on: the offset travels velocity * this (seconds), easing out.
constexpr double kDecelerationCarry = 0.35;
// Points per second; on an axis whose release speed is below this, a drag stops where it is
// instead of carrying on.
constexpr double kMinimumFlickVelocity = 50;

double now() { return platform::MainQueue::shared().clock()->now(); }

// A bar painted over the content; a plain widget on the scroll view's own widget, so it stays put while
// the content (the subviews) moves and never takes part in hit-testing or view searches.
class IndicatorWidget : public QWidget {
 public:
  explicit IndicatorWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  // Draws a capsule: the corner radius is half the shorter side, in translucent black.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    const QRectF r = rect();
    const double radius = std::min(r.width(), r.height()) / 2;
    p.drawRoundedRect(r, radius, radius);
  }
};

}  // namespace

// The two bars are owned by the view's widget through Qt parenting. showing says whether the bars
// may appear at all, and fade is the counter that outdates pending fade callbacks.
struct ScrollView::Indicators {
  IndicatorWidget* vertical;
  IndicatorWidget* horizontal;
  bool showing = false;
  long long fade = 0;
};

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame), indicators_(std::make_unique<Indicators>()) {
  indicators_->vertical = new IndicatorWidget(widget());
  indicators_->horizontal = new IndicatorWidget(widget());
  // Clipping hides content that lies outside the bounds.
  setClipsToBounds(true);
}

ScrollView::~ScrollView() = default;  // the indicator widgets go with the view's widget

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  updateIndicators();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  contentInset_ = inset;
  updateIndicators();
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
  showsVertical_ = shows;
  updateIndicators();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool shows) {
  showsHorizontal_ = shows;
  updateIndicators();
}

// For example, a top inset of 20 lets the offset go up to -20, which shows the inset area above
// the content.
Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// For example, content height 1000, bottom inset 10 and bounds height 400 give a maximum y of 610.
// Content shorter than the view gives the minimum, so the range is never inverted.
Point ScrollView::maximumContentOffset() const {
  const Point min = minimumContentOffset();
  const Size b = bounds().size;
  return {std::max(min.x, contentSize_.width + contentInset_.right - b.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - b.height)};
}

// The 1e-9 margin keeps content that exactly fits, apart from rounding noise, from counting as
// scrollable.
bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ ||
         contentSize_.width + contentInset_.left + contentInset_.right > bounds().width() + 1e-9;
}

bool ScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ ||
         contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() + 1e-9;
}

// The dominant axis decides the direction; a tie counts as vertical. The search starts with the
// view itself.
ScrollView* ScrollView::dragTargetFor(View* view, double dx, double dy) {
  const bool horizontal = std::abs(dx) > std::abs(dy);
  for (View* v = view; v; v = v->superview()) {
    auto* s = dynamic_cast<ScrollView*>(v);
    if (s && s->scrollEnabled_ && (horizontal ? s->canScrollHorizontally() : s->canScrollVertically())) return s;
  }
  return nullptr;
}

bool ScrollView::isShowingScrollIndicator() const { return indicators_->showing; }

// Only a change of size re-places content and indicators; a move that keeps the size leaves them
// alone.
void ScrollView::setFrame(const Rect& frame) {
  const Size old = this->frame().size;
  View::setFrame(frame);
  if (old != frame.size) {
    contentOffsetDidChange();
    updateIndicators();
  }
}

// Every offset change passes through here, in this order: bounds origin, subclass layout,
// indicators, then the delegate. The early return is why didScroll never reports a change of
// nothing.
void ScrollView::applyOffset(Point offset) {
  if (offset == contentOffset()) return;
  setBoundsOrigin(offset);
  contentOffsetDidChange();
  updateIndicators();
  if (delegate_) delegate_->scrollViewDidScroll(*this);
}

// An immediate set first stops any running tween, which would otherwise keep overwriting the new
// offset.
void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) {
    stopMotion();
    applyOffset(offset);
    return;
  }
  if (offset == contentOffset()) return;
  animateOffset(offset, kSnapDuration, false);
}

Point ScrollView::clampedOffset(Point offset) const {
  const Point min = minimumContentOffset(), max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

// For example, with a maximum x of 100, an offset of 120 becomes 110. Without bouncing, the offset
// stays at 100.
Point ScrollView::rubberBanded(Point offset) const {
  const Point clamped = clampedOffset(offset);
  if (!bounces_) return clamped;
  // Beyond an edge the content follows the finger at half speed.
  return {clamped.x + (offset.x - clamped.x) / 2, clamped.y + (offset.y - clamped.y) / 2};
}

// Bumping motion_ turns the pending step and finish callbacks of the old tween into no-ops, so no
// end call reaches the delegate for it.
void ScrollView::stopMotion() {
  if (!animating_) return;
  ++motion_;
  animating_ = false;
  decelerating_ = false;
}

// The finish step sends the matching end call (decelerating or animation) only if no newer motion
// has started, then schedules the indicator fade.
void ScrollView::animateOffset(Point target, double duration, bool decelerate) {
  const long long id = ++motion_;
  const Point from = contentOffset();
  decelerating_ = decelerate;
  animating_ = true;
  flashIndicators();
  auto weak = weak_from_this();
  auto finish = [this, id, decelerate]() {
    if (motion_ != id) return;
    decelerating_ = false;
    animating_ = false;
    if (delegate_) {
      if (decelerate) delegate_->scrollViewDidEndDecelerating(*this);
      else delegate_->scrollViewDidEndScrollingAnimation(*this);
    }
    scheduleIndicatorFade();
  };
  // Here the offset jumps to the target at once and the end call is made synchronously.
  if (weak.expired()) {  // not held by a shared_ptr: nothing can keep a tween safe
    applyOffset(target);
    finish();
    return;
  }
  // The step and finish closures capture this but touch it only while weak is alive.
  Animator::tween(
      duration,
      [this, weak, id, from, target](double t) {
        if (weak.expired() || motion_ != id) return;
        applyOffset({from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t});
      },
      [weak, finish](bool) {
        if (!weak.expired()) finish();
      },
      AnimationCurve::EaseOut);
}

// Each axis is checked on its own. For example, 1000 points per second carries the offset 350
// points, then the target is clamped to the resting range.
Point ScrollView::decelerationTarget(Point velocity) const {
  const Point offset = contentOffset();
  Point target = offset;
  if (canScrollHorizontally() && std::abs(velocity.x) >= kMinimumFlickVelocity)
    target.x = offset.x + velocity.x * kDecelerationCarry;
  if (canScrollVertically() && std::abs(velocity.y) >= kMinimumFlickVelocity)
    target.y = offset.y + velocity.y * kDecelerationCarry;
  return clampedOffset(target);
}

// A flick moves one page on from the page where the drag began, so a long drag doesn't skip two.
// For example, with width 320, a drag starting at 320 and a speed of 500 ends at 640; at -500 it
// ends at 0. A slower release goes to the page nearest the current offset. The 1e-9 keeps a start
// lying exactly on a page from rounding the wrong way.
Point ScrollView::pageTarget(Point velocity) const {
  const Point offset = contentOffset();
  const Size page = bounds().size;
  auto axis = [&](double current, double start, double v, double size, bool scrolls) {
    if (!scrolls || size <= 0) return current;
    double index;
    if (v > kPagingFlickVelocity) index = std::floor(start / size + 1e-9) + 1;
    else if (v < -kPagingFlickVelocity) index = std::ceil(start / size - 1e-9) - 1;
    else index = std::round(current / size);
    return index * size;
  };
  Point target{axis(offset.x, dragStartOffset_.x, velocity.x, page.width, canScrollHorizontally()),
               axis(offset.y, dragStartOffset_.y, velocity.y, page.height, canScrollVertically())};
  return clampedOffset(target);
}

// It records whether a tween was running, so that this touch's release is not treated as a tap.
void ScrollView::touchesBegan(const Touch& touch) {
  tracking_ = true;
  dragging_ = false;
  forwarding_ = false;
  stoppedMotion_ = animating_;
  stopMotion();
  dragStartTouch_ = touch.windowLocation;
  dragStartOffset_ = contentOffset();
  samples_[0] = {now(), touch.windowLocation};
  sampleCount_ = 1;
}

void ScrollView::touchesMoved(const Touch& touch) {
  if (!tracking_) return;
  if (forwarding_) {
    if (auto outer = forwardTo_.lock()) outer->touchesMoved(touch);
    return;
  }
  const Point p = touch.windowLocation;
  if (!dragging_) {
    const double dx = p.x - dragStartTouch_.x, dy = p.y - dragStartTouch_.y;
    // Within the slop nothing moves yet.
    if (std::abs(dx) <= kDragSlop && std::abs(dy) <= kDragSlop) return;
    const bool horizontal = std::abs(dx) > std::abs(dy);
    if (!scrollEnabled_ || !(horizontal ? canScrollHorizontally() : canScrollVertically())) {
      // Not ours to move along this axis: the next scroll view outwards takes the touch from its start.
      touchBecameDrag();
      if (View* outer = dragTargetFor(superview(), dx, dy)) {
        forwarding_ = true;
        forwardTo_ = outer->weak_from_this();
        Touch began = touch;
        began.phase = TouchPhase::Began;
        // The outer view begins at the touch's first point, so its drag measures the whole
        // movement. tracking_ stays set, so later moves are forwarded.
        began.windowLocation = began.previousWindowLocation = touch.startWindowLocation;
        outer->touchesBegan(began);
        outer->touchesMoved(touch);
      }
      return;
    }
    dragging_ = true;
    stoppedMotion_ = false;
    // The content starts following from here, so it does not jump by the slop.
    dragStartTouch_ = p;
    dragStartOffset_ = contentOffset();
    touchBecameDrag();
    if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
    flashIndicators();
  }
  // The offset follows the finger's movement since the drag started; an axis that can't scroll
  // keeps its start value.
  Point target = dragStartOffset_;
  if (canScrollHorizontally()) target.x -= p.x - dragStartTouch_.x;
  if (canScrollVertically()) target.y -= p.y - dragStartTouch_.y;
  // Only the last four samples are kept: when full, the oldest is dropped.
  if (sampleCount_ == 4) {
    std::rotate(samples_, samples_ + 1, samples_ + 4);
    sampleCount_ = 3;
  }
  samples_[sampleCount_++] = {now(), p};
  applyOffset(rubberBanded(target));
}

void ScrollView::touchesEnded(const Touch& touch) {
  if (!tracking_) return;
  tracking_ = false;
  if (forwarding_) {
    forwarding_ = false;
    if (auto outer = forwardTo_.lock()) outer->touchesEnded(touch);
    return;
  }
  if (!dragging_) {
    // A touch that stopped motion never counts as a tap, even without movement.
    if (!stoppedMotion_) {
      touchTapped(touch);
      return;
    }
    // A touch that stopped a moving view lets it settle where it may rest.
    const Point target = pagingEnabled_ ? pageTarget({}) : clampedOffset(contentOffset());
    if (target != contentOffset()) {
      if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
      animateOffset(target, kSnapDuration, true);
    }
    return;
  }
  dragging_ = false;
  // Velocity over the last few moves, in content direction (opposite to the finger). Moves that come
  // faster than frames (a test's instant swipe) count one frame each.
  Point velocity{};
  const double t = now();
  // A finger that rested more than 0.1 s before release gives zero velocity. For example, four
  // samples over 0.05 s with the finger moving 100 points up give dt = max(0.05, 3/60) and a y
  // velocity of +2000.
  if (sampleCount_ >= 2 && t - samples_[sampleCount_ - 1].time < 0.1) {
    const Sample& a = samples_[0];
    const Sample& b = samples_[sampleCount_ - 1];
    const double dt = std::max(b.time - a.time, kFrame * (sampleCount_ - 1));
    velocity = {-(b.location.x - a.location.x) / dt, -(b.location.y - a.location.y) / dt};
  }
  const Point target = pagingEnabled_ ? pageTarget(velocity) : decelerationTarget(velocity);
  const Point offset = contentOffset();
  // Zero velocity beyond an edge still decelerates: the clamped target differs, so the view
  // springs back.
  const bool decelerate = target != offset;
  if (delegate_) delegate_->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) {
    scheduleIndicatorFade();
    return;
  }
  if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
  double duration = kSnapDuration;
  if (!pagingEnabled_) {
    // Ease-out starts at twice the mean speed: this duration keeps the finger's speed at release.
    const double distance = std::hypot(target.x - offset.x, target.y - offset.y);
    const double speed = std::hypot(velocity.x, velocity.y);
    // For example, 700 points at 2000 points per second gives 0.7 s. The result is kept between
    // 0.2 and 1.5 s, and a zero speed (spring-back) uses the snap length.
    duration = speed > 0 ? std::clamp(2 * distance / speed, 0.2, 1.5) : kSnapDuration;
  }
  animateOffset(target, duration, true);
}

// With no velocity, it only settles onto a resting offset (or page) and ends any drag without
// deceleration.
void ScrollView::touchesCancelled(const Touch& touch) {
  if (!tracking_) return;
  if (forwarding_) {
    forwarding_ = false;
    tracking_ = false;
    if (auto outer = forwardTo_.lock()) outer->touchesCancelled(touch);
    return;
  }
  const bool wasDragging = dragging_;
  tracking_ = false;
  dragging_ = false;
  if (wasDragging && delegate_) delegate_->scrollViewDidEndDragging(*this, false);
  const Point target = pagingEnabled_ ? pageTarget({}) : clampedOffset(contentOffset());
  if (target != contentOffset()) {
    if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
    animateOffset(target, kSnapDuration, true);
  } else {
    scheduleIndicatorFade();
  }
}

bool ScrollView::scrollWheel(double dx, double dy) {
  // A wheel turned while a touch is tracking, or over a disabled view, is left to
  // View::scrollWheel.
  if (!scrollEnabled_ || tracking_) return View::scrollWheel(dx, dy);
  const bool h = canScrollHorizontally(), v = canScrollVertically();
  if (!h && !v) return View::scrollWheel(dx, dy);
  // A plain wheel scrolls a horizontal-only view sideways.
  if (h && !v && dx == 0) std::swap(dx, dy);
  // The direction this view cannot move in goes on to the scroll view around it, as a drag's does: a
  // sideways wheel over a page's vertical table pages the pager that holds the table.
  bool handedOn = false;
  // handedOn reports whether either handed-on part was taken.
  if (dx != 0 && !h) {
    handedOn = View::scrollWheel(dx, 0);
    dx = 0;
  }
  if (dy != 0 && !v) {
    handedOn = View::scrollWheel(0, dy) || handedOn;
    dy = 0;
  }
  if (dx == 0 && dy == 0) return handedOn;
  if (pagingEnabled_) {
    // One notch, one page, with the same end as a swipe.
    const Size page = bounds().size;
    Point target = contentOffset();
    // For example, offset 330 with width 320 rounds to page 1, and a positive notch goes to 640.
    if (h && dx != 0 && page.width > 0) target.x = (std::round(target.x / page.width) + (dx > 0 ? 1 : -1)) * page.width;
    if (v && dy != 0 && page.height > 0)
      target.y = (std::round(target.y / page.height) + (dy > 0 ? 1 : -1)) * page.height;
    target = clampedOffset(target);
    // While a deceleration runs, further notches are taken without moving, so one quick wheel
    // gesture turns only one page.
    if (decelerating_ || target == contentOffset()) return true;
    if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
    animateOffset(target, kSnapDuration, true);
    return true;
  }
  // Without paging, the wheel moves at once, clamped, with no rubber banding.
  stopMotion();
  Point target = contentOffset();
  if (h) target.x += dx;
  if (v) target.y += dy;
  target = clampedOffset(target);
  flashIndicators();
  applyOffset(target);
  scheduleIndicatorFade();
  return true;
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  const Rect visible = bounds();
  Point target = visible.origin;
  // If the rect starts before the visible area, its start is aligned. If it ends after, its end is
  // aligned, never past its start. For example, visible 0–400 and rect 350–500 give an offset of
  // 100.
  auto axis = [](double& off, double size, double lo, double hi) {
    if (lo < off) off = lo;
    else if (hi > off + size) off = std::max(lo, hi - size);
  };
  axis(target.x, visible.width(), rect.minX(), rect.maxX());
  axis(target.y, visible.height(), rect.minY(), rect.maxY());
  setContentOffset(clampedOffset(target), animated);
}

bool ScrollView::scrollToTop() {
  if (!scrollsToTop_ || (delegate_ && !delegate_->scrollViewShouldScrollToTop(*this))) return false;
  const Point target{contentOffset().x, minimumContentOffset().y};
  if (target == contentOffset()) return false;
  // The delegate is told only if this call started a tween; an unchanged motion_ means none
  // started.
  const long long before = motion_;
  setContentOffset(target, true);
  // Told once the movement is over (unless something else took over meanwhile).
  const long long id = motion_;
  auto weak = weak_from_this();
  if (id == before) return true;
  // The delay matches the tween's length, and the id check drops the call if a touch or another
  // motion has taken over.
  platform::MainQueue::shared().postAfter(kSnapDuration, [this, weak, id] {
    if (!weak.expired() && motion_ == id && delegate_) delegate_->scrollViewDidScrollToTop(*this);
  });
  return true;
}

void ScrollView::flashIndicators() {
  indicators_->showing = true;
  // Bumping the counter cancels any fade already pending.
  ++indicators_->fade;
  updateIndicators();
}

void ScrollView::scheduleIndicatorFade() {
  const long long id = ++indicators_->fade;
  auto weak = weak_from_this();
  platform::MainQueue::shared().postAfter(kIndicatorFadeDelay, [this, weak, id] {
    // A fade that comes while a drag or deceleration runs is skipped; that motion's end schedules
    // a new one.
    if (weak.expired() || indicators_->fade != id || dragging_ || decelerating_) return;
    indicators_->showing = false;
    updateIndicators();
  });
}

// For example, view 400 and content 1600 give a track of 395 and a length of max(36, 98.75). An
// offset of 600 over a range of 1200 is fraction 0.5, so pos = 2.5 + 0.5 × (395 − 98.75) ≈ 150.6.
void ScrollView::updateIndicators() {
  const Rect b = bounds();
  auto place = [&](IndicatorWidget* w, bool show, bool vertical) {
    const double viewLen = vertical ? b.height() : b.width();
    const double content = vertical ? contentSize_.height + contentInset_.top + contentInset_.bottom
                                    : contentSize_.width + contentInset_.left + contentInset_.right;
    if (!show || !indicators_->showing || content <= viewLen + 1e-9 || viewLen <= 0) {
      w->hide();
      return;
    }
    const double track = viewLen - 2 * kIndicatorMargin;
    double length = std::max(kIndicatorMinLength, track * viewLen / content);
    const double offset = vertical ? b.y() + contentInset_.top : b.x() + contentInset_.left;
    const double range = content - viewLen;
    double fraction = offset / range;
    // Beyond an edge the bar shortens instead of leaving the track.
    if (fraction < 0) length = std::max(kIndicatorThickness * 2, length + fraction * range);
    if (fraction > 1) length = std::max(kIndicatorThickness * 2, length - (fraction - 1) * range);
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double pos = kIndicatorMargin + fraction * (track - length);
    // The bar sits inside the far edge, one margin in from it.
    const double across = (vertical ? b.width() : b.height()) - kIndicatorThickness - kIndicatorMargin;
    Rect r = vertical ? Rect{across, pos, kIndicatorThickness, length} : Rect{pos, across, length, kIndicatorThickness};
    // Whole-pixel values, because widget geometry takes integers.
    r = r.integral();
    w->setGeometry(static_cast<int>(r.x()), static_cast<int>(r.y()), static_cast<int>(r.width()),
                   static_cast<int>(r.height()));
    w->show();
    // Raising keeps the bar above subviews that were added after it.
    w->raise();
  };
  place(indicators_->vertical, showsVertical_, true);
  place(indicators_->horizontal, showsHorizontal_, false);
}

}  // namespace ui
