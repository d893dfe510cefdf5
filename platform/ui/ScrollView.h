#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ScrollView;

// What a scroll view tells about its movement. Every call is optional (empty defaults). scrollViewDidScroll
// comes once for every change of the content offset, never for a setting that changes nothing.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
    (void)scrollView;
    (void)willDecelerate;
  }
  virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
  // After an animated setContentOffset / scrollRectToVisible (not after a drag).
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
  virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) {
    (void)scrollView;
    return true;
  }
  virtual void scrollViewDidScrollToTop(ScrollView& scrollView) { (void)scrollView; }
};

// A view whose content is larger than itself: the content offset is the bounds origin, so subviews are laid
// out in content coordinates. Mouse drags and the wheel move it; a released drag decelerates, springs back
// from beyond the edges (when it bounces) and, with paging, snaps to whole pages (the bounds size), all as
// tweens on the Animator. A thin indicator shows along the scrolled axis while it moves. Main thread only.
class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  virtual void setContentSize(Size size);
  Point contentOffset() const { return bounds().origin; }
  // Programmatic offsets are not clamped (as on the platform); animated ones end with
  // scrollViewDidEndScrollingAnimation.
  void setContentOffset(Point offset, bool animated = false);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& inset);

  // The offsets a drag may rest at: from -inset to content + inset - bounds (never below the minimum).
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  // Lets a drag move (and bounce) along the axis even when the content is not larger than the view.
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool value) { alwaysBounceVertical_ = value; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool value) { alwaysBounceHorizontal_ = value; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows);
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows);
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool value) { scrollsToTop_ = value; }

  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // The indicator is showing (while dragging or moving, and a short while after).
  bool isShowingScrollIndicator() const;

  // Scrolls the least needed to bring the rectangle (content coordinates) into view.
  void scrollRectToVisible(const Rect& rect, bool animated);
  // The status-bar tap: to the top (minimum offset), animated, when scrollsToTop allows and the delegate
  // agrees. Returns whether it scrolled.
  bool scrollToTop();

  ScrollViewDelegate* delegate() const { return delegate_; }
  // Not owned: the owner clears it before it goes.
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

  void setFrame(const Rect& frame) override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  bool scrollWheel(double dx, double dy) override;

  // Movement beyond this distance (points) turns a touch into a drag.
  static constexpr double kDragSlop = 10;
  // Released with at least this speed (points per second), a paging view goes on to the next page.
  static constexpr double kPagingFlickVelocity = 300;

  // The nearest scroll view that can take a drag in this direction, from this view upwards (for the window,
  // when a drag starts on a control inside scrolling content).
  static ScrollView* dragTargetFor(View* view, double dx, double dy);
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;

 protected:
  // Subclasses place their content here after every change of the offset or size (before didScroll).
  virtual void contentOffsetDidChange() {}
  // A touch that ended without becoming a drag (and did not stop a moving view).
  virtual void touchTapped(const Touch& touch) { (void)touch; }
  // The drag started: a pending highlight should go.
  virtual void touchBecameDrag() {}

 private:
  struct Indicators;
  void applyOffset(Point offset);
  void stopMotion();
  void animateOffset(Point target, double duration, bool decelerate);
  Point clampedOffset(Point offset) const;
  Point rubberBanded(Point offset) const;
  Point pageTarget(Point velocity) const;
  Point decelerationTarget(Point velocity) const;
  void updateIndicators();
  void flashIndicators();
  void scheduleIndicatorFade();

  ScrollViewDelegate* delegate_ = nullptr;
  Size contentSize_;
  EdgeInsets contentInset_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool animating_ = false;  // an offset tween runs (deceleration or programmatic)
  bool stoppedMotion_ = false;  // the touch stopped a moving view: no tap
  bool forwarding_ = false;     // the touch went on to an outer scroll view
  std::weak_ptr<View> forwardTo_;
  Point dragStartOffset_;
  Point dragStartTouch_;
  struct Sample {
    double time;
    Point location;
  };
  Sample samples_[4];
  int sampleCount_ = 0;
  long long motion_ = 0;  // the running offset tween; a newer one or a touch stops it
  std::unique_ptr<Indicators> indicators_;
};

}  // namespace ui
