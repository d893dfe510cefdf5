/*
 * Runs the search form over the client's shared search parameters, the object the results list
 * also reads, editing them in place. rebuildSearch derives two lists from the parameters'
 * category: the category path shown in section 0, and the filter rows in section 1, which are the
 * category's searchable attributes followed by general rows. cellForRow and didSelectRow pick a
 * cell class or an input route per row. The routes and cells report back through delegate methods
 * that change the parameters and reload the table. Text refused for the advert number or for range
 * bounds is kept here, outside the parameters, so it can block the search and be cleared by the
 * reset. Searching saves the list and either pushes the results (menu mode) or hands over to the
 * delegate. Closing the form reverts the parameters to the app state's backup query.
 */
#include "app/screens/search/SearchViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "app/screens/routes/Routes.h"
#include "app/screens/search/DVCategorySelectionCell.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/FromToFreeTextViewController.h"
#include "app/screens/search/SearchViewDelegate.h"
#include "app/screens/common/VLAttributeCheckmarkCell.h"
#include "app/screens/search/VLNumericRangeCell.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppState.h"
#include "app/shell/Menu.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AlertViewBlockExtensions.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {

using Self = SearchViewController;
constexpr std::int32_t kPriceAttributeId = 1;
constexpr std::int32_t kRoomsAttributeId = 28;
constexpr std::int32_t kJobsCategoryId = 14;
constexpr std::int32_t kYesNoType = 9;
constexpr double kSectionHeaderHeight = 35;
constexpr double kSearchButtonHeight = 44;
constexpr const char* kSearchEventToken = "k7wpzu";

// Takes the text by value and upper-cases the copy. Each char goes through unsigned char, because
// std::toupper on a negative char value is undefined.
std::string upper(std::string text) {
  // The headers' texts are plain words; letters outside ASCII keep their case.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The reset button of the navigation bar. Its title is long ("Filter zurücksetzen") and would leave no room
// for the screen title between the bar's items: it wraps onto two lines in a smaller font, at most
// kResetBarWidth wide, the bar's tint as colour.
std::shared_ptr<ui::View> makeResetBarButton(const std::string& title, ApplicationThemeDelegate& theme,
                                             std::function<void()> action) {
  constexpr double kResetBarWidth = 84;
  constexpr double kBarHeight = 44;
  auto label = std::make_shared<ui::Label>();
  label->setFont(theme.regularFont12());
  label->setTextColor(theme.secondaryBlueColor());
  label->setHighlightedTextColor(theme.secondaryBlueColor().withAlpha(0.2));
  label->setNumberOfLines(2);
  label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  label->setTextAlignment(ui::TextAlignment::Right);
  label->setText(title);
  label->setUserInteractionEnabled(false);
  // The width is the text's fitted width, capped at 84 and rounded up. A title that fits in 60.3
  // points gets a 61-point button; a longer title stops at 84 and wraps or truncates.
  const double width = std::ceil(std::min(kResetBarWidth, label->sizeThatFits({kResetBarWidth, kBarHeight}).width));
  label->setFrame({0, 0, width, kBarHeight});
  auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, width, kBarHeight}, ui::ButtonType::Custom);
  button->setAccessibilityLabel(title);
  button->addSubview(label);
  std::weak_ptr<ui::Label> weakLabel = label;
  // The label is captured weakly, so the button's handlers do not keep it alive. Highlighting is
  // driven by hand because the label ignores touches and sits inside a custom button.
  auto highlight = [weakLabel](bool on) {
    if (auto l = weakLabel.lock()) l->setHighlighted(on);
  };
  button->addTarget(ui::TouchDown, [highlight](ui::Control&) { highlight(true); });
  button->addTarget(ui::TouchUpOutside | ui::TouchCancel, [highlight](ui::Control&) { highlight(false); });
  button->addTarget(ui::TouchUpInside, [highlight, action = std::move(action)](ui::Control&) {
    highlight(false);
    if (action) action();
  });
  return button;
}

// Returns 0 when the row or its attribute is null. In cellForRow such a row is neither input,
// numeric nor yes/no, so it gets an entries cell.
std::int32_t typeOf(const SearchViewController::RowPtr& row) {
  auto attribute = row ? row->attribute() : nullptr;
  return attribute ? attribute->type() : 0;
}

}  // namespace

SearchViewController::SearchViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

// The table is unhooked first because it holds this controller as raw data source and delegate,
// and could still call back after the controller is gone.
SearchViewController::~SearchViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// Setting a menu re-reads the shared parameters and moves them to the menu's category at once,
// before the view loads.
void SearchViewController::setMenu(std::shared_ptr<Menu> menu) {
  menu_ = std::move(menu);
  initCategory();
}

// The parameters are the advert detail list's own object, not a copy, so every edit here is seen
// by that list. A menuType of 0 or below leaves the category as it was; without a client the
// previous parameters stay.
void SearchViewController::initCategory() {
  if (auto client = env().client()) searchParameters_ = client->advertDetailList()->searchParameters();
  if (searchParameters_ && menu_ && menu_->menuType > 0) searchParameters_->setCategoryId(menu_->menuType);
}

// ---- life cycle ----

void SearchViewController::viewDidLoad() {
  screenCategory() = "Search";
  screenName() = "searchform";
  screenType() = "Search";
  BaseViewController::viewDidLoad();

  FromToTableViewCell::registerNib(env().theme());
  // The factory builds FromTo cells from their nib; it serves both the table's registration and
  // the fallback in cellForRow.
  fromToCellFactory_ =
      CellFactory<FromToTableViewCell>::factoryWithClass(FromToTableViewCell::nameOfCell(), FromToTableViewCell::nameOfCell(),
                                                          [](const FromToTableViewCell& cell) { return cell.reuseIdentifier(); });
  // Covers forms that never had setMenu called, so the parameters exist before any rows are built.
  if (!searchParameters_) initCategory();
  radiusOptions_ = SearchHelper::buildRadiusOptions();
  roomOptions_ = SearchHelper::buildRoomOptions();
  cantonOptions_ = SearchHelper::buildCantonOptions();

  auto v = view();
  // The table stops 44 points short of the bottom so the search button below it covers none of the
  // rows. viewDidLayoutSubviews keeps this split on resize.
  tableView_ = std::make_shared<ui::TableView>(
      ui::Rect{0, 0, v->bounds().size.width, v->bounds().size.height - kSearchButtonHeight}, ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setSeparatorColor(theme()->tableViewCellSeparatorColor());
  registerThemedCell<DVCategorySelectionCell>(*tableView_, DVCategorySelectionCell::nameOfCell(), env().theme());
  registerThemedCell<VLAttributeEntriesCell>(*tableView_, VLAttributeEntriesCell::nameOfCell(), env().theme());
  registerThemedCell<VLAttributeInputCell>(*tableView_, VLAttributeInputCell::nameOfCell(), env().theme());
  registerThemedCell<VLNumericRangeCell>(*tableView_, VLNumericRangeCell::nameOfCell(), env().theme());
  registerThemedCell<VLAttributeCheckmarkCell>(*tableView_, VLAttributeCheckmarkCell::nameOfCell(), env().theme());
  // The registration closure holds its own copy of the factory pointer rather than this
  // controller.
  auto factory = fromToCellFactory_;
  tableView_->registerCell(FromToTableViewCell::nameOfCell(),
                           [factory](const std::string&) -> ui::TableViewCellPtr { return factory->createCell(); });
  v->addSubview(tableView_);

  setupUI();
  tableView_->setContentOffset({0, 0});
  // Only the refine form gets a cancel item. It goes through dismissView, which reverts the
  // parameters to the backup before closing.
  if (isRefineSearch_) {
    std::weak_ptr<Self> weak = selfAs<Self>();
    navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
        text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
          if (auto self = weak.lock()) self->dismissView();
        }));
  }
  // Runs after setupUI, so the keyword bar, when there is one, is filled from the parameters as
  // they stand at load.
  buildHeaderView();
}

void SearchViewController::setupUI() {
  auto& t = *theme();
  if (isRefineSearch_) {
    setTitle(text("apps.search"));
  } else {
    // Outside refine mode the title is the name of the ancestor that getParentOfCategory returns
    // for 0. The title is empty when there is no category or no such ancestor.
    auto top = CategoryHelper::getParentOfCategory(searchParameters_ ? searchParameters_->category() : nullptr, 0);
    setTitle(top ? top->name().value_or("") : "");
  }
  auto v = view();
  v->setBackgroundColor(t.backgroundColor());
  tableView_->setBackgroundColor(t.backgroundColor());
  tableView_->setTableFooterView(buildFooterView());

  // Just above the bottom bar, as wide as the form (the popup's width on the tablet).
  const double width = env().isPad() ? t.popupWidth() : v->bounds().size.width;
  searchButton_ = std::make_shared<ui::Button>(
      ui::Rect{0, v->bounds().size.height - kSearchButtonHeight, width, kSearchButtonHeight}, ui::ButtonType::Custom);
  searchButton_->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleWidth);
  // Both the normal and highlighted looks come from the theme's search-button style.
  t.setupButton(searchButton_.get(), ButtonTypeSearch, ThemeStateNormal);
  t.setupButton(searchButton_.get(), ButtonTypeSearch, ThemeStateHighlighted);
  searchButton_->setTitleFont(t.boldFont19());
  searchButton_->setTitle(text("apps.action.search"));
  searchButton_->setAccessibilityIdentifier("btnSearch");
  // The handlers capture the controller weakly, so a button outliving the form does nothing when
  // tapped.
  std::weak_ptr<Self> weak = selfAs<Self>();
  searchButton_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonSearchTapped();
  });
  v->addSubview(searchButton_);

  // The navigation-bar reset and the footer link lead to the same confirmation in
  // buttonResetTapped.
  navigationItem().setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(makeResetBarButton(text("apps.action.resetfilters"), t, [weak] {
        if (auto self = weak.lock()) self->buttonResetTapped();
      })));
}

// Refine forms and the jobs menu's form show the keyword bar; every other form has no free-text
// search.
bool SearchViewController::hasKeywordBar() const {
  return isRefineSearch_ || (menu_ && menu_->menuType == kJobsCategoryId);
}

void SearchViewController::buildHeaderView() {
  auto& t = *theme();
  const double width = env().isPad() ? t.popupWidth() : view()->bounds().size.width;
  if (!hasKeywordBar()) {
    // Without a keyword bar the table still gets a header, only 1 point high.
    tableView_->setTableHeaderView(std::make_shared<ui::View>(ui::Rect{0, 0, width, 1}));
    return;
  }
  txtKeyword_ = std::make_shared<ui::SearchBar>(ui::Rect{0, 0, width, t.rowHeight()});
  // Filled from the stored search text. The text is written back to the parameters only in
  // buttonSearchTapped.
  txtKeyword_->setText(searchParameters_ ? searchParameters_->searchText().value_or("") : "");
  txtKeyword_->setPlaceholder(text("apps.searchkeyword"));
  txtKeyword_->setAccessibilityIdentifier("txtKeyword");
  // The text reaches the search only with the search button; Done just ends the editing.
  txtKeyword_->delegate.shouldEndEditing = [](ui::SearchBar&) { return true; };
  txtKeyword_->delegate.searchButtonClicked = [](ui::SearchBar& bar) { bar.resignFirstResponder(); };
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, t.rowHeight()});
  header->addSubview(txtKeyword_);
  tableView_->setTableHeaderView(header);
}

// Called again by each reloadTableView, so the footer is a fresh view with a fresh link every
// time.
std::shared_ptr<ui::View> SearchViewController::buildFooterView() {
  auto& t = *theme();
  // As wide as the form shows: on the tablet the popup's width, also before the popup has laid the view
  // out (the window's width until then). The table widens the footer to its own width; the link follows.
  const double width = env().isPad() ? t.popupWidth() : view()->bounds().size.width;
  auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, width, t.rowHeight()});
  footer->setBackgroundColor(t.backgroundColor());
  auto reset = std::make_shared<ui::Button>(ui::Rect{t.bigPadding(), 0, width, 30}, ui::ButtonType::Custom);
  reset->setAutoresizingMask(ui::FlexibleWidth);
  reset->setTitle(text("apps.action.resetfilters"));
  reset->setTitleFont(t.lightFont13());
  reset->setTitleColor(t.secondaryBlueColor());
  reset->setTitleColor(t.secondaryHighlightedColor(), ui::StateHighlighted);
  reset->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  reset->setAccessibilityIdentifier("btnResetFilters");
  std::weak_ptr<Self> weak = selfAs<Self>();
  reset->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonResetTapped();
  });
  footer->addSubview(reset);
  return footer;
}

void SearchViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  // The search button sits just above the bottom bar; the table ends where it begins.
  const auto bounds = view()->bounds();
  // For example, a 600-point view puts the table at 0 to 556 and the button at 556 with height 44.
  // The max keeps a view shorter than 44 from giving the table a negative height.
  const double top = std::max(0.0, bounds.size.height - kSearchButtonHeight);
  if (tableView_) tableView_->setFrame({0, 0, bounds.size.width, top});
  if (searchButton_) {
    // On the tablet the button is the popup's width, but never wider than the view.
    const double width = env().isPad() ? std::min<double>(theme()->popupWidth(), bounds.size.width) : bounds.size.width;
    searchButton_->setFrame({0, top, width, kSearchButtonHeight});
  }
}

void SearchViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The parameters may have changed while another screen was on top (a category picked, a value
  // entered), so the rows are rebuilt before the reload.
  rebuildSearch();
  reloadTableView();
}

void SearchViewController::willMoveToParentViewController(ui::ViewController* parent) {
  BaseViewController::willMoveToParentViewController(parent);
  // A non-null parent means the form is being added, not removed.
  if (parent) return;
  // Popped: the typed number and the texts refused go with the form.
  resetAdvertNumber();
  forgetRefusedRanges(true);
}

// ---- the rows ----

void SearchViewController::rebuildSearch() {
  // Recomputes the category path and the filter rows from the parameters, prunes values and
  // refused texts that no longer have a row, and saves the list. It does nothing without
  // parameters.
  auto search = searchParameters_;
  if (!search) return;
  // A category id of 0 means no category is chosen.
  CategoryPtr category = search->categoryId() != 0 ? search->category() : nullptr;
  // The fallback takes the deepest non-null entry of the path from before; the last entry can be
  // the null placeholder added below.
  if (!category && menu_ && menu_->menuType > 0 && !categoriesHierarchy_.empty()) {
    // A menu-mode form stays inside its category path when its category was reset to 0.
    for (auto it = categoriesHierarchy_.rbegin(); it != categoriesHierarchy_.rend(); ++it) {
      if (*it) {
        category = *it;
        break;
      }
    }
    if (category) search->setCategoryId(category->id());
  }

  categoriesHierarchy_ = CategoryHelper::hierarchyOfCategory(category);
  // A null placeholder is added when there is no category or the last one has children; it becomes
  // the row for picking a subcategory. For example, [Vehicles, Cars] with Cars having children
  // becomes [Vehicles, Cars, null].
  if (categoriesHierarchy_.empty() || !categoriesHierarchy_.back()->children().empty())
    categoriesHierarchy_.push_back(nullptr);

  // A value of an attribute without a row here (left from a category before) would narrow the search
  // unseen: it goes.
  SearchHelper::removeAttributesNotSearchableIn(search, category);

  std::vector<RowPtr> categoryRows;
  bool withPrice = true;
  if (category) {
    for (auto& link : category->categoryAttributes())
      if (link && link->isSearchable()) categoryRows.push_back(link);
    // The category's own price link is dropped from the category rows; a general price row is
    // appended after them instead. If the category has no price attribute, any price filter is
    // stripped and no price row appears. Without a category, withPrice stays true and the price
    // row shows.
    auto price = std::find_if(categoryRows.begin(), categoryRows.end(),
                              [](const RowPtr& link) { return link->attributeId() == kPriceAttributeId; });
    if (price != categoryRows.end()) {
      categoryRows.erase(price);
    } else {
      withPrice = false;
      SearchHelper::removePriceAttributeFromAttributeFilter(search->attributeFilter());
    }
    // stable_sort keeps the category's own order among links that share a sortOrder.
    std::stable_sort(categoryRows.begin(), categoryRows.end(),
                     [](const RowPtr& a, const RowPtr& b) { return a->sortOrder() < b->sortOrder(); });
    // The room options are written onto the category's link objects themselves, so they stay set
    // on those links.
    for (auto& link : categoryRows)
      if (link->attributeId() == kRoomsAttributeId) link->setOptions(roomOptions_);
  }

  // The jobs case is decided by the top of the path, so every subcategory of jobs counts too. Such
  // a form forces the advert type to 0 and gets no "for free" row.
  const bool jobs = !categoriesHierarchy_.empty() && categoriesHierarchy_.front() &&
                    categoriesHierarchy_.front()->id() == kJobsCategoryId;
  if (jobs) search->setAdvertType(0);

  auto general = [this](const char* key, std::int32_t type, const char* identifier) {
    return CategoryAttributeHelper::categoryAttributeWithName(text(key), type, identifier);
  };
  // The row order is fixed: the sorted category rows, price, location, radius, state, user name,
  // advert number, "for free" (not for jobs), then all languages.
  populateAttributes_ = std::move(categoryRows);
  if (withPrice) populateAttributes_.push_back(general("apps.price", 7, "price"));
  populateAttributes_.push_back(general("apps.location", 4, "searchLocation"));
  auto radius = general("apps.radius", 1, "searchDistance");
  radius->setOptions(radiusOptions_);
  populateAttributes_.push_back(radius);
  auto state = general("apps.state", 1, "stateCode");
  state->setOptions(cantonOptions_);
  populateAttributes_.push_back(state);
  populateAttributes_.push_back(general("apps.username", 4, "username"));
  populateAttributes_.push_back(general("apps.advertid", 4, VLAttributeInputCell::kAdvertNumberIdentifier));
  if (!jobs) populateAttributes_.push_back(general("apps.forfree", kYesNoType, "advertType"));
  populateAttributes_.push_back(general("apps.inalllanguages", kYesNoType, "useLanguageFilter"));
  // A text refused for a range without a row here would keep the search from running unseen.
  forgetRefusedRanges(false);

  saveList();
}

void SearchViewController::saveList() {
  if (auto client = env().client()) client->advertDetailList()->save();
}

void SearchViewController::reloadTableView() {
  if (!tableView_) return;
  tableView_->reloadData();
  tableView_->setTableFooterView(buildFooterView());
}

// Maps a table row to a path index. Outside refine mode the top-level category is shown as the
// title rather than as a row, so row 0 is path entry 1.
std::size_t SearchViewController::hierarchyPosition(int row) const {
  return static_cast<std::size_t>(row) + (isRefineSearch_ ? 0 : 1);
}

// Cells get weak callbacks. Once the controller is gone, text lookups return the key unchanged and
// saves do nothing.
SearchFormCellContext SearchViewController::cellContext() {
  std::weak_ptr<Self> weak = selfAs<Self>();
  return {.text = [weak](const std::string& key) { auto self = weak.lock(); return self ? self->text(key) : key; },
          .search = searchParameters_,
          .save = [weak] {
            if (auto self = weak.lock()) self->saveList();
          }};
}

int SearchViewController::numberOfSections(ui::TableView&) { return 2; }

int SearchViewController::numberOfRows(ui::TableView&, int section) {
  if (section == 0) {
    const int count = static_cast<int>(categoriesHierarchy_.size());
    // For example, a path of [Vehicles, Cars, null] gives 2 rows normally (path entries 1 and 2)
    // and 3 rows in refine mode.
    return isRefineSearch_ ? count : std::max(0, count - 1);
  }
  return static_cast<int>(populateAttributes_.size());
}

ui::TableViewCellPtr SearchViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (indexPath.section == 0) {
    auto cell = std::static_pointer_cast<DVCategorySelectionCell>(
        table.dequeueReusableCell(DVCategorySelectionCell::nameOfCell()));
    const auto position = hierarchyPosition(indexPath.row);
    // The placeholder entry, or an index past the end, gives a cell with no category and no clear
    // button.
    auto category = position < categoriesHierarchy_.size() ? categoriesHierarchy_[position] : nullptr;
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    cell->setContext(cellContext());
    cell->setIsRootCategory(position == 0);
    cell->setCategory(category);
    if (category) {
      std::weak_ptr<Self> weak = selfAs<Self>();
      // The clear button cuts the path at this row's position; see
      // categoriesHierarchyRemoveCategoryAtIndex.
      auto clear = makeSearchFormClearButton(env().theme(), [weak, position] {
        if (auto self = weak.lock()) self->categoriesHierarchyRemoveCategoryAtIndex(position);
      });
      cell->setAccessoryView(clear);
    }
    return cell;
  }

  const auto& row = populateAttributes_.at(static_cast<std::size_t>(indexPath.row));
  auto attribute = row->attribute();
  const auto type = typeOf(row);
  const bool input = attribute && attribute->isInputType();
  const bool numeric = attribute && attribute->isNumericInputType();
  // The cell class is chosen in this order: a non-numeric input row gets an input cell; a numeric
  // row with options gets a from/to picker; a numeric row without options gets a range cell; a
  // yes/no row gets a checkmark cell; anything else gets an entries cell.
  if (input && !numeric) {
    auto cell = std::static_pointer_cast<VLAttributeInputCell>(table.dequeueReusableCell(VLAttributeInputCell::nameOfCell()));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    cell->setContext(cellContext());
    cell->setRootViewController(selfAs<Self>());
    cell->setCategoryAttribute(row);
    // The advert-number row shows the refused text when there is one, else the accepted number;
    // the flag tells the cell which of the two it shows.
    if (row->identifier() == std::string(VLAttributeInputCell::kAdvertNumberIdentifier))
      cell->setAdvertNumber(refusedAdvertNumber_.value_or(advertNumber_), refusedAdvertNumber_.has_value());
    return cell;
  }
  if (numeric && row->options() && !row->options()->empty()) {
    auto cell = std::dynamic_pointer_cast<FromToTableViewCell>(table.dequeueReusableCell(FromToTableViewCell::nameOfCell()));
    // A dequeued cell that is not a FromTo cell is replaced by a new one from the factory.
    if (!cell) cell = fromToCellFactory_->createCell();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->setContext(cellContext());
    cell->setDelegate(selfAs<Self>());
    cell->setCategoryAttribute(row);
    return cell;
  }
  if (numeric) {
    auto cell = std::static_pointer_cast<VLNumericRangeCell>(table.dequeueReusableCell(VLNumericRangeCell::nameOfCell()));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    cell->setContext(cellContext());
    const auto held = refusedRanges_.find(attribute->id());
    std::weak_ptr<Self> weak = selfAs<Self>();
    // The range cell gets this attribute's refused text, or an empty one. Its callback erases the
    // entry by attribute id, so it still works after the rows are rebuilt.
    cell->setRefusedRange(held == refusedRanges_.end() ? RefusedRange{} : held->second,
                          [weak, id = attribute->id()] {
                            if (auto self = weak.lock()) self->refusedRanges_.erase(id);
                          });
    cell->setCategoryAttribute(row);
    return cell;
  }
  if (type == kYesNoType) {
    auto cell =
        std::static_pointer_cast<VLAttributeCheckmarkCell>(table.dequeueReusableCell(VLAttributeCheckmarkCell::nameOfCell()));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setContext(cellContext());
    cell->setCategoryAttribute(row);
    return cell;
  }
  auto cell = std::static_pointer_cast<VLAttributeEntriesCell>(table.dequeueReusableCell(VLAttributeEntriesCell::nameOfCell()));
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  cell->setContext(cellContext());
  cell->setDelegate(selfAs<Self>());
  cell->setCategoryAttribute(row);
  return cell;
}

double SearchViewController::heightForHeader(ui::TableView&, int) { return kSectionHeaderHeight; }

// The filter section gets a 15-point footer; the categories section gets only 1 point.
double SearchViewController::heightForFooter(ui::TableView&, int section) { return section == 1 ? 15 : 1; }

std::shared_ptr<ui::View> SearchViewController::viewForHeader(ui::TableView& table, int section) {
  auto& t = *theme();
  const double width = table.bounds().size.width;
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, kSectionHeaderHeight});
  header->setBackgroundColor(ui::Color::clear());
  // The label is inset by the big padding on both sides, and its text is upper-cased.
  header->addSubview(Helper::labelWithFrame(ui::Rect{t.bigPadding(), 5, width - 2 * t.bigPadding(), 30}, t.regularFont14(), t.mainTextColor(),
                                            upper(text(section == 0 ? "apps.categories" : "apps.filter"))));
  return header;
}

std::shared_ptr<ui::View> SearchViewController::viewForFooter(ui::TableView& table, int section) {
  return std::make_shared<ui::View>(ui::Rect{0, 0, table.bounds().size.width, heightForFooter(table, section)});
}

void SearchViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, true);
  if (indexPath.section == 0) {
    // Pick mode, one level: the children of the level above the row (the top level for the first row).
    const auto position = hierarchyPosition(indexPath.row);
    CategoryPtr parent;
    if (position > 0 && position - 1 < categoriesHierarchy_.size()) parent = categoriesHierarchy_[position - 1];
    env().routes().showCategoryBrowser(
        *this, {.parent = parent, .pickMode = true, .delegate = std::static_pointer_cast<CategoriesViewDelegate>(selfAs<Self>())});
    return;
  }
  const auto& row = populateAttributes_.at(static_cast<std::size_t>(indexPath.row));
  auto attribute = row->attribute();
  // Yes/no rows, and rows without an attribute, open nothing.
  if (!attribute || attribute->type() == kYesNoType) return;
  if (attribute->isNumericInputType()) {
    // Numeric rows with options are edited through the FromTo cell's own buttons, which call
    // didSelectCategoryAttribute.
    if (row->options() && !row->options()->empty()) return;
    const auto held = refusedRanges_.find(attribute->id());
    std::weak_ptr<Self> weak = selfAs<Self>();
    // The range screen starts from any text refused earlier, and on leaving it reports what it
    // refused back through rangeLeft.
    env().routes().showRangeInput(
        *this, {.search = searchParameters_,
                .row = row,
                .refused = held == refusedRanges_.end() ? RefusedRange{} : held->second,
                .left = [weak, id = attribute->id()](const RefusedRange& refused) {
                  if (auto self = weak.lock()) self->rangeLeft(id, refused);
                }});
  } else if (attribute->isInputType()) {
    env().routes().showAttributeInput(
        *this, {.search = searchParameters_,
                .row = row,
                .delegate = std::static_pointer_cast<AttributeInputViewDelegate>(selfAs<Self>()),
                .advertNumber = advertNumber_,
                .refused = row->identifier() == std::string(VLAttributeInputCell::kAdvertNumberIdentifier)
                               ? refusedAdvertNumber_
                               : std::nullopt});
  } else {
    // A radius is changed there but never cleared (the row's clear button does that).
    env().routes().showAttributeEntries(*this,
                                        {.search = searchParameters_,
                                         .row = row,
                                         .anyEnabled = row->identifier() != std::string("searchDistance")});
  }
}

// Called by the FromTo cell; isFrom tells which bound was tapped. The options list offers "any"
// for both bounds.
void SearchViewController::didSelectCategoryAttribute(const RowPtr& row, bool isFrom) {
  env().routes().showRangeOptions(
      *this, {.search = searchParameters_, .row = row, .anyEnabled = true, .isFrom = isFrom});
}

void SearchViewController::reloadSelectedChildrenForAttribute(const std::shared_ptr<velmo::VLAttribute>&) {
  reloadTableView();
}

// An accepted number replaces any refused text.
void SearchViewController::advertNumberChanged(const std::string& advertNumber) {
  advertNumber_ = advertNumber;
  refusedAdvertNumber_.reset();
  reloadTableView();
}

// The accepted number stays stored, but the refused text is what the row shows and what blocks the
// search.
void SearchViewController::advertNumberRefused(const std::string& text) {
  refusedAdvertNumber_ = text;
  reloadTableView();
}

void SearchViewController::resetAdvertNumber() {
  advertNumber_.clear();
  refusedAdvertNumber_.reset();
}

void SearchViewController::rangeLeft(std::int32_t attributeId, const RefusedRange& refused) {
  // Leaving with nothing refused drops the entry, so the attribute no longer blocks the search.
  if (refused.empty()) refusedRanges_.erase(attributeId);
  else refusedRanges_[attributeId] = refused;
  reloadTableView();
}

void SearchViewController::forgetRefusedCategoryRanges() {
  // As the category's values go; the price is a general row and stays.
  std::erase_if(refusedRanges_, [](const auto& held) { return held.first != kPriceAttributeId; });
}

void SearchViewController::forgetRefusedRanges(bool all) {
  std::erase_if(refusedRanges_, [&](const auto& held) {
    // With all set, every entry goes. Otherwise an entry stays only while some row shows its
    // attribute as a numeric input.
    return all || std::none_of(populateAttributes_.begin(), populateAttributes_.end(), [&](const RowPtr& row) {
             auto attribute = row ? row->attribute() : nullptr;
             return attribute && attribute->id() == held.first && attribute->isNumericInputType();
           });
  });
}

// ---- the category path ----

void SearchViewController::categoriesHierarchyRemoveCategoryAtIndex(std::size_t position) {
  // A position above 0 moves the search up to the category one level above the cut, dropping that
  // level and those below. Position 0 clears the category and its attribute values. A position
  // whose entry above is the placeholder changes no category, but the rows are still rebuilt.
  if (!searchParameters_) return;
  if (position > 0 && position - 1 < categoriesHierarchy_.size() && categoriesHierarchy_[position - 1]) {
    searchParameters_->setCategoryId(categoriesHierarchy_[position - 1]->id());
  } else if (position == 0) {
    SearchHelper::resetCategoryAttributes(searchParameters_);
    forgetRefusedCategoryRanges();
    searchParameters_->setCategoryId(0);
  }
  rebuildSearch();
  reloadTableView();
}

void SearchViewController::selectedCategory(const CategoryPtr& category) {
  // Reports from the category browser. A null category, or the one already chosen, changes
  // nothing. The rows are not rebuilt here; viewWillAppear does that when the form shows again.
  if (!category || !searchParameters_ || category->id() == searchParameters_->categoryId()) return;
  SearchHelper::resetCategoryAttributes(searchParameters_);
  forgetRefusedCategoryRanges();
  searchParameters_->setCategoryId(category->id());
}

void SearchViewController::categoriesHierarchyRemoveChildrenOfCategory(const CategoryPtr& category) {
  if (!category) return;
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < categoriesHierarchy_.size(); ++i) {
    if (categoriesHierarchy_[i] && categoriesHierarchy_[i]->id() == category->id()) {
      index = i;
      break;
    }
  }
  // A category off the path changes nothing.
  if (!index || *index + 1 >= categoriesHierarchy_.size()) return;
  categoriesHierarchyRemoveCategoryAtIndex(*index + 1);
}

// ---- search, reset, cancel ----

void SearchViewController::endKeywordEditing() {
  if (txtKeyword_) txtKeyword_->resignFirstResponder();
}

bool SearchViewController::isSearchCriteriaAvailable() const {
  // A text refused stands on the form too: the reset clears it.
  return SearchHelper::isSearchCriteriaAvailable(searchParameters_) || !Helper::isEmptyText(advertNumber_) ||
         refusedAdvertNumber_ || !refusedRanges_.empty();
}

void SearchViewController::buttonSearchTapped() {
  auto search = searchParameters_;
  if (!search) return;
  // Ending the editing comes first, so any text still being typed is in the bar before it is read.
  endKeywordEditing();
  // A refused text stops the search before anything is saved.
  if (showRefusedCriterion()) return;
  // Without a keyword bar the stored search text is cleared, so a text from another form does not
  // narrow this search.
  if (txtKeyword_) search->setSearchText(txtKeyword_->text());
  else search->setSearchText(std::nullopt);
  if (!isSearchCriteriaAvailable()) {
    showAlertWithTitle("", text("apps.message.selectcriteria"), text("apps.action.ok"));
    return;
  }
  SearchHelper::setDefautSortOptionForSearchParameters(search);
  search->save();
  saveList();
  if (auto client = env().client()) {
    // The history entry is built from the list's parameters after the save.
    if (auto history = client->searchHistoryList()) history->addToHistory(client->advertDetailList()->searchParameters()->toString());
  }

  // A menu form pushes the results itself. Otherwise a delegate that answers takes the advert
  // number, and the form clears it and closes. Tracking below runs in either case.
  if (menu_) {
    env().routes().showResultsList(
        *this, {.openedFrom = ListOpenedFromSearchForm, .advertNumber = advertNumber_});
  } else if (auto delegate = delegate_.lock(); delegate && delegate->answersSearchControllerDidTapSearch()) {
    delegate->searchControllerDidTapSearch(advertNumber_);
    resetAdvertNumber();
    dismissViewController();
  }

  if (auto* tracker = env().tracker()) {
    tracker->trackNetMetrixWithCategory(search->categoryId() != 0 ? search->category() : nullptr);
    tracker->adjustTrackEvent(kSearchEventToken);
  }
}

bool SearchViewController::showRefusedCriterion() {
  const auto lookup = [this](const std::string& key) { return text(key); };
  // The advert number is checked before the ranges.
  if (refusedAdvertNumber_) {
    // Searching without the advert number asked for would list the whole category in place of one advert.
    showAlertWithTitle(text("apps.advertid"), AttributeInputViewController::advertNumberRefusal(*refusedAdvertNumber_, lookup),
                       text("apps.action.ok"));
    return true;
  }
  // Searching without a bound asked for would list what it was to leave out; the first row refused says why.
  for (const auto& row : populateAttributes_) {
    auto attribute = row ? row->attribute() : nullptr;
    const auto held = attribute ? refusedRanges_.find(attribute->id()) : refusedRanges_.end();
    if (held == refusedRanges_.end()) continue;
    // The alert quotes the refused lower bound if there is one, else the upper bound.
    const auto typed = held->second.from ? *held->second.from : held->second.to.value_or("");
    showAlertWithTitle(attribute->name().value_or(""), FromToFreeTextViewController::boundRefusal(typed, row, lookup),
                       this->text("apps.action.ok"));
    return true;
  }
  return false;
}

void SearchViewController::buttonResetTapped() {
  endKeywordEditing();
  // With nothing to reset, no confirmation is shown.
  if (!isSearchCriteriaAvailable()) return;
  std::weak_ptr<Self> weak = selfAs<Self>();
  auto alert = AlertViewBlockExtensions::alertWithTitle(
      "", text("apps.resetsearch"),
      [weak](int index, ui::AlertView&) {
        auto self = weak.lock();
        // Button index 1 is "yes"; cancel (index 0) leaves everything as it is.
        if (!self || index != 1) return;
        self->resetSearch();
        if (auto* tracker = self->env().tracker())
          tracker->trackGoogleEvent("app_Interaction_PI-Search", "Reset", std::nullopt, self->searchParameters_, nullptr);
      },
      text("apps.action.cancel"), {text("apps.action.yes")});
  alert->show(env().window());
}

// Clears the category and general attribute values, the advert number and every refused text, but
// keeps the category and the keyword.
void SearchViewController::resetFilterAttributes() {
  SearchHelper::resetCategoryAttributes(searchParameters_);
  SearchHelper::resetGeneralAttributes(searchParameters_);
  resetAdvertNumber();
  forgetRefusedRanges(true);
}

void SearchViewController::resetSearch() {
  if (!searchParameters_) return;
  resetFilterAttributes();
  searchParameters_->setCategoryId(0);
  searchParameters_->setSearchText(std::nullopt);
  if (txtKeyword_) txtKeyword_->setText("");
  searchParameters_->setSortField(std::nullopt);
  searchParameters_->setSortOrder(true);
  // The form's path belongs to the old category: a menu form returns to its menu's category.
  categoriesHierarchy_.clear();
  initCategory();
  rebuildSearch();
  reloadTableView();
}

void SearchViewController::revertSearchParameters() {
  if (!searchParameters_) return;
  // The parameters are restored from the backup query kept in the app state, then saved.
  SearchHelper::revertSearchParameters(searchParameters_, env().state().backupQueryString());
  saveList();
}

void SearchViewController::buttonCloseTapped() {
  endKeywordEditing();
  revertSearchParameters();
}

void SearchViewController::dismissView() {
  // Reverts first, then drops the form's own typed and refused texts before the base class closes
  // the view.
  buttonCloseTapped();
  resetAdvertNumber();
  forgetRefusedRanges(true);
  BaseViewController::dismissView();
}

}  // namespace app
