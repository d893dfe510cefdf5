#pragma once

#include <memory>
#include <string>

#include "app/screens/common/SearchFormCell.h"
#include "app/shell/CustomSearchCell.h"

namespace ui {
class Switch;
}
namespace velmo {
class VLCategoryAttribute;
}

namespace app {

// A yes/no row (the search form's and the insertion form's): the attribute's name and a switch that
// writes into the search its owner hands it and then runs the owner's save. Main thread.
class VLAttributeCheckmarkCell : public CustomSearchCell {
 public:
  static const char* nameOfCell() { return "VLAttributeCheckmarkCell"; }
  explicit VLAttributeCheckmarkCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = nameOfCell());

  void setContext(SearchFormCellContext context) { context_ = std::move(context); }
  void setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row);
  const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute() const { return row_; }
  ui::Switch& switcher() const { return *switcher_; }

  void buildUI() override;
  void switchValueChanged();

 private:
  SearchFormCellContext context_;
  std::shared_ptr<velmo::VLCategoryAttribute> row_;
  std::shared_ptr<ui::Switch> switcher_;
};

}  // namespace app
