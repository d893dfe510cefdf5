/*
 * Declares the on/off switch control: its state, its track and thumb colours, and a fixed fitting
 * size. Drawing and touch handling are in Switch.cpp.
 */
#pragma once

#include "platform/ui/Control.h"

namespace ui {

// An on/off switch (51 x 31). A tap flips it and sends ValueChanged.
class Switch : public Control {
 public:
  Switch();
  explicit Switch(const Rect& frame);

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  Color onTintColor() const { return onTint_; }
  void setOnTintColor(Color color);
  void setThumbTintColor(Color color);

  // Returns the same 51 by 31 whatever size it is offered.
  Size sizeThatFits(Size size) const override { (void)size; return {51, 31}; }
  void drawRect(Painter& painter, const Rect& rect) override;

 protected:
  void endTracking(const Touch& touch) override;

 private:
  bool on_ = false;
  Color onTint_ = Color::rgb(76, 217, 100);
  Color thumb_ = Color::white();
};

}  // namespace ui
