#include "app/screens/search/FromToSelectionViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
constexpr const char* kAllCellIdentifier = "FromToSelectionAllCell";
constexpr const char* kCellIdentifier = "FromToSelectionCell";

ui::TableViewCellPtr makeCell(ApplicationThemeDelegate& theme, const std::string& identifier) {
  auto cell = std::make_shared<CustomSearchCell>(ui::TableViewCellStyle::Default, identifier);
  cell->construct();
  cell->textLabel()->setFont(theme.lightFont14());
  cell->textLabel()->setTextColor(theme.mainTextColor());
  return cell;
}

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The bound as the option ids are written: a whole number for integer attributes, else a decimal.
std::string boundValueText(double bound, std::int32_t type) {
  char buffer[64];
  if (type == velmo::VLAttributeTypeInteger) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::trunc(std::clamp(bound, -9.0e18, 9.0e18))));
  } else {
    std::snprintf(buffer, sizeof buffer, "%f", bound);
  }
  return buffer;
}
}  // namespace

FromToSelectionViewController::FromToSelectionViewController(ScreenEnvironmentPtr environment)
    : BaseSelectionViewController(std::move(environment)) {}

FromToSelectionViewController::~FromToSelectionViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

ui::TableView& FromToSelectionViewController::tableView() const { return *tableView_; }

std::shared_ptr<velmo::VLSearchParameters> FromToSelectionViewController::search() const {
  if (searchParameters) return searchParameters;
  auto client = env().client();
  return client ? client->advertDetailList()->searchParameters() : nullptr;
}

void FromToSelectionViewController::viewDidLoad() {
  BaseSelectionViewController::viewDidLoad();
  auto v = view();
  auto* theme = &env().theme();
  tableView_ = std::make_shared<DUTableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setBackgroundColor(theme->backgroundColor());
  tableView_->setSeparatorColor(theme->tableViewCellSeparatorColor());
  tableView_->setRowHeight(kRowHeight);
  tableView_->registerCell(kAllCellIdentifier, [theme](const std::string& id) { return makeCell(*theme, id); });
  tableView_->registerCell(kCellIdentifier, [theme](const std::string& id) { return makeCell(*theme, id); });
  tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, v->bounds().size.width, 1}));
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAccessibilityIdentifier("FromToSelectionTable");
  v->addSubview(tableView_);
}

void FromToSelectionViewController::viewWillAppear(bool animated) {
  BaseSelectionViewController::viewWillAppear(animated);
  loadData();
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  setTitle((attribute ? attribute->name().value_or("") : std::string()) + " " +
           lowercased(text(isFrom_ ? "apps.from" : "apps.to")));
  navigationItem().setTitle(title());
  std::weak_ptr<FromToSelectionViewController> weak = selfAs<FromToSelectionViewController>();
  tableView_->reloadDataWithCompletion([weak] {
    if (auto self = weak.lock()) self->bringSelectionIntoView();
  });
}

void FromToSelectionViewController::loadData() {
  entries_.clear();
  selectedIndex_.reset();
  selectedRange_ = {};
  if (!categoryAttribute_) return;
  if (auto sorted = Helper::numericallySortedAvailableOptions(categoryAttribute_->options(), true)) entries_ = *sorted;
  auto attribute = categoryAttribute_->attribute();
  auto search = this->search();
  if (!attribute || !search) return;
  selectedRange_ = search->attributeFilter()->selectedRangeForAttribute(attribute);
  if (selectedRange_.notFound) {
    selectedRange_ = {};
    return;
  }
  const double bound = isFrom_ ? selectedRange_.from : selectedRange_.to;
  const auto index =
      SearchHelper::indexOfAttributeOptionWithValue(boundValueText(bound, attribute->type()), attribute->type(), entries_);
  if (index < entries_.size()) selectedIndex_ = index;
}

int FromToSelectionViewController::rowCount() const { return static_cast<int>(entries_.size()) + firstOptionRow(); }

std::string FromToSelectionViewController::titleForRow(int row) const {
  if (isAnyEnabled_ && row == 0) return text("apps.any");
  const auto index = static_cast<std::size_t>(row - firstOptionRow());
  return index < entries_.size() ? entries_[index]->name().value_or("") : "";
}

std::optional<int> FromToSelectionViewController::checkedRow() const {
  if (selectedIndex_) return static_cast<int>(*selectedIndex_) + firstOptionRow();
  if (isAnyEnabled_) return 0;
  return std::nullopt;
}

int FromToSelectionViewController::numberOfRows(ui::TableView&, int) { return rowCount(); }

ui::TableViewCellPtr FromToSelectionViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(isAnyEnabled_ ? kAllCellIdentifier : kCellIdentifier);
  if (!cell) return cell;
  const auto title = titleForRow(indexPath.row);
  cell->textLabel()->setText(title);
  cell->setAccessibilityLabel(title);
  tableViewCell(*cell, checkedRow() == indexPath.row);
  return cell;
}

void FromToSelectionViewController::bringSelectionIntoView() {
  if (!selectedIndex_) return;
  const int row = static_cast<int>(*selectedIndex_) + firstOptionRow();
  if (row == 0) return;
  tableView_->selectRow(ui::IndexPath{0, row}, true, ui::TableViewScrollPosition::Middle);
  changeTableContentOffsetIfNesessary(*tableView_);
}

void FromToSelectionViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  auto search = this->search();
  const auto index = static_cast<std::size_t>(indexPath.row - firstOptionRow());
  const bool any = isAnyEnabled_ && indexPath.row == 0;
  if (attribute && search && (any || index < entries_.size())) {
    const double picked = any ? 0 : std::strtod(entries_[index]->optionId().value_or("0").c_str(), nullptr);
    velmo::VLRange range{isFrom_ ? picked : selectedRange_.from, isFrom_ ? selectedRange_.to : picked, false};
    if (range.from > range.to && range.from > 0 && range.to > 0) std::swap(range.from, range.to);
    search->attributeFilter()->numericRange(attribute->numericRange(), range);
  }
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace app
