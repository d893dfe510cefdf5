#include "app/screens/search/AttributeEntriesViewController.h"

#include <algorithm>

#include "app/shell/CustomSearchCell.h"
#include "app/shell/DUTableView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
constexpr const char* kAllCellIdentifier = "CategoryAttributeAllCell";
constexpr const char* kCellIdentifier = "CategoryAttributeCell";

ui::TableViewCellPtr makeCell(const std::string& identifier) {
  auto cell = std::make_shared<CustomSearchCell>(ui::TableViewCellStyle::Default, identifier);
  cell->construct();
  return cell;
}
}  // namespace

AttributeEntriesViewController::AttributeEntriesViewController(ScreenEnvironmentPtr environment)
    : BaseSelectionViewController(std::move(environment)) {}

AttributeEntriesViewController::~AttributeEntriesViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

ui::TableView& AttributeEntriesViewController::tableView() const { return *tableView_; }

std::shared_ptr<velmo::VLSearchParameters> AttributeEntriesViewController::search() const {
  if (searchParameters) return searchParameters;
  auto client = env().client();
  return client ? client->advertDetailList()->searchParameters() : nullptr;
}

bool AttributeEntriesViewController::isGeneral() const {
  return categoryAttribute_ && categoryAttribute_->isGeneralAttribute();
}

void AttributeEntriesViewController::viewDidLoad() {
  BaseSelectionViewController::viewDidLoad();
  auto v = view();
  tableView_ = std::make_shared<DUTableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setBackgroundColor(env().theme().backgroundColor());
  tableView_->setSeparatorColor(env().theme().tableViewCellSeparatorColor());
  tableView_->setRowHeight(kRowHeight);
  tableView_->registerCell(kAllCellIdentifier, makeCell);
  tableView_->registerCell(kCellIdentifier, makeCell);
  tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, v->bounds().size.width, 1}));
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAccessibilityIdentifier("AttributeEntriesTable");
  v->addSubview(tableView_);
}

void AttributeEntriesViewController::viewWillAppear(bool animated) {
  BaseSelectionViewController::viewWillAppear(animated);
  loadData();
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  setTitle(attribute ? attribute->name().value_or("") : "");
  navigationItem().setTitle(title());
  std::weak_ptr<AttributeEntriesViewController> weak = selfAs<AttributeEntriesViewController>();
  tableView_->reloadDataWithCompletion([weak] {
    if (auto self = weak.lock()) self->bringSelectionIntoView();
  });
}

void AttributeEntriesViewController::loadData() {
  entries_.clear();
  options_.clear();
  selectedIndex_.reset();
  auto search = this->search();
  if (!categoryAttribute_) return;
  if (isGeneral()) {
    if (auto sorted = Helper::alphabeticallySortedAvailableOptions(categoryAttribute_->options(), true)) options_ = *sorted;
    const auto selectedId = SearchHelper::selectionIdForCategoryAttribute(categoryAttribute_, search);
    if (auto option = SearchHelper::findAttributeOptionById(selectedId, options_)) {
      for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i] == option) selectedIndex_ = i;
    }
    return;
  }
  auto attribute = categoryAttribute_->attribute();
  if (!attribute || !search) return;
  auto filter = search->attributeFilter();
  entries_ = attribute->entries();
  if (auto parent = attribute->parent()) {
    // A dependent attribute offers only the entries under the parent's chosen ones.
    std::vector<std::int32_t> parentIds;
    if (auto chosen = filter->selectedAttributeEntriesForAttribute(parent))
      for (const auto& entry : *chosen)
        if (entry) parentIds.push_back(entry->id());
    std::erase_if(entries_, [&](const EntryPtr& entry) {
      return !entry || std::find(parentIds.begin(), parentIds.end(), entry->parentId()) == parentIds.end();
    });
  }
  if (auto chosen = SearchHelper::selectedAttributeEntryOfCategoryAttribute(categoryAttribute_, search)) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]->id() == chosen->id()) {
        selectedIndex_ = i;
        break;
      }
  }
}

int AttributeEntriesViewController::rowCount() const {
  const auto count = isGeneral() ? options_.size() : entries_.size();
  return static_cast<int>(count) + firstEntryRow();
}

std::string AttributeEntriesViewController::titleForRow(int row) const {
  if (isAnyEnabled_ && row == 0) return text("apps.all");
  const auto index = static_cast<std::size_t>(row - firstEntryRow());
  if (isGeneral()) return index < options_.size() ? options_[index]->name().value_or("") : "";
  return index < entries_.size() ? entries_[index]->name().value_or("") : "";
}

std::optional<int> AttributeEntriesViewController::checkedRow() const {
  if (selectedIndex_) return static_cast<int>(*selectedIndex_) + firstEntryRow();
  if (isAnyEnabled_) return 0;
  return std::nullopt;
}

int AttributeEntriesViewController::numberOfRows(ui::TableView&, int) { return rowCount(); }

ui::TableViewCellPtr AttributeEntriesViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(isAnyEnabled_ ? kAllCellIdentifier : kCellIdentifier);
  if (!cell) return cell;
  auto& theme = env().theme();
  const auto title = titleForRow(indexPath.row);
  cell->textLabel()->setFont(theme.lightFont14());
  cell->textLabel()->setTextColor(theme.mainTextColor());
  cell->textLabel()->setText(title);
  cell->setAccessibilityLabel(title);
  tableViewCell(*cell, checkedRow() == indexPath.row);
  return cell;
}

void AttributeEntriesViewController::bringSelectionIntoView() {
  if (!selectedIndex_) return;
  const int row = static_cast<int>(*selectedIndex_) + firstEntryRow();
  if (row == 0) return;
  tableView_->selectRow(ui::IndexPath{0, row}, true, ui::TableViewScrollPosition::Middle);
  changeTableContentOffsetIfNesessary(*tableView_);
}

void AttributeEntriesViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  auto search = this->search();
  const bool all = isAnyEnabled_ && indexPath.row == 0;
  const auto index = static_cast<std::size_t>(indexPath.row - firstEntryRow());
  if (categoryAttribute_ && search) {
    if (isGeneral()) {
      if (all) {
        SearchHelper::categoryAttribute(categoryAttribute_, std::string(), search, true);
      } else if (index < options_.size() && selectedIndex_ != index) {
        SearchHelper::categoryAttribute(categoryAttribute_, options_[index]->optionId().value_or(""), search, false);
      }
    } else if (all) {
      // A reset deselects one entry; a multi-choice row may hold several, and "All" means none of them.
      auto attribute = categoryAttribute_->attribute();
      for (std::size_t left = attribute ? attribute->entries().size() + 1 : 1;
           left > 0 && SearchHelper::selectedAttributeEntryOfCategoryAttribute(categoryAttribute_, search); --left)
        SearchHelper::categoryAttribute(categoryAttribute_, EntryPtr(), search, true);
    } else if (index < entries_.size() && selectedIndex_ != index) {
      // Single-choice types take the entry and multi-choice types (2, 11) add it to their list. Type 5 has
      // no search rule: the helper leaves the filter as it is, so the row shows what the filter holds.
      SearchHelper::categoryAttribute(categoryAttribute_, entries_[index], search, false);
    }
  }
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace app
