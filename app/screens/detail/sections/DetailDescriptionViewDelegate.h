#pragma once

namespace app {

// The host of a description section: told when a tap asks to expand or collapse the text. Both are
// optional; the phone page answers the first (it lays its table out again), the tablet page the second
// (it resizes the section and moves what lies below it).
class DetailDescriptionViewDelegate {
 public:
  virtual ~DetailDescriptionViewDelegate() = default;
  // The new expanded state the section asks for.
  virtual void extendDescriptionView(bool extend) { (void)extend; }
  // How much taller (positive) or shorter the text became, in points.
  virtual void heightOfDescriptionViewChanged(double change) { (void)change; }
};

}  // namespace app
