#pragma once

#include <memory>
#include <string>

#include "app/screens/common/SearchFormCell.h"
#include "app/shell/CustomSearchCell.h"

namespace velmo {
class VLAttribute;
class VLCategoryAttribute;
}  // namespace velmo

namespace app {

// Told when a cleared selection had dependent attributes: the rows below it change.
class AttributeEntriesCellDelegate {
 public:
  virtual ~AttributeEntriesCellDelegate() = default;
  virtual void reloadSelectedChildrenForAttribute(const std::shared_ptr<velmo::VLAttribute>& attribute) = 0;
};

// A selection row of the search form: the attribute's name and the chosen entry ("apps.all" when none),
// with a clear button while something is chosen. Main thread.
class VLAttributeEntriesCell : public CustomSearchCell {
 public:
  static const char* nameOfCell() { return "VLAttributeEntriesCell"; }
  explicit VLAttributeEntriesCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = nameOfCell());

  void setContext(SearchFormCellContext context) { context_ = std::move(context); }
  void setDelegate(std::weak_ptr<AttributeEntriesCellDelegate> delegate) { delegate_ = std::move(delegate); }
  void setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row);
  const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute() const { return row_; }

  void buildUI() override;
  // The clear button's action.
  void checkButtonTapped();

 private:
  bool shouldReloadChildrenForAttribute() const;

  SearchFormCellContext context_;
  std::weak_ptr<AttributeEntriesCellDelegate> delegate_;
  std::shared_ptr<velmo::VLCategoryAttribute> row_;
};

}  // namespace app
