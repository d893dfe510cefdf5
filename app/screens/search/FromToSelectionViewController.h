#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/search/AttributeRowPicker.h"
#include "velmo/models/search/VLRange.h"

namespace velmo {
class AttributeOption;
}  // namespace velmo

namespace app {

// Picks one bound of a numeric range (the lower one when isFrom) from the row's options, sorted by value,
// with an optional first "Any" row that opens the bound. The new range goes straight into the search it
// is handed (bounds swapped when from > to > 0; (0, 0) removes it) and the picker pops. Main thread.
class FromToSelectionViewController : public AttributeRowPicker {
 public:
  using OptionPtr = std::shared_ptr<velmo::AttributeOption>;

  explicit FromToSelectionViewController(ScreenEnvironmentPtr environment);
  static const char* nameOfController() { return "FromToSelectionViewController"; }

  void setIsFrom(bool isFrom) { isFrom_ = isFrom; }
  bool isFrom() const { return isFrom_; }

  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  const velmo::VLRange& selectedRange() const { return selectedRange_; }

 private:
  void loadData() override;
  std::size_t itemCount() const override { return entries_.size(); }
  std::string itemTitle(std::size_t index) const override;
  std::string pickerTitle() const override;

  bool isFrom_ = true;
  std::vector<OptionPtr> entries_;
  velmo::VLRange selectedRange_;
};

}  // namespace app
