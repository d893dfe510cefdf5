#pragma once

#include <functional>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class View;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// Animations on the main queue's clock. Inside animate(), the changes made to views' frames, alphas and
// background colours become tweens from their old to their new values. When animations are off (tests),
// the new values hold at once and the completion still runs after delay + duration on the clock, so a
// manual clock decides when it runs. Main thread only.
class Animator {
 public:
  using Completion = std::function<void(bool finished)>;

  static void animate(double duration, const std::function<void()>& changes, Completion completion = {},
                      AnimationCurve curve = AnimationCurve::EaseInOut, double delay = 0);
  // A tween of a plain value: step(progress 0...1 after the curve) on every frame, then the completion.
  static void tween(double duration, std::function<void(double)> step, Completion completion = {},
                    AnimationCurve curve = AnimationCurve::EaseInOut);

  static void setEnabled(bool enabled);
  static bool isEnabled();
  // Animations (or waiting completions) not finished yet.
  static int pendingCount();

  // Called by View's setters.
  static bool isCapturing();
  static void captureFrame(View& view, const Rect& from, const Rect& to);
  static void captureAlpha(View& view, double from, double to);
  static void captureBackground(View& view, Color from, Color to);

  static double ease(AnimationCurve curve, double t);
};

}  // namespace ui
