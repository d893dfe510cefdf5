/*
 * Declares the control-state and control-event bit sets, the alignment options and Control, a View
 * that turns touch callbacks into control events. Subclasses customise it through the protected
 * tracking hooks and stateDidChange; callers register actions by event mask and remove them by the
 * returned token.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// Control states (a bit set; Normal is 0).
enum ControlState : unsigned {
  // StateNormal adds no bit, so state() equals it only when no other flag is set.
  StateNormal = 0,
  StateHighlighted = 1,
  StateDisabled = 2,
  StateSelected = 4,
};

// Control events, with the platform's values.
enum ControlEvent : std::uint32_t {
  // Each event is one bit so masks can be or-ed; addTarget and sendActionsForControlEvents match
  // on any shared bit.
  TouchDown = 1u << 0,
  TouchDownRepeat = 1u << 1,
  TouchDragInside = 1u << 2,
  TouchDragOutside = 1u << 3,
  TouchDragEnter = 1u << 4,
  TouchDragExit = 1u << 5,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
  EditingDidBegin = 1u << 16,
  EditingChanged = 1u << 17,
  EditingDidEnd = 1u << 18,
  EditingDidEndOnExit = 1u << 19,
  // Masks covering every touch bit above, every editing bit, and all 32 bits.
  AllTouchEvents = 0x0FFF,
  AllEditingEvents = 0x000F0000,
  AllEvents = 0xFFFFFFFF,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control;
using Action = std::function<void(Control& sender)>;

// A view that tracks a touch and sends actions for control events. Disabled controls swallow touches
// without sending anything. Hit-test insets (negative values enlarge) change where taps count.
class Control : public View {
 public:
  using View::View;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  unsigned state() const;

  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  // Changing either alignment asks for both a new layout and a redraw.
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); setNeedsDisplay(); }
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); setNeedsDisplay(); }

  const EdgeInsets& hitTestInsets() const { return hitTestInsets_; }
  // Only pointInside reads the insets, so setting them needs no redraw.
  void setHitTestInsets(const EdgeInsets& insets) { hitTestInsets_ = insets; }

  // Returns a token for removeTarget.
  int addTarget(std::uint32_t events, Action action);
  void removeTarget(int token);
  // Drops every target; tokens keep counting from where they were.
  void removeAllTargets() { targets_.clear(); }
  void sendActionsForControlEvents(std::uint32_t events);
  bool hasActionsFor(std::uint32_t events) const;

  bool pointInside(Point point) const override;
  bool isTracking() const { return tracking_; }

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 protected:
  // Tracking hooks: return false from beginTracking to ignore the touch.
  virtual bool beginTracking(const Touch& touch);
  virtual bool continueTracking(const Touch& touch);
  virtual void endTracking(const Touch& touch);
  virtual void cancelTracking();
  // Runs after any real change to enabled, selected or highlighted; the default only asks for a
  // redraw.
  virtual void stateDidChange() { setNeedsDisplay(); }

 private:
  struct Target {
    int token;
    std::uint32_t events;
    Action action;
  };
  std::vector<Target> targets_;
  // Starts at 1, so a token of 0 or below never matches a target.
  int nextToken_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  // Whether the last tracked position was inside, used to detect enter and exit crossings.
  bool touchInside_ = false;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
  EdgeInsets hitTestInsets_;
};

}  // namespace ui
