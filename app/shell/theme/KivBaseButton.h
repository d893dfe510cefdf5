#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"

namespace app {

// A button that sizes itself to its title. The title's room comes from edgeInsetForButton (subclasses say
// how much). Its touch area follows hitTestInsets (negative values enlarge it) unless it is hidden or
// disabled. Main thread.
class KivBaseButton : public ui::Button {
 public:
  KivBaseButton();
  explicit KivBaseButton(const ui::Rect& frame);
  // A button added to the container as a subview (the button keeps a weak link to it).
  template <class T = KivBaseButton>
  static std::shared_ptr<T> makeInContainer(const ui::Rect& frame, const std::shared_ptr<ui::View>& container) {
    auto button = std::make_shared<T>(frame);
    button->containerView_ = container;
    if (container) container->addSubview(button);
    return button;
  }

  std::shared_ptr<ui::View> containerView() const { return containerView_.lock(); }
  // The width constraint the button made for itself at its first fitting (null until then).
  const ui::LayoutConstraintPtr& layoutConstraint() const { return layoutConstraint_; }
  bool dontUseConstraint() const { return dontUseConstraint_; }
  void setDontUseConstraint(bool value) { dontUseConstraint_ = value; }
  double maxWidth() const { return maxWidth_; }
  void setMaxWidth(double value) { maxWidth_ = value; }  // 0: no limit

  // Measures the title and resizes (ButtonFitAlignment: 0 keeps the left edge, 1 the centre, 2 grows left).
  void fitButton(std::int32_t alignment);
  // As fitButton, but reuse type 2 (search) and 1 (delete) measure once per process and reuse that size.
  void fitButton(std::int32_t alignment, int reuseButtonType);
  // Resizes to the size's width.
  void fitButton(std::int32_t alignment, ui::Size size);
  // The rectangle with its width cut to maxWidth (when set and exceeded).
  ui::Rect checkFrameExceedWidthWithFrame(const ui::Rect& frame) const;
  // The size the title needs: its one-line width plus edgeInsetForButton's left and right, rounded up; the
  // current frame height.
  ui::Size sizeThatFits() const;
  using ui::Button::sizeThatFits;
  // Sets the constant of the button's width constraint, first making it (held by the button itself, which
  // from then on is sized by its constraints).
  void setupConstraintWithWidth(int width);
  // The title of the normal and the highlighted state.
  void setTitle(const std::string& title);
  virtual ui::EdgeInsets edgeInsetForButton() const { return {}; }

  // Hit test: insets apply only to a visible, enabled button that has any.
  bool pointInside(ui::Point point) const override;
  // The hit-test insets under the names the themed code uses (negative values enlarge the touch area).
  void setHitTestEdgeInsets(const ui::EdgeInsets& insets) { setHitTestInsets(insets); }
  const ui::EdgeInsets& hitTestEdgeInsets() const { return hitTestInsets(); }

  // The sizes the reuse types keep for the life of the process (zero until first measured).
  static ui::Size& sizeSearchButton();
  static ui::Size& sizeDeleteButton();

 private:
  std::weak_ptr<ui::View> containerView_;
  ui::LayoutConstraintPtr layoutConstraint_;
  bool dontUseConstraint_ = false;
  double maxWidth_ = 0;
};

}  // namespace app
