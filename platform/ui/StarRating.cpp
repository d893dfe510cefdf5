/*
 * Draws a row of maxRate stars, filled up to the whole part of the rate. The stars are images when
 * both are set, or orange and grey polygons otherwise. starRect places each star from the star
 * size, padding and alignment, and both drawing and touch tracking use it. A touch picks the last
 * star whose left edge is at or left of the finger, then reports the change through onRateChanged
 * and the ValueChanged event.
 */
#include "platform/ui/StarRating.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/Painter.h"

namespace ui {

StarRating::StarRating() : StarRating(Rect{0, 0, 150, 28}) {}

StarRating::StarRating(const Rect& frame) : Control(frame) {}

void StarRating::setRating(double rate) {
  // Clamped to 0...maxRate. Fractions are kept, but drawing shows whole stars only.
  rate_ = std::clamp(rate, 0.0, static_cast<double>(maxRate_));
  setNeedsDisplay();
}

void StarRating::setMaxRate(int max) {
  maxRate_ = std::max(1, max);
  // Re-clamps the current rate to the new maximum: for example, a rate of 5 with a maximum of 3
  // becomes 3. A maximum below 1 becomes 1.
  setRating(rate_);
}

void StarRating::setStarImages(ImagePtr empty, ImagePtr full) {
  empty_ = std::move(empty);
  full_ = std::move(full);
  setNeedsDisplay();
}

void StarRating::setPadding(double padding) {
  padding_ = padding;
  setNeedsDisplay();
}

void StarRating::setAlignment(Alignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

Size StarRating::starSize() const {
  // Only the empty image's size counts. Without it, each star is a square as tall as the control.
  if (empty_) return empty_->size();
  const double h = bounds().height();
  return {h, h};
}

Rect StarRating::starRect(int index) const {
  const Size s = starSize();
  // Example: height 28, max 5, padding 4 give 28-wide stars and a total of 156. Centred in a width
  // of 150, x is -3.
  const double total = s.width * maxRate_ + padding_ * (maxRate_ - 1);
  double x = 0;
  if (alignment_ == Alignment::Center) x = (bounds().width() - total) / 2;
  else if (alignment_ == Alignment::Right) x = bounds().width() - total;
  return {x + index * (s.width + padding_), (bounds().height() - s.height) / 2, s.width, s.height};
}

void StarRating::rateAt(Point p) {
  // Starting at 1 means a touch left of every star still gives one star, so touch can never set 0.
  int rate = 1;
  for (int i = 0; i < maxRate_; ++i)
    if (p.x >= starRect(i).x()) rate = i + 1;
  // Compared with the truncated rate, so touching the star that is already the whole part sends
  // nothing.
  if (rate == static_cast<int>(rate_)) return;
  setRating(rate);
  if (onRateChanged) onRateChanged(*this, rate_);
  sendActionsForControlEvents(ValueChanged);
}

bool StarRating::beginTracking(const Touch& touch) {
  // Returning false when not editable refuses tracking, so no touch changes the rate.
  if (!editable_) return false;
  rateAt(touch.locationIn(this));
  return true;
}

bool StarRating::continueTracking(const Touch& touch) {
  rateAt(touch.locationIn(this));
  return true;
}

void StarRating::drawRect(Painter& painter, const Rect&) {
  for (int i = 0; i < maxRate_; ++i) {
    const Rect r = starRect(i);
    // The 1e-9 keeps a rate such as 2.9999999 from drawing one star short.
    const bool full = i < static_cast<int>(std::floor(rate_ + 1e-9));
    // Both images must be set; with only one, the drawn star is used.
    if (empty_ && full_) {
      painter.drawImage(full ? *full_ : *empty_, r);
      continue;
    }
    // A five-pointed star.
    Point pts[10];
    const Point c = r.center();
    const double outer = std::min(r.width(), r.height()) / 2, inner = outer * 0.45;
    for (int k = 0; k < 10; ++k) {
      // Ten points, 36 degrees apart and starting at the top, alternate between the outer and
      // inner radius.
      const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
      const double rad = k % 2 == 0 ? outer : inner;
      pts[k] = {c.x + std::cos(a) * rad, c.y + std::sin(a) * rad};
    }
    if (full) painter.fillPolygon(pts, 10, Color::rgb(255, 149, 0));
    else {
      painter.fillPolygon(pts, 10, Color::white(0.88));
    }
  }
}

}  // namespace ui
