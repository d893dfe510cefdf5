#pragma once

#include <functional>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

// A row of stars showing a rate of 0 to maxRate in whole stars. Stars are the given empty and full images
// (drawn stars without them), spaced by padding from the left or centred. When editable, a tap or a drag
// sets the rate to the star under the finger (at least 1) and tells onRateChanged and ValueChanged.
class StarRating : public Control {
 public:
  enum class Alignment { Left = 0, Center = 1, Right = 2 };

  StarRating();
  explicit StarRating(const Rect& frame);

  double rate() const { return rate_; }
  void setRating(double rate);
  int maxRate() const { return maxRate_; }
  void setMaxRate(int max);
  void setStarImages(ImagePtr empty, ImagePtr full);
  double padding() const { return padding_; }
  void setPadding(double padding);
  void setAlignment(Alignment alignment);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }

  // The rectangle of star i (0-based) in the control's coordinates.
  Rect starRect(int index) const;

  std::function<void(StarRating&, double newRate)> onRateChanged;

  void drawRect(Painter& painter, const Rect& rect) override;

 protected:
  bool beginTracking(const Touch& touch) override;
  bool continueTracking(const Touch& touch) override;

 private:
  Size starSize() const;
  void rateAt(Point p);

  double rate_ = 0;
  int maxRate_ = 5;
  ImagePtr empty_, full_;
  double padding_ = 4;
  Alignment alignment_ = Alignment::Left;
  bool editable_ = true;
};

}  // namespace ui
