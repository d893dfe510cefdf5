#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/search/AttributeRowPicker.h"

namespace velmo {
class AttributeOption;
class VLAttributeEntry;
}  // namespace velmo

namespace app {

// Picks one entry of a selection attribute, or one option of a general row (radius, canton), for the
// search it is handed; an optional first "All" row clears the choice. The pick is written at once and
// the picker pops. Opened by the search form and the insertion form. An advert's multiple choice (type 2)
// ticks every entry it holds, and a tap on an entry adds it or takes it away. Main thread.
class AttributeEntriesViewController : public AttributeRowPicker {
 public:
  using EntryPtr = std::shared_ptr<velmo::VLAttributeEntry>;
  using OptionPtr = std::shared_ptr<velmo::AttributeOption>;

  explicit AttributeEntriesViewController(ScreenEnvironmentPtr environment);
  static const char* nameOfController() { return "AttributeEntriesViewController"; }

  // The pick is a value of the advert being built: an attribute without a search rule (type 5) takes the
  // tapped entry as its one value instead of being left as it is.
  void setAdvertValue(bool advertValue) { advertValue_ = advertValue; }

  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

 private:
  bool isGeneral() const;
  // The list edits the several entries of an advert's multiple choice.
  bool isAdvertMultipleChoice() const;
  void loadData() override;
  std::size_t itemCount() const override;
  std::string itemTitle(std::size_t index) const override;
  std::string pickerTitle() const override;

  // A general row lists options, a category attribute its entries.
  std::vector<EntryPtr> entries_;
  std::vector<OptionPtr> options_;
  bool advertValue_ = false;
};

}  // namespace app
