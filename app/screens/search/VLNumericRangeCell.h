#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/screens/common/SearchFormCell.h"
#include "app/screens/routes/RefusedRange.h"
#include "app/shell/CustomSearchCell.h"

namespace velmo {
class VLAttribute;
class VLCategoryAttribute;
struct VLRange;
}  // namespace velmo

namespace app {

// A numeric range typed as free text: "from X", "to Y" or "X to Y", with a clear button while set. A
// bound whose text the input refused shows that text in its place, the row red; the clear button forgets
// it with the range. Main thread.
class VLNumericRangeCell : public CustomSearchCell {
 public:
  static const char* nameOfCell() { return "VLNumericRangeCell"; }
  explicit VLNumericRangeCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = nameOfCell());

  void setContext(SearchFormCellContext context) { context_ = std::move(context); }
  // Before setCategoryAttribute: the texts refused for the row's bounds (none: the range held), and who
  // forgets them when the row is cleared.
  void setRefusedRange(RefusedRange refused, std::function<void()> forget) {
    refused_ = std::move(refused);
    forgetRefused_ = std::move(forget);
  }
  void setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row);
  const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute() const { return row_; }

  // The text of a range of the attribute; empty when the filter holds no ranges.
  static std::string displayableRange(const velmo::VLRange& range, velmo::VLAttribute& attribute,
                                      const std::function<std::string(const std::string&)>& text);
  static std::string displayableTextForValue(double value, velmo::VLAttribute& attribute);

  void buildUI() override;
  void checkButtonTapped();

 private:
  SearchFormCellContext context_;
  std::shared_ptr<velmo::VLCategoryAttribute> row_;
  RefusedRange refused_;
  std::function<void()> forgetRefused_;
};

}  // namespace app
