/*
 * Shows one level of the search form's category path as a title and value pair. The texts are
 * looked up through the cell's context. Which texts appear depends on whether a category is chosen
 * and whether the cell is the root level.
 */
#include "app/screens/search/DVCategorySelectionCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace app {

DVCategorySelectionCell::DVCategorySelectionCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : CustomSearchCell(appTheme, ui::TableViewCellStyle::Value1, reuseIdentifier) {
  construct();
}

void DVCategorySelectionCell::buildUI() {
  styleTitleAndValue();
  setAccessoryType(ui::TableViewCellAccessoryType::None);
}

void DVCategorySelectionCell::setCategory(std::shared_ptr<velmo::VLCategory> category) {
  category_ = std::move(category);
  // The accessory is cleared first, so a reused cell that showed the root's image loses it.
  setAccessoryView(nullptr);
  if (category_) {
    // The title names the level, and the value is the chosen category's name, empty when it has
    // none.
    textLabel()->setText(context_.lookup(isRootCategory_ ? "apps.category" : "apps.subcategory"));
    detailTextLabel()->setText(category_->name().value_or(""));
  } else if (isRootCategory_) {
    textLabel()->setText(context_.lookup("apps.inallcategories"));
    detailTextLabel()->setText("");
    // Only the open root level shows an accessory, the theme's accessory image sized to fit.
    auto image = std::make_shared<ui::ImageView>(theme()->tableViewCellAccessoryImageWithType(0));
    image->sizeToFit();
    setAccessoryView(image);
  } else {
    textLabel()->setText(context_.lookup("apps.subcategories"));
    detailTextLabel()->setText(context_.lookup("apps.all"));
  }
  // A relayout is requested because the texts and the accessory may have changed.
  setNeedsLayout();
}

}  // namespace app
