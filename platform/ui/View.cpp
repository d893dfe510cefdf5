/*
 * Builds the view tree: each View owns its subviews through shared pointers and is backed by a
 * ViewWidget, a Qt widget that mirrors the view's frame (shifted by the superview's bounds origin)
 * and paints its background, content and border. Subview order and Qt stacking order are kept
 * equal in attachChild and the reorder methods. Layout is deferred: setNeedsLayout marks the view
 * and its ancestors and posts one LayoutRequest, which ViewWidget::event turns into
 * layoutIfNeeded, a pass that walks down only through marked views. The same file also holds hit
 * testing, coordinate conversion, touch forwarding up the superview chain, and first-responder
 * calls into the Window.
 */
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/MainQueue.h"
#include "platform/ThreadCheck.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/PainterImpl.h"
#include "platform/ui/detail/ViewWidget.h"

namespace ui {

namespace detail {

ViewWidget::ViewWidget(View* owner) : owner_(owner) {
  // Qt mouse events pass straight through, and the widget takes no focus, so input is left to the
  // view tree's own hitTest and responder calls.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void ViewWidget::paintEvent(QPaintEvent* event) {
  // owner_ is null after detachOwner, and the widget then paints nothing.
  if (!owner_) return;
  QPainter qp(this);
  View& v = *owner_;
  const Rect local{0, 0, v.frame().width(), v.frame().height()};
  const bool rounded = v.cornerRadius() > 0;
  // The transform is applied about the centre of the view's own rectangle, and it comes before the
  // clip so the rounded clip turns along with the view.
  if (!v.transform().isIdentity()) {
    const AffineTransform t = v.transform().about(local.center());
    qp.setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty));
  }
  if (rounded && v.clipsToBounds()) {
    QPainterPath path;
    path.addRoundedRect(qrect(local), v.cornerRadius(), v.cornerRadius());
    qp.setRenderHint(QPainter::Antialiasing);
    qp.setClipPath(path);
  }
  PainterImpl impl{&qp};
  // The dirty rect Qt asks for is passed on to the painter.
  impl.visible = QRectF(event->rect());
  Painter painter(&impl);
  if (!v.backgroundColor().isClear()) {
    if (rounded) painter.fillRoundedRect(local, v.cornerRadius(), v.backgroundColor());
    else painter.fillRect(local, v.backgroundColor());
  }
  qp.save();
  // drawRect works in bounds coordinates: with a bounds origin of (0, 50), content drawn at y = 50
  // appears at the widget's top edge. The save/restore pair keeps the border below in frame
  // coordinates.
  qp.translate(-v.bounds().x(), -v.bounds().y());
  v.drawRect(painter, v.bounds());
  qp.restore();
  // The border is stroked last, so it lies over the content.
  if (v.borderWidth() > 0) {
    if (rounded) painter.strokeRoundedRect(local, v.cornerRadius(), v.borderColor(), v.borderWidth());
    else painter.strokeRect(local, v.borderColor(), v.borderWidth());
  }
}

bool ViewWidget::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest && owner_) {
    // The flag is cleared before layout runs, so a setNeedsLayout made during this pass posts a
    // fresh event rather than being lost.
    owner_->layoutPosted_ = false;
    owner_->layoutIfNeeded();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace detail

// A null view means window coordinates, so the point comes back unchanged.
Point Touch::locationIn(const View* v) const { return v ? v->convertPointFrom(windowLocation, nullptr) : windowLocation; }
Point Touch::previousLocationIn(const View* v) const {
  return v ? v->convertPointFrom(previousWindowLocation, nullptr) : previousWindowLocation;
}

View::View() : View(Rect{}) {}

View::View(const Rect& frame) : widget_(new detail::ViewWidget(this)), frame_(frame) {
  KIVANO_ASSERT_MAIN_THREAD();
  // The widget gets its geometry right away, even while the view has no superview.
  applyGeometry();
}

View::View(const Rect& frame, NativeTag) : View(frame) {}

View::~View() {
  // Constraints lose their holder, so they no longer point back at this view.
  for (auto& c : constraints_) c->holder_ = nullptr;
  for (auto& child : subviews_) {
    child->superview_ = nullptr;
    // Each child's widget is unparented, because Qt deletes a widget's children along with it, and
    // the children are owned by shared pointers that may outlive this view.
    child->widget_->setParent(nullptr);
  }
  widget_->detachOwner();
  delete widget_;
}

void View::setFrame(const Rect& frame) {
  // The old and new frames are handed to the Animator before anything changes, while it is
  // capturing.
  if (Animator::isCapturing()) Animator::captureFrame(*this, frame_, frame);
  const Size old = frame_.size;
  frame_ = frame;
  applyGeometry();
  // A pure move only repositions the widget. A size change also resizes autoresizing children,
  // schedules layout and repaints.
  if (old != frame.size) {
    if (autoresizesSubviews_) autoresizeSubviews(old);
    setNeedsLayout();
    widget_->update();
  }
}

void View::setBoundsOrigin(Point origin) {
  if (origin == boundsOrigin_) return;
  boundsOrigin_ = origin;
  // Children's widgets are placed relative to this view's bounds origin, so moving that origin
  // scrolls them all.
  for (auto& child : subviews_) child->applyGeometry();
  widget_->update();
}

void View::setCenter(Point c) { setFrame({c.x - frame_.width() / 2, c.y - frame_.height() / 2, frame_.width(), frame_.height()}); }

void View::applyGeometry() {
  Point o = frame_.origin;
  // For example, a frame origin of (10, 120) under a superview whose bounds origin is (0, 100)
  // puts the widget at (10, 20).
  if (superview_) o = o - superview_->boundsOrigin_;
  Rect r = Rect{o, frame_.size}.integral();
  widget_->setGeometry(static_cast<int>(r.x()), static_cast<int>(r.y()), static_cast<int>(std::max(0.0, r.width())),
                       static_cast<int>(std::max(0.0, r.height())));
  applyPaintsOpaque();
}

bool View::paintsOpaque() const { return widget_->testAttribute(Qt::WA_OpaquePaintEvent); }

// Qt paints the widgets under a transparent one (its superview's drawing, the siblings below) before it,
// wherever they lie: the list under a pushed page was painted with every repaint of the page. A widget
// marked opaque is left out of that, which is right only while its own fill covers all its pixels: the
// background is painted first in ViewWidget::paintEvent, over the whole local frame, and the widget's
// rounded geometry must not reach past that frame (a fractional frame rounds the widget outwards).
// Translucency, a shadow or a transform go through effects or painted paths and keep the view transparent.
void View::applyPaintsOpaque() {
  // A 100.4-point-wide frame rounds out to a 101-pixel widget, which is wider than the frame, so
  // that view stays transparent.
  const bool covers = backgroundColor_.alpha >= 1 && backgroundColor_.patternId == 0 && cornerRadius_ <= 0 &&
                      transform_.isIdentity() && alpha_ >= 1 && shadow_.opacity <= 0 &&
                      widget_->width() <= frame_.width() && widget_->height() <= frame_.height();
  if (widget_->testAttribute(Qt::WA_OpaquePaintEvent) != covers) widget_->setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void View::applyVisibility() {
  // Alpha at or below 0.001 hides the widget. The visibility is applied only to a widget that has
  // a parent or is a window's root, because Qt shows a parentless widget as a top-level window of
  // its own.
  const bool visible = !hidden_ && alpha_ > 0.001;
  if (widget_->parentWidget() || rootOfWindow_) widget_->setVisible(visible);
}

void View::applyEffects() {
  auto* current = widget_->graphicsEffect();
  if (alpha_ > 0.001 && alpha_ < 0.999) {
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(current);
    if (!effect) {
      effect = new QGraphicsOpacityEffect;
      widget_->setGraphicsEffect(effect);  // deletes the previous effect
    }
    effect->setOpacity(alpha_);
  } else if (shadow_.opacity > 0) {
    auto* effect = dynamic_cast<QGraphicsDropShadowEffect*>(current);
    if (!effect) {
      effect = new QGraphicsDropShadowEffect;
      widget_->setGraphicsEffect(effect);
    }
    // The blur is twice the shadow radius, and the colour's alpha is scaled by the opacity: an
    // alpha of 0.8 with an opacity of 0.5 draws at 0.4.
    effect->setBlurRadius(shadow_.radius * 2);
    effect->setOffset(shadow_.offset.x, shadow_.offset.y);
    effect->setColor(detail::qcolor(shadow_.color.withAlpha(shadow_.color.alpha * shadow_.opacity)));
  } else if (current) {
    widget_->setGraphicsEffect(nullptr);
  }
}

// An index of size_t(-1) means "at the end"; attachChild clamps it to the list size.
void View::addSubview(std::shared_ptr<View> view) { attachChild(std::move(view), static_cast<size_t>(-1)); }

void View::insertSubview(std::shared_ptr<View> view, size_t index) { attachChild(std::move(view), index); }

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == sibling; });
  // A sibling that is not found makes the view go to the end of the list.
  size_t index = it == subviews_.end() ? static_cast<size_t>(-1) : static_cast<size_t>(it - subviews_.begin());
  // Inserting a view below itself does nothing.
  if (view.get() == sibling) return;
  // Removing the view first may shift the sibling's index.
  if (view->superview_ == this) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    // For example, with subviews [A, B, C], putting A below C gives index 2, lowered to 1 because
    // A is removed first, so the result is [B, A, C].
    if (self != subviews_.end() && static_cast<size_t>(self - subviews_.begin()) < index) --index;
  }
  attachChild(std::move(view), index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == sibling; });
  // For example, with subviews [A, B, C], putting A above B gives index 2, lowered to 1 once A is
  // removed, so the result is [B, A, C].
  size_t index = it == subviews_.end() ? static_cast<size_t>(-1) : static_cast<size_t>(it - subviews_.begin()) + 1;
  if (view.get() == sibling) return;
  if (view->superview_ == this) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    if (self != subviews_.end() && static_cast<size_t>(self - subviews_.begin()) < index) --index;
  }
  attachChild(std::move(view), index);
}

// Every way of adding a subview comes through here.
void View::attachChild(std::shared_ptr<View> view, size_t index) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A null view, or an attempt to add a view to itself, is ignored.
  if (!view || view.get() == this) return;
  // The old window is kept so that didMoveToWindow runs only when the move really changes windows.
  Window* oldWindow = view->window();
  if (view->superview_) {
    // The view leaves its old superview (which may be this view itself, for a reorder) before it
    // is inserted, and both sides are told before the list changes.
    auto* old = view->superview_;
    view->willMoveToSuperview(this);
    old->willRemoveSubview(view.get());
    auto it = std::find(old->subviews_.begin(), old->subviews_.end(), view);
    if (it != old->subviews_.end()) old->subviews_.erase(it);
    view->superview_ = nullptr;
  } else {
    view->willMoveToSuperview(this);
  }
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = this;
  view->widget_->setParent(widget_);
  // Stack the widget like the list: above everything, or under the next sibling.
  if (index + 1 < subviews_.size()) view->widget_->stackUnder(subviews_[index + 1]->widget_);
  else view->widget_->raise();
  view->applyGeometry();
  view->applyVisibility();
  // A view (or one below it) that waits for layout is reached from its new ancestors' passes.
  if (view->needsLayout_ || view->needsLayoutBelow_) {
    // Marking this view and every ancestor lets the next pass reach the newly added view.
    needsLayoutBelow_ = true;
    markAncestorsNeedLayoutBelow();
  }
  view->didMoveToSuperview();
  didAddSubview(view.get());
  if (view->window() != oldWindow) view->notifyWindowChange();
}

void View::removeFromSuperview() {
  auto* old = superview_;
  if (!old) return;
  // This needs the view to be held by a shared_ptr, because shared_from_this has no owner to share
  // otherwise.
  auto self = shared_from_this();  // alive until we are done
  Window* oldWindow = window();
  // The window hears about it before the view detaches, while the view can still be found inside
  // the window's tree.
  if (oldWindow) oldWindow->viewWillLeave(this);
  willMoveToSuperview(nullptr);
  old->willRemoveSubview(this);
  auto it = std::find(old->subviews_.begin(), old->subviews_.end(), self);
  if (it != old->subviews_.end()) old->subviews_.erase(it);
  superview_ = nullptr;
  widget_->setParent(nullptr);
  didMoveToSuperview();
  // After removal the view has no window, so only a view that had one sees a change.
  if (oldWindow) notifyWindowChange();
}

void View::notifyWindowChange() {
  didMoveToWindow();
  // Every view in the subtree gets didMoveToWindow, parents before their children.
  for (auto& child : subviews_) child->notifyWindowChange();
}

void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
  // The widget is raised to match its new place at the end of the list.
  keep->widget_->raise();
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
  keep->widget_->lower();
}

bool View::isDescendantOf(const View* view) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  // The root's rootOfWindow_ decides the answer, so every view in a tree that is not in a window
  // gets null.
  return v->rootOfWindow_;
}

View* View::viewWithTag(int tag) {
  // The search is depth-first with this view checked first, and the first match in subview order
  // wins.
  if (tag_ == tag) return this;
  for (auto& child : subviews_)
    if (auto* found = child->viewWithTag(tag)) return found;
  return nullptr;
}

void View::setTransform(const AffineTransform& transform) {
  if (transform == transform_) return;
  transform_ = transform;
  applyPaintsOpaque();
  widget_->update();
}

void View::setBackgroundColor(Color color) {
  if (color == backgroundColor_) return;
  if (Animator::isCapturing()) Animator::captureBackground(*this, backgroundColor_, color);
  backgroundColor_ = color;
  applyPaintsOpaque();
  widget_->update();
}

void View::setAlpha(double alpha) {
  // Alpha is clamped to 0 through 1, so 1.5 is stored as 1, and a value equal to the current alpha
  // changes nothing.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == alpha_) return;
  if (Animator::isCapturing()) Animator::captureAlpha(*this, alpha_, alpha);
  alpha_ = alpha;
  applyEffects();
  applyPaintsOpaque();
  applyVisibility();
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  // Editing inside ends before the native widgets hide: hiding a focused editor would hand the platform's
  // focus on to the next editor in the window, which would then take keys without editing.
  if (hidden) {
    // Only hiding tells the window; showing the view again needs no notice.
    if (auto* w = window()) w->viewWillLeave(this);
  }
  applyVisibility();
}

void View::setClipsToBounds(bool clips) {
  clipsToBounds_ = clips;
  widget_->update();
}

void View::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  applyPaintsOpaque();
  widget_->update();
}

void View::setBorder(double width, Color color) {
  borderWidth_ = width;
  borderColor_ = color;
  widget_->update();
}

void View::setShadow(const Shadow& shadow) {
  shadow_ = shadow;
  applyEffects();
  applyPaintsOpaque();
}

void View::autoresizeSubviews(Size old) {
  // For example, a parent growing from 300 to 400 wide, with a child at x 20 that is 100 wide with
  // FlexibleWidth and FlexibleRightMargin, splits 100 across 100 + 180: the width gains about 35.7
  // and x stays at 20.
  const double dw = frame_.width() - old.width, dh = frame_.height() - old.height;
  for (auto& child : subviews_) {
    const unsigned m = child->autoresizingMask_;
    if (m == AutoresizingNone) continue;
    Rect f = child->frame_;
    auto distribute = [](double delta, bool flexA, double a, bool flexB, double b, bool flexC, double c,
                         double& outA, double& outB) {
      // Shares the change among the flexible parts in proportion to their sizes (equally when all are 0).
      double total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
      int count = (flexA ? 1 : 0) + (flexB ? 1 : 0) + (flexC ? 1 : 0);
      outA = outB = 0;
      if (count == 0) return;
      // Only the first two parts are returned; the third part's share is whatever the frame leaves
      // over.
      auto share = [&](bool flex, double v) { return !flex ? 0.0 : total > 0 ? delta * v / total : delta / count; };
      outA = share(flexA, a);
      outB = share(flexB, b);
    };
    double dLeft, dWidth;
    distribute(dw, m & FlexibleLeftMargin, f.x(), m & FlexibleWidth, f.width(), m & FlexibleRightMargin,
               old.width - f.maxX(), dLeft, dWidth);
    double dTop, dHeight;
    distribute(dh, m & FlexibleTopMargin, f.y(), m & FlexibleHeight, f.height(), m & FlexibleBottomMargin,
               old.height - f.maxY(), dTop, dHeight);
    // Width and height are clamped at 0 when the parent shrinks past the child's size.
    child->setFrame({f.x() + dLeft, f.y() + dTop, std::max(0.0, f.width() + dWidth), std::max(0.0, f.height() + dHeight)});
  }
}

void View::setNeedsLayout() {
  KIVANO_ASSERT_MAIN_THREAD();
  needsLayout_ = true;
  markAncestorsNeedLayoutBelow();
  // One LayoutRequest is posted per batch, however many calls arrive before ViewWidget::event
  // handles it.
  if (!layoutPosted_) {
    layoutPosted_ = true;
    QCoreApplication::postEvent(widget_, new QEvent(QEvent::LayoutRequest));
  }
}

void View::addConstraint(LayoutConstraintPtr constraint) {
  if (!constraint) return;
  // A constraint held by another view is taken from it first. Adding it again to the same view
  // does not duplicate it, but it is applied again.
  if (constraint->holder_ && constraint->holder_ != this) constraint->holder_->removeConstraint(constraint.get());
  if (constraint->holder_ != this) {
    constraint->holder_ = this;
    constraints_.push_back(constraint);
  }
  // The constraint is applied at once as well as on each layout pass.
  constraint->apply();
}

void View::removeConstraint(const LayoutConstraint* constraint) {
  auto it = std::find_if(constraints_.begin(), constraints_.end(),
                         [constraint](const LayoutConstraintPtr& c) { return c.get() == constraint; });
  if (it == constraints_.end()) return;
  (*it)->holder_ = nullptr;
  constraints_.erase(it);
}

// Every ancestor up to the root learns that a view below it waits for layout. The walk goes all the way
// up (a window is a few dozen views deep) rather than stopping at a marked ancestor, so a mark cleared by
// a pass in progress above is set again.
void View::markAncestorsNeedLayoutBelow() {
  for (View* v = superview_; v; v = v->superview_) v->needsLayoutBelow_ = true;
}

void View::layoutIfNeeded() {
  if (!needsLayout_ && !needsLayoutBelow_) return;  // nothing to do here or anywhere below
  // The order is: constraints, then the controller's will-hook, then layoutSubviews, then the
  // did-hook; children are laid out after all of that, below.
  if (needsLayout_) {
    needsLayout_ = false;
    // By index: applying one may re-enter through a frame change and add or remove constraints.
    for (std::size_t i = 0; i < constraints_.size(); ++i) {
      const LayoutConstraintPtr c = constraints_[i];
      c->apply();
    }
    if (controller_) controller_->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller_) controller_->viewDidLayoutSubviews();
  }
  if (!needsLayoutBelow_) return;
  needsLayoutBelow_ = false;
  // By index, each child kept alive while it lays out: a layout pass may add, remove or reorder subviews.
  for (std::size_t i = 0; i < subviews_.size(); ++i) {
    View* child = subviews_[i].get();
    if (!child->needsLayout_ && !child->needsLayoutBelow_) continue;
    // A copy of the pointer keeps the child alive if its own layout removes it from this list.
    const ViewPtr keep = subviews_[i];
    child->layoutIfNeeded();
  }
  // A child skipped because the list changed under the pass, or marked again by a sibling's layout,
  // keeps this view marked for the next pass.
  for (const auto& child : subviews_)
    if (child->needsLayout_ || child->needsLayoutBelow_) {
      needsLayoutBelow_ = true;
      markAncestorsNeedLayoutBelow();
      break;
    }
}

void View::setNeedsDisplay() {
  KIVANO_ASSERT_MAIN_THREAD();
  widget_->update();
}

void View::drawRect(Painter&, const Rect&) {}

Size View::sizeThatFits(Size) const { return frame_.size; }

Color View::contentColorAt(Point) const { return backgroundColor_; }

void View::sizeToFit() { setSize(sizeThatFits(frame_.size)); }

bool View::pointInside(Point point) const { return bounds().contains(point); }

View* View::hitTest(Point point) {
  // Hidden views, views with interaction off and views with alpha under 0.01 are never hit, and
  // neither are their subviews.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  if (!pointInside(point)) return nullptr;
  // Children are tried topmost first, with the point moved into each child's bounds coordinates:
  // (50, 130) against a child with frame origin (10, 100) and bounds origin (0, 40) becomes (40,
  // 70).
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View& child = **it;
    Point p = point - child.frame_.origin + child.boundsOrigin_;
    if (auto* hit = child.hitTest(p)) return hit;
  }
  return this;
}

Point View::originInWindow() const {
  Point o{0, 0};
  for (const View* v = this; v; v = v->superview_) {
    // The sum runs over each view's frame origin less its bounds origin: a child at (10, 20) with
    // bounds origin (0, 5), under a root at (0, 0), gives (10, 15), so its visible top (0, 5) maps
    // to window point (10, 20).
    o = o + v->frame_.origin - v->boundsOrigin_;
    if (v->superview_ == nullptr && v->rootOfWindow_ == nullptr) break;
  }
  return o;
}

Point View::convertPoint(Point point, const View* to) const {
  Point inWindow = point + originInWindow();
  // A null target means window coordinates. Transforms play no part in any of these conversions.
  return to ? inWindow - to->originInWindow() : inWindow;
}

Point View::convertPointFrom(Point point, const View* from) const {
  Point inWindow = from ? point + from->originInWindow() : point;
  return inWindow - originInWindow();
}

// Only the origin moves; the size is returned unchanged.
Rect View::convertRect(const Rect& rect, const View* to) const { return {convertPoint(rect.origin, to), rect.size}; }

Rect View::convertRectFrom(const Rect& rect, const View* from) const {
  return {convertPointFrom(rect.origin, from), rect.size};
}

void View::touchesBegan(const Touch& t) {
  // By default a touch goes up the superview chain until some view overrides this method.
  if (superview_) superview_->touchesBegan(t);
}
void View::touchesMoved(const Touch& t) {
  if (superview_) superview_->touchesMoved(t);
}
void View::touchesEnded(const Touch& t) {
  if (superview_) superview_->touchesEnded(t);
}
void View::touchesCancelled(const Touch& t) {
  if (superview_) superview_->touchesCancelled(t);
}
// False at the root means no view took the scroll.
bool View::scrollWheel(double dx, double dy) { return superview_ ? superview_->scrollWheel(dx, dy) : false; }

void View::addGestureRecognizer(std::shared_ptr<TapGestureRecognizer> recognizer) {
  if (!recognizer) return;
  // The recognizer is attached to this view before the view holds it.
  recognizer->attach(this);
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const TapGestureRecognizer* recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& r) { return r.get() == recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->attach(nullptr);
  recognizers_.erase(it);
}

bool View::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  auto* w = window();
  if (!w) return false;
  // The window has the final say on whether this view becomes first responder.
  return w->makeFirstResponder(this);
}

bool View::resignFirstResponder() {
  auto* w = window();
  // The window's record is cleared only when it points at this view, and the result is true either
  // way.
  if (w && w->firstResponder() == this) w->clearFirstResponder();
  return true;
}

bool View::isFirstResponder() const {
  auto* w = window();
  return w && w->firstResponder() == this;
}

bool View::endEditing(bool) {
  auto* w = window();
  if (!w) return true;
  // The argument is ignored. A first responder inside this view is asked to resign, and the method
  // returns whether none is left inside afterwards, which can be false when a resign is refused.
  View* fr = w->firstResponder();
  if (fr && fr->isDescendantOf(this)) fr->resignFirstResponder();
  fr = w->firstResponder();
  return !(fr && fr->isDescendantOf(this));
}

}  // namespace ui
