#pragma once

#include <memory>
#include <string>

#include "app/screens/common/SearchFormCell.h"
#include "app/shell/CustomSearchCell.h"

namespace velmo {
class VLCategoryAttribute;
}

namespace app {

// The screen that keeps the advert number typed in the form and forgets it when its row is cleared.
class AdvertNumberOwner {
 public:
  virtual ~AdvertNumberOwner() = default;
  virtual void resetAdvertNumber() = 0;
};

// A free-text row of the search form (a text attribute, the place, the user name, the advert number):
// the typed text, with a clear button while there is one. Main thread.
class VLAttributeInputCell : public CustomSearchCell {
 public:
  static const char* nameOfCell() { return "VLAttributeInputCell"; }
  static constexpr const char* kAdvertNumberIdentifier = "advertNumber";
  explicit VLAttributeInputCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = nameOfCell());

  void setContext(SearchFormCellContext context) { context_ = std::move(context); }
  void setRootViewController(std::weak_ptr<AdvertNumberOwner> owner) { rootViewController_ = std::move(owner); }
  void setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row);
  const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute() const { return row_; }
  // The advert-number row shows the number its owner keeps, or in red the text its picker refused.
  void setAdvertNumber(const std::string& advertNumber, bool refused = false);
  const std::string& advertNumber() const { return advertNumber_; }

  void buildUI() override;
  void checkButtonTapped();

 private:
  bool isAdvertNumberRow() const;
  void showValue(const std::string& value);

  SearchFormCellContext context_;
  std::weak_ptr<AdvertNumberOwner> rootViewController_;
  std::shared_ptr<velmo::VLCategoryAttribute> row_;
  std::string advertNumber_;
};

}  // namespace app
