/*
 * Shows one filter attribute of the search form with its current selection, or a fallback text,
 * and a clear button while something is chosen. The selection text and the clear both go through
 * SearchHelper against the search in the cell's context. After a clear, the cell either asks the
 * delegate to rebuild the dependent rows or redraws itself. setContext has to come before
 * setCategoryAttribute, which reads the context's search and lookup.
 */
#include "app/screens/search/VLAttributeEntriesCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/Label.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

VLAttributeEntriesCell::VLAttributeEntriesCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : CustomSearchCell(appTheme, ui::TableViewCellStyle::Value1, reuseIdentifier) {
  construct();
}

void VLAttributeEntriesCell::buildUI() {
  styleTitleAndValue();
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  setAccessoryView(nullptr);
}

// A null row shows an empty title with the "apps.all" text and no clear button.
void VLAttributeEntriesCell::setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row) {
  row_ = std::move(row);
  auto attribute = row_ ? row_->attribute() : nullptr;
  textLabel()->setText(attribute ? attribute->name().value_or("") : "");
  const auto value = row_ ? SearchHelper::selectionTextForCategoryAttribute(row_, context_.search) : std::string();
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  if (Helper::isEmptyText(value)) {
    // No radius reads as none rather than "all".
    const bool radius = row_ && row_->identifier() == std::string("searchDistance");
    detailTextLabel()->setText(radius ? std::string() : context_.lookup("apps.all"));
    setAccessoryView(nullptr);
  } else {
    detailTextLabel()->setText(value);
    // shared_from_this needs the cell to be owned by a shared_ptr already. The weak capture keeps
    // the button's closure from holding the cell.
    std::weak_ptr<VLAttributeEntriesCell> self =
        std::static_pointer_cast<VLAttributeEntriesCell>(shared_from_this());
    setAccessoryView(makeSearchFormClearButton(*theme(), [self] {
      if (auto cell = self.lock()) cell->checkButtonTapped();
    }));
  }
  setNeedsLayout();
}

// True only when the first selected entry's attribute has child attributes. A missing row, search,
// filter or selection gives false.
bool VLAttributeEntriesCell::shouldReloadChildrenForAttribute() const {
  if (!row_ || !context_.search) return false;
  auto filter = context_.search->attributeFilter();
  if (!filter) return false;
  auto selected = filter->selectedAttributeEntriesForAttribute(row_->attribute());
  if (!selected || selected->empty() || !selected->front()) return false;
  auto attribute = selected->front()->attribute();
  return attribute && !attribute->children().empty();
}

void VLAttributeEntriesCell::checkButtonTapped() {
  if (!row_) return;
  // General attributes are cleared with an empty string. Category attributes are cleared with a
  // null entry.
  if (row_->isGeneralAttribute()) {
    SearchHelper::categoryAttribute(row_, std::string(), context_.search, true);
  } else {
    // Decided before the clear: afterwards nothing is selected any more.
    const bool reloadChildren = shouldReloadChildrenForAttribute();
    SearchHelper::categoryAttribute(row_, SearchHelper::EntryPtr(), context_.search, true);
    if (reloadChildren) {
      // When the delegate rebuilds the rows, the cell returns without redrawing. If the delegate
      // is gone, it falls through and redraws.
      if (auto delegate = delegate_.lock()) {
        delegate->reloadSelectedChildrenForAttribute(row_->attribute());
        return;
      }
    }
  }
  // Redraws from the search as it now stands, with its fallback text and without the clear button
  // once nothing is chosen.
  setCategoryAttribute(row_);
}

}  // namespace app
