#pragma once

#include <memory>

#include "app/shell/BaseViewController.h"

namespace ui {
class ScrollView;
class TableViewCell;
}  // namespace ui

namespace velmo {
class VLSearchParameters;
}

namespace app {

// The base of the selection lists (sort options, categories, attribute entries, ranges): the search being
// edited, rows snapped to whole 44-point steps, and the checkmark of the chosen row.
class BaseSelectionViewController : public BaseViewController {
 public:
  using BaseViewController::BaseViewController;
  static constexpr double kRowHeight = 44;

  static const char* nameOfController() { return "BaseSelectionViewController"; }

  std::shared_ptr<velmo::VLSearchParameters> searchParameters;

  // A vertical content offset that does not fall on a row boundary snaps to the nearest one (halves away
  // from zero); one on a boundary is kept.
  static double snappedContentOffsetY(double offsetY);
  // Snaps the scroll view's vertical offset (the horizontal one stays).
  static void changeTableContentOffsetIfNesessary(ui::ScrollView& scrollView);
  // Selected: the theme's checkmark as the accessory view; else no accessory at all.
  void tableViewCell(ui::TableViewCell& cell, bool selected);
};

}  // namespace app
