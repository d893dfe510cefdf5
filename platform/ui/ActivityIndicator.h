#pragma once

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { White, WhiteLarge, Gray };

// A spinner of twelve spokes that turns while animating (frames on the main queue's clock).
class ActivityIndicator : public View {
 public:
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::Gray);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  Color color() const { return color_; }
  void setColor(Color color);

  Size sizeThatFits(Size size) const override;
  void drawRect(Painter& painter, const Rect& rect) override;

 private:
  void scheduleFrame();

  ActivityIndicatorStyle style_;
  Color color_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  int phase_ = 0;
  bool framePosted_ = false;
};

}  // namespace ui
