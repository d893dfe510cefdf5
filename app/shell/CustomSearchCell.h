#pragma once

#include "app/shell/BaseTableViewCell.h"

namespace app {

// The base of the search-form and selection-list cells: nothing to build or fill by default, and the
// accessory drawn 6 points further right.
class CustomSearchCell : public BaseTableViewCell {
 public:
  using BaseTableViewCell::BaseTableViewCell;
  static const char* nameOfCell() { return "CustomSearchCell"; }
  static constexpr double kAccessoryShift = 6;

  void buildUI() override {}
  void setUI() override {}
  void layoutSubviews() override;

 protected:
  // The look of a row with a value: its title in bold, the value in light 14-point text, both in the
  // main text colour.
  void styleTitleAndValue();
};

}  // namespace app
