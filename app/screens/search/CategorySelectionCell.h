#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/shell/CustomSearchCell.h"

namespace velmo {
class VLCategory;
}

namespace app {

class CategorySelectionView;

// A row of the category browser and of the hit-counts screen: the drawn name and count, and the
// drill-down accessory.
class CategorySelectionCell : public CustomSearchCell {
 public:
  explicit CategorySelectionCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = nameOfCell());
  static const char* nameOfCell() { return "CategorySelectionCell"; }

  void buildUI() override;
  void setCategory(std::shared_ptr<velmo::VLCategory> category, std::optional<std::string> counter, bool isAllRow);
  void setAllRowText(std::string text);
  // A category without children never drills down, whatever is passed.
  void setDrillDownDisabled(bool disabled);

  const std::shared_ptr<velmo::VLCategory>& category() const { return category_; }
  const std::optional<std::string>& categoryCounter() const { return categoryCounter_; }
  bool isAllRow() const { return isAllRow_; }
  bool drillDownDisabled() const { return drillDownDisabled_; }
  CategorySelectionView& categorySelectionView() const { return *view_; }

 private:
  std::shared_ptr<velmo::VLCategory> category_;
  std::optional<std::string> categoryCounter_;
  bool isAllRow_ = false;
  bool drillDownDisabled_ = false;
  std::shared_ptr<CategorySelectionView> view_;
};

}  // namespace app
