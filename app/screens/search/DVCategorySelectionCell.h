#pragma once

#include <memory>
#include <string>

#include "app/screens/common/SearchFormCell.h"
#include "app/shell/CustomSearchCell.h"

namespace velmo {
class VLCategory;
}

namespace app {

// One level of the search form's category path: the chosen category of that level, or the open level
// where nothing is chosen yet (category null). Main thread.
class DVCategorySelectionCell : public CustomSearchCell {
 public:
  static const char* nameOfCell() { return "DVCategorySelectionCell"; }
  explicit DVCategorySelectionCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = nameOfCell());

  void setContext(SearchFormCellContext context) { context_ = std::move(context); }
  // Set before setCategory.
  void setIsRootCategory(bool isRoot) { isRootCategory_ = isRoot; }
  bool isRootCategory() const { return isRootCategory_; }
  void setCategory(std::shared_ptr<velmo::VLCategory> category);
  const std::shared_ptr<velmo::VLCategory>& category() const { return category_; }

  void buildUI() override;

 private:
  SearchFormCellContext context_;
  std::shared_ptr<velmo::VLCategory> category_;
  bool isRootCategory_ = false;
};

}  // namespace app
