#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Touch.h"

namespace ui {

class Painter;
class Window;
class ViewController;
class TapGestureRecognizer;

namespace detail {
class ViewWidget;
}

// How a view follows its superview's size changes (the platform's autoresizing mask).
enum Autoresizing : unsigned {
  AutoresizingNone = 0,
  FlexibleLeftMargin = 1,
  FlexibleWidth = 2,
  FlexibleRightMargin = 4,
  FlexibleTopMargin = 8,
  FlexibleHeight = 16,
  FlexibleBottomMargin = 32,
  FlexibleSize = FlexibleWidth | FlexibleHeight,
  FlexibleMargins = FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin,
};

struct Shadow {
  Color color = Color::black();
  Point offset{0, -3};
  double radius = 3;
  double opacity = 0;  // 0: no shadow
};

// A rectangle on screen with subviews, drawn by the toolkit and customised by overriding the virtual
// methods. A view owns one internal widget that forwards painting to drawRect; geometry, hit-testing and
// touches are ours. A superview holds its subviews; the superview link is a plain back pointer.
// Main thread only.
class View : public std::enable_shared_from_this<View> {
 public:
  View();
  explicit View(const Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Geometry
  Rect frame() const { return frame_; }
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return {boundsOrigin_, frame_.size}; }
  void setBoundsOrigin(Point origin);
  Point center() const { return frame_.center(); }
  void setCenter(Point center);
  void setSize(Size size) { setFrame({frame_.origin, size}); }
  void setOrigin(Point origin) { setFrame({origin, frame_.size}); }

  // Hierarchy
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(std::shared_ptr<View> view);
  // Makes a subview of class T from the arguments, adds it and returns it:
  //   auto& title = addSubview<ui::Label>(Rect{15, 10, 290, 20});
  template <class T, class... Args>
  T& addSubview(Args&&... args) {
    auto child = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *child;
    addSubview(std::move(child));
    return ref;
  }
  void insertSubview(std::shared_ptr<View> view, size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  bool isDescendantOf(const View* view) const;
  Window* window() const;

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // This view or the first descendant (depth first) with the tag.
  View* viewWithTag(int tag);

  // A name for tests and tools to find the view by.
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  // What the view is called when it shows only a picture ("btnSearch" for a magnifier button): scripts tap
  // and expect it by this name, and the view-tree dump prints it.
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

  // Appearance
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // Children are always clipped to their superview's rectangle (the widgets beneath do so); this flag adds
  // clipping of this view's own drawing and children to the rounded corners.
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  void setBorder(double width, Color color);
  double borderWidth() const { return borderWidth_; }
  Color borderColor() const { return borderColor_; }
  void setShadow(const Shadow& shadow);
  const Shadow& shadow() const { return shadow_; }
  // The view's own background, content and border are drawn through the transform, about the centre of its
  // bounds (a mirror: scale(-1, 1)). Only the drawing: the frame, hit-testing and subviews stay as they are.
  const AffineTransform& transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);
  // The platform's hint, kept for callers; what Qt is told about covering comes from the fill itself
  // (paintsOpaque).
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }

  // Interaction
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isExclusiveTouch() const { return false; }

  // Autoresizing
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }

  // Constraints this view holds (applied when added, when their constant changes and before each
  // layoutSubviews; see LayoutConstraint). A view whose frame drives it (the default) ignores constraints.
  void addConstraint(LayoutConstraintPtr constraint);
  void removeConstraint(const LayoutConstraint* constraint);
  const std::vector<LayoutConstraintPtr>& constraints() const { return constraints_; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool value) { translatesMask_ = value; }

  // Layout and drawing
  void setNeedsLayout();
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  void setNeedsDisplay();
  // Draws the view's content in its bounds (after the background, before the border and the subviews).
  virtual void drawRect(Painter& painter, const Rect& rect);
  virtual Size sizeThatFits(Size size) const;
  // The colour this view's own drawing shows at a point of its bounds (clear where it draws nothing), without
  // its subviews. The window's status bar reads it to keep its text legible; views that paint a plain
  // colour of their own in drawRect (bars) answer it.
  virtual Color contentColorAt(Point point) const;
  void sizeToFit();

  // Hit-testing, in this view's coordinates.
  virtual bool pointInside(Point point) const;
  // The deepest visible, interactive descendant containing the point (front-most first), or this view, or null.
  virtual View* hitTest(Point point);

  Point convertPoint(Point point, const View* to) const;    // to == null: window coordinates
  Point convertPointFrom(Point point, const View* from) const;
  Rect convertRect(const Rect& rect, const View* to) const;
  Rect convertRectFrom(const Rect& rect, const View* from) const;

  // Touches: by default passed on to the superview (the responder chain).
  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);
  // Mouse wheel, in points; false passes it on to the superview.
  virtual bool scrollWheel(double dx, double dy);

  void addGestureRecognizer(std::shared_ptr<TapGestureRecognizer> recognizer);
  void removeGestureRecognizer(const TapGestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<TapGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // First responder (keyboard focus).
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // Resigns the first responder when it is this view or inside it. Returns true when none is left inside.
  bool endEditing(bool force);

  // The controller whose view this is (set by ViewController), or null.
  ViewController* viewController() const { return controller_; }
  void setViewController(ViewController* controller) { controller_ = controller; }

  // Hooks
  virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* subview) { (void)subview; }
  virtual void willRemoveSubview(View* subview) { (void)subview; }

  detail::ViewWidget* widget() const { return widget_; }
  // True while the view's own fill covers every pixel of its widget with an opaque colour (a plain
  // colour, no rounded corners, no transform, fully visible, whole points): what it covers, siblings
  // below it and its superview's drawing, is then not painted.
  bool paintsOpaque() const;

 protected:
  // For subclasses that host a platform widget inside their own (text fields).
  struct NativeTag {};
  View(const Rect& frame, NativeTag);

 private:
  friend class detail::ViewWidget;
  friend class Window;
  void attachChild(std::shared_ptr<View> view, size_t index);
  void applyGeometry();
  void applyVisibility();
  void applyEffects();
  void applyPaintsOpaque();
  void autoresizeSubviews(Size oldSize);
  void notifyWindowChange();
  void markAncestorsNeedLayoutBelow();
  Point originInWindow() const;

  detail::ViewWidget* widget_ = nullptr;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<TapGestureRecognizer>> recognizers_;
  std::vector<LayoutConstraintPtr> constraints_;
  bool translatesMask_ = true;
  ViewController* controller_ = nullptr;
  Window* rootOfWindow_ = nullptr;  // set on a window's root view only
  Rect frame_;
  Point boundsOrigin_;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  std::string accessibilityLabel_;
  Color backgroundColor_ = Color::clear();
  double alpha_ = 1;
  bool hidden_ = false;
  bool clipsToBounds_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  Shadow shadow_;
  AffineTransform transform_;
  bool opaque_ = false;
  bool userInteractionEnabled_ = true;
  unsigned autoresizingMask_ = AutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  bool needsLayoutBelow_ = false;  // a view below waits for layout: a pass descends only into marked subtrees
  bool layoutPosted_ = false;
};

using ViewPtr = std::shared_ptr<View>;

// make_shared for views with a frame: ui::make<Label>(Rect{...}).
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace ui
