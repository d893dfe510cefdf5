#pragma once

#include "app/shell/theme/KivBaseButton.h"

namespace app {

class ApplicationThemeDelegate;

// The picture counter of the advert page: "3 / 12", or the no-image text, on the counter background, kept
// centred on its place as the text changes. Main thread.
class KivButtonImageCount : public KivBaseButton {
 public:
  // Themed with the theme it is made with, which must outlive it.
  explicit KivButtonImageCount(ApplicationThemeDelegate& theme, const ui::Rect& frame = {});

  int number() const { return number_; }
  // Sets the title and refits around the current centre.
  void setNumber(int number);
  int totalNumber() const { return totalNumber_; }
  // Takes effect at the next setNumber.
  void setTotalNumber(int total) { totalNumber_ = total; }
  ui::EdgeInsets edgeInsetForButton() const override;

 private:
  ApplicationThemeDelegate& theme_;
  void theming();
  int number_ = -1;
  int totalNumber_ = 0;
};

}  // namespace app
