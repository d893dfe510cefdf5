/*
 * Wraps a CategorySelectionView in a reusable table cell, shared by both category screens. The
 * constructor's construct call builds the view once; setCategory passes the row's data to it and
 * names the cell for lookup, and setDrillDownDisabled, called after it, decides on the accessory.
 */
#include "app/screens/search/CategorySelectionCell.h"

#include "app/screens/search/CategorySelectionView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ImageView.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace app {

CategorySelectionCell::CategorySelectionCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : CustomSearchCell(appTheme, ui::TableViewCellStyle::Default, reuseIdentifier) {
  construct();
}

void CategorySelectionCell::buildUI() {
  // Returns if the view exists, so a repeated build does not stack views.
  if (view_) return;
  view_ = std::make_shared<CategorySelectionView>(contentView().bounds(), *theme());
  view_->setAutoresizingMask(ui::FlexibleSize);
  contentView().addSubview(view_);
}

// The view must exist here, which the constructor's build ensures.
void CategorySelectionCell::setAllRowText(std::string text) { view_->setAllRowText(std::move(text)); }

void CategorySelectionCell::setCategory(std::shared_ptr<velmo::VLCategory> category, std::optional<std::string> counter,
                                        bool isAllRow) {
  category_ = std::move(category);
  categoryCounter_ = std::move(counter);
  isAllRow_ = isAllRow;
  view_->setCategory(category_, categoryCounter_, isAllRow_);
  // The script driver and the tests find a row by its name.
  setAccessibilityIdentifier(isAllRow_ ? std::string("all") : view_->displayName());
}

void CategorySelectionCell::setDrillDownDisabled(bool disabled) {
  // Drill-down counts as disabled when asked, without a category, or when the category has no
  // children.
  drillDownDisabled_ = disabled || !category_ || category_->children().empty();
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  // Only a category that can open a deeper level shows the accessory image.
  setAccessoryView(drillDownDisabled_ ? nullptr
                                      : std::make_shared<ui::ImageView>(theme()->tableViewCellAccessoryImageWithType(0)));
}

}  // namespace app
