/*
 * Runs the home screen: a keyword field with a search button, a table of fixed category rows
 * showing live hit counts, and an about/feedback footer. viewDidLoad builds the views. loadData,
 * reached directly or through initAllData, fills the rows, wires the keyword field, binds to the
 * client's shared search parameters and creates the counts object. Counts arrive from one
 * VLSearchCounts, and each success calls updateCategoryCount again, which fetches for at most
 * kMaxCountTries per row. Keyword search, row taps and search jobs clear or rewrite that shared
 * search before routing elsewhere.
 */
#include "app/screens/search/HomeViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "app/screens/routes/Routes.h"
#include "app/screens/search/HomeCell.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/BaseTableViewController.h"
#include "app/shell/MemberSession.h"
#include "app/shell/Menu.h"
#include "app/shell/MenuScreen.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/LocalizationHelper.h"
#include "app/toolbox/SearchHelper.h"
#include "app/toolbox/StringExtended.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/Observation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {
namespace {

// Where a results list is opened from (the results list's origin codes).

constexpr double kHeaderHeight = 92;
// The footer is pinned to the bottom, and the table fills whatever lies between header and footer.
constexpr double kFooterHeight = 44;
// This is the smallest button width; fitSearchButtonToTitle widens the button when its title needs
// more room.
constexpr double kSearchButtonWidth = 86;
// The field, the button, the icon and the clear button all share this height.
constexpr double kFieldHeight = 40;

// One home row: localization key, menu type (used for counts, tracking and routing) and theme icon
// index.
struct RowSpec {
  const char* title;
  std::int32_t menuType;
  std::int32_t iconType;  // -1: no icon
};
// The order matters: didSelectRow routes by index, with 0–3 going to the search form, 4 to the
// categories and 5 to settings.
constexpr RowSpec kRows[] = {
    {"apps.home.realestate.rent", 410, 2}, {"apps.home.realestate.buy", 438, 3}, {"apps.home.cars", 113, 4},
    {"apps.home.jobs", 14, 5},             {"apps.home.inallcategories", 0, 6},  {"Settings", MenuTypeSettings, -1},
};

// Other types give null, and then no category event is tracked.
const char* openCategoryAction(std::int32_t menuType) {
  switch (menuType) {
    case 410: return "Open_Category_RealEstate_Rent";
    case 438: return "Open_Category_RealEstate_Buy";
    case 113: return "Open_Category_Cars";
    case 14: return "Open_Category_Jobs";
    default: return nullptr;
  }
}

// Accepts a bool or a non-zero number; a missing value or any other kind reads as false.
bool netMetrixSwitch() {
  const auto value = Helper::objectForKey("netMetrixSwitch");
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  return false;
}

// Anything that is not a string gives an empty URL.
std::string preferredBaseUrl() {
  const auto value = Helper::objectForKey("preferredBaseUrl");
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

HomeViewController::HomeViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

HomeViewController::~HomeViewController() {
  // The table was given this as its data source and delegate; clearing both stops calls into a
  // controller that is being destroyed.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
  if (txtKeyword_) txtKeyword_->delegate = {};
}

void HomeViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto v = view();
  const double width = v->bounds().size.width;
  const double height = v->bounds().size.height;

  // The header is 92 points high. With a view height of 568, the table spans y 92 to 524, 432
  // points, and the footer takes the last 44.
  header_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, kHeaderHeight});
  header_->setAutoresizingMask(ui::FlexibleWidth);
  v->addSubview(header_);
  lblTitle_ = std::make_shared<ui::Label>(ui::Rect{15, 14, width - 30, 20});
  lblTitle_->setAutoresizingMask(ui::FlexibleWidth);
  header_->addSubview(lblTitle_);
  txtKeyword_ = std::make_shared<ui::TextField>(
      ui::Rect{15, 40, width - 30 - kSearchButtonWidth - 8, kFieldHeight});
  txtKeyword_->setAutoresizingMask(ui::FlexibleWidth);
  txtKeyword_->setAccessibilityIdentifier("txtKeyword");
  header_->addSubview(txtKeyword_);
  btnSearch_ = std::make_shared<ui::Button>(ui::Rect{width - 15 - kSearchButtonWidth, 40, kSearchButtonWidth, kFieldHeight});
  btnSearch_->setAutoresizingMask(ui::FlexibleLeftMargin);
  btnSearch_->setAccessibilityIdentifier("btnSearch");
  header_->addSubview(btnSearch_);
  // The search icon on the button's end: dimmed while there is nothing to search.
  iconSearchImageView_ = std::make_shared<ui::ImageView>(ui::Rect{kSearchButtonWidth - 26, 0, 22, kFieldHeight});
  iconSearchImageView_->setContentMode(ui::ContentMode::Center);
  iconSearchImageView_->setAccessibilityIdentifier("iconSearchImageView");
  btnSearch_->addSubview(iconSearchImageView_);
  // The clear button is not added here; setupUI installs it as the field's right view.
  btnClear_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 30, kFieldHeight});
  btnClear_->setAccessibilityIdentifier("btnClearKeyword");

  tableView_ = std::make_shared<ui::TableView>(
      ui::Rect{0, kHeaderHeight, width, height - kHeaderHeight - kFooterHeight}, ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  registerThemedCell<HomeCell>(*tableView_, HomeCell::nameOfCell(), env().theme());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAccessibilityIdentifier("HomeTable");
  v->addSubview(tableView_);

  footer_ = std::make_shared<ui::View>(ui::Rect{0, height - kFooterHeight, width, kFooterHeight});
  footer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  v->addSubview(footer_);
  btnAbout_ = std::make_shared<ui::Button>(ui::Rect{0, 0, width / 2, kFooterHeight});
  btnAbout_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleRightMargin);
  btnAbout_->setAccessibilityIdentifier("btnAbout");
  footer_->addSubview(btnAbout_);
  btnFeedback_ = std::make_shared<ui::Button>(ui::Rect{width / 2, 0, width / 2, kFooterHeight});
  btnFeedback_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleLeftMargin);
  btnFeedback_->setAccessibilityIdentifier("btnFeedback");
  footer_->addSubview(btnFeedback_);

  // The targets hold only a weak pointer, so the buttons never keep the controller alive.
  std::weak_ptr<HomeViewController> weak = selfAs<HomeViewController>();
  btnSearch_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->search();
  });
  btnAbout_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->openAboutView();
  });
  btnFeedback_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->openFeedbackView();
  });
  btnClear_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) {
      self->txtKeyword_->setText("");
      self->checkText();
    }
  });

  // Never removed while the screen lives: a search job may run its search while other screens are on top.
  searchJobSubscription_ = env().memberSession().observeSearchJobRun(
      [weak](const SearchJobExecuteSearchNotification&) {
        if (auto self = weak.lock()) self->searchJobExecutingSearch();
      });
  // The UI text needs a language. Until one is chosen, setupUI waits for loadData, which
  // initAllData calls.
  if (LocalizationHelper::isLanguageSelectionCompleted()) setupUI();
}

void HomeViewController::initAllData() {
  // Forces the view to load, so viewDidLoad has built the subviews that loadData styles and wires.
  view();
  tracker_ = env().tracker();
  if (tracker_) {
    if (auto* layer = tracker_->dataLayer()) {
      layer->updateActiveLanguage();
      // The member is only read when a client context exists.
      if (env().hasContext()) layer->updateMember(env().client()->currentMember());
      tracker_->gtmPutParametersIntoDataLayers(layer->dataLayer());
    }
    tracker_->trackScreenView();
  }
  loadData();
  // Set before viewWillAppear below, so that call already updates counts and reloads the table.
  env().state().setIsSelectedLanguage(true);
  if (tracker_) tracker_->trackNetMetrixVisit();
  // Called by hand so the home view is tracked and counts are requested on this first showing.
  viewWillAppear(false);
  if (setupTabs) setupTabs();
}

void HomeViewController::loadData() {
  view();
  initLayout();
  setupUI();
  std::weak_ptr<HomeViewController> weak = selfAs<HomeViewController>();
  txtKeyword_->addTarget(ui::EditingChanged, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->checkText();
  });
  txtKeyword_->delegate.didEndEditing = [weak](ui::TextField& field) {
    if (auto self = weak.lock())
      if (auto search = self->currentSearch()) search->setSearchText(field.text());
  };
  // Returning false keeps the return key from being handled further; the keyboard closes before
  // the search runs.
  txtKeyword_->delegate.shouldReturn = [weak](ui::TextField& field) {
    field.resignFirstResponder();
    if (auto self = weak.lock()) self->search();
    return false;
  };
  // Stays empty without a context, and then checkText writes nothing into a search.
  if (env().hasContext()) searchParameters_ = env().client()->advertDetailList()->searchParameters();
  // Created after initLayout, so that first pass counts a try without sending; a later
  // updateCategoryCount sends the request.
  vlSearchCounts_ = velmo::VLSearchCounts::create();
  setupObserverToGetCategoriesCount();
}

void HomeViewController::initLayout() {
  auto& theme = env().theme();
  std::vector<std::shared_ptr<Menu>> rows;
  for (const auto& spec : kRows) {
    const bool hasIcon = spec.iconType >= 0;
    auto menu = std::make_shared<Menu>(
        text(spec.title),
        hasIcon ? theme.menuImageIconForState(ui::StateNormal, spec.iconType) : nullptr,
        hasIcon ? theme.menuImageIconForState(ui::StateSelected, spec.iconType) : nullptr);
    menu->menuType = spec.menuType;
    rows.push_back(std::move(menu));
  }
  // All rows go into a single section.
  layout_ = {std::move(rows)};
  // Try counts are reset, so the rebuilt rows each get their full number of fetches again.
  dictCount_.clear();
  updateCategoryCount();
}

std::int32_t HomeViewController::countForMenu(std::int32_t menuType) const {
  if (!vlSearchCounts_) return 0;
  switch (menuType) {
    case 410:
    case 438:
    // These rows read the count of the category whose id equals their menu type.
    case 14: return vlSearchCounts_->countForCategoryId(velmo::CategoryId(menuType));
    // The cars row stands for the whole cars root.
    case 113: return vlSearchCounts_->countForCategoryId(velmo::CategoryId(4));
    // The real-estate children are counted under 16 as well: keep them once.
    case 0: return vlSearchCounts_->totalCount() - vlSearchCounts_->countForCategoryId(velmo::CategoryId(16));
    default: return 0;
  }
}

void HomeViewController::updateCategoryCount() {
  // Before initLayout there are no rows to fill.
  if (layout_.empty()) return;
  for (const auto& menu : layout_.front()) {
    // The settings row is no category: asking for its count would only spend requests.
    if (menu->menuType == MenuTypeSettings) {
      menu->subTitle.clear();
      continue;
    }
    const std::int32_t count = countForMenu(menu->menuType);
    const std::string key = std::to_string(menu->menuType);
    const auto found = dictCount_.find(key);
    const int tries = found == dictCount_.end() ? 0 : found->second;
    // Stops at the first row still lacking a count, so only one request is in flight. Its success
    // calls this method again, which moves on to the next row once that count is there.
    if (count <= 0 && tries < kMaxCountTries) {
      // Before the counts object exists (the pass while the rows are first built) the try counts, but
      // nothing is sent.
      if (vlSearchCounts_) {
        // Rows 410 and 438 fetch through category 16, and every other row through 0.
        const std::int32_t category = menu->menuType == 410 || menu->menuType == 438 ? 16 : 0;
        categoriesCountOperation_ =
            vlSearchCounts_->asyncGetSearchCountsForCategoryId(velmo::CategoryId(category), categoriesCountOperationObserver_);
      }
      // Every pass that needs a count uses up one try, whether or not a request was sent.
      dictCount_[key] = tries + 1;
      return;
    }
    // Once a zero count has used up its tries, the row shows no number instead of "0".
    menu->subTitle = count != 0 ? Helper::formattedInt(count) : std::string();
  }
}

void HomeViewController::setupObserverToGetCategoriesCount() {
  // Only success recounts and reloads. Failure and cancellation just clear the handle, so the next
  // fetch waits for another updateCategoryCount, for example from viewWillAppear.
  categoriesCountOperationObserver_ = kit::makeObserver(kit::Observation::bind(
      selfAs<HomeViewController>(),
      kit::OwnerCallbacks<HomeViewController>{
          .success =
              [](HomeViewController& self, const auto&, std::int32_t) {
                self.categoriesCountOperation_ = nullptr;
                self.updateCategoryCount();
                if (self.tableView_) self.tableView_->reloadData();
              },
          .failure = [](HomeViewController& self, const auto&, std::int32_t,
                        const kit::DVOptionalError&) { self.categoriesCountOperation_ = nullptr; },
          .cancellation = [](HomeViewController& self) { self.categoriesCountOperation_ = nullptr; }}));
}

void HomeViewController::setupUI() {
  auto& theme = env().theme();
  auto logo = std::make_shared<ui::ImageView>(theme.kivanoImage());
  logo->setContentMode(ui::ContentMode::Center);
  logo->setAccessibilityIdentifier("kivanoImage");
  navigationItem().setTitleView(logo);
  if (tableView_) tableView_->setBackgroundColor(theme.backgroundColor());
  lblTitle_->setText(StringExtended::uppercaseString(text("apps.keyword")));
  lblTitle_->setFont(theme.regularFont14());
  lblTitle_->setTextColor(theme.secondaryTextColor());

  txtKeyword_->setFont(theme.lightFont14());
  txtKeyword_->setTextColor(theme.mainTextColor());
  txtKeyword_->setAutocorrection(false);
  txtKeyword_->setReturnKeyType(ui::ReturnKeyType::Search);
  txtKeyword_->setPlaceholder(text("apps.searchkeyword"));
  txtKeyword_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  auto listIcon = std::make_shared<ui::ImageView>(theme.kivanoIcon(0, ui::StateNormal));
  // Falls back to 16×16 when the theme has no icon. Right alignment puts the padding on the left
  // of the icon.
  const auto iconSize = listIcon->image() ? listIcon->image()->size() : ui::Size{16, 16};
  listIcon->setFrame({0, 0, iconSize.width + theme.padding(), kFieldHeight});
  listIcon->setContentMode(ui::ContentMode::Right);
  txtKeyword_->setLeftView(listIcon, ui::TextFieldViewMode::Always);
  theme.setupButton(btnClear_.get(), 6, ui::StateNormal);
  theme.setupButton(btnClear_.get(), 6, ui::StateHighlighted);
  // The grey circle stays its own size in the middle of the field-high touch area instead of being
  // stretched over it.
  for (const unsigned state : {ui::StateNormal, ui::StateHighlighted}) {
    // The image moved into place is the one that setupButton set as the background just above.
    btnClear_->setImage(btnClear_->backgroundImage(state), state);
    btnClear_->setBackgroundImage(nullptr, state);
  }
  txtKeyword_->setRightView(btnClear_, ui::TextFieldViewMode::Always);

  theme.setupButton(btnSearch_.get(), 11, ui::StateNormal);
  theme.setupButton(btnSearch_.get(), 9, ui::StateNormal);
  btnSearch_->setTitleFont(theme.regularFont16());
  // The 24-point right inset keeps the title clear of the search icon, which sits 26 points from
  // the button's end.
  btnSearch_->setContentEdgeInsets({0, 4, 0, 24});
  // Must run after the font and insets are set, because it measures the title with them.
  fitSearchButtonToTitle();

  for (auto* button : {btnAbout_.get(), btnFeedback_.get()}) {
    button->setTitleFont(theme.lightFont13());
    button->setTitleColor(theme.secondaryBlueColor());
  }
  btnAbout_->setTitle(text("apps.about"));
  btnFeedback_->setTitle(text("apps.feedback"));
  refreshKeywordLook();
}

// The button is 86 points wide, and wider when its title needs it ("Rechercher", "Cerca"...): the title is
// never cut; the keyword field gives up the room.
void HomeViewController::fitSearchButtonToTitle() {
  // For a title that needs 110 points, the width is 110: the right edge stays put, the button
  // grows 24 points to the left, and the field shrinks by the same amount.
  const double width = std::max(kSearchButtonWidth, std::ceil(btnSearch_->sizeThatFits({1000, kFieldHeight}).width));
  auto button = btnSearch_->frame();
  const double right = button.maxX();
  button.origin.x = right - width;
  button.size.width = width;
  btnSearch_->setFrame(button);
  iconSearchImageView_->setFrame({width - 26, 0, 22, kFieldHeight});
  auto field = txtKeyword_->frame();
  // The field keeps its x and ends 8 points before the button.
  field.size.width = button.origin.x - 8 - field.origin.x;
  txtKeyword_->setFrame(field);
}

void HomeViewController::checkText() {
  if (!txtKeyword_) return;
  // The look updates even before the data is loaded.
  refreshKeywordLook();
  // Only once the data is loaded: before it the search is not the screen's yet.
  if (auto search = searchParameters_.lock()) search->setSearchText(txtKeyword_->text());
}

void HomeViewController::refreshKeywordLook() {
  const std::string keyword = txtKeyword_->text();
  // The clear button shows only while the field holds text.
  if (auto right = txtKeyword_->rightView()) right->setHidden(keyword.empty());
  iconSearchImageView_->setImage(
      env().theme().iconSearchImageForState(Helper::isEmptyText(keyword) ? ui::StateNormal : ui::StateSelected));
}

std::shared_ptr<velmo::VLSearchParameters> HomeViewController::currentSearch() const {
  // Prefers the search bound in loadData; otherwise it reads the client's one, and returns null
  // without a context.
  if (auto search = searchParameters_.lock()) return search;
  if (!env().hasContext()) return nullptr;
  return env().client()->advertDetailList()->searchParameters();
}

void HomeViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Before a language is chosen, neither the counts nor the table are refreshed.
  if (env().state().isSelectedLanguage()) {
    updateCategoryCount();
    if (tableView_) tableView_->reloadData();
  }
  if (tracker_) tracker_->trackGoogleEvent("app_Interaction_PI-Home", "View_Home", std::nullopt, nullptr, nullptr);
}

void HomeViewController::viewWillDisappear(bool animated) {
  // The running count request is taken and cleared, then cancelled, so no result lands while the
  // screen is hidden; the next appearance fetches again if tries remain.
  if (auto running = std::exchange(categoriesCountOperation_, nullptr)) running->cancel();
  BaseViewController::viewWillDisappear(animated);
}

void HomeViewController::search() {
  const std::string keyword = txtKeyword_ ? txtKeyword_->text() : std::string();
  // An empty keyword only shows an alert, and the search and navigation stay untouched.
  if (Helper::isEmptyText(keyword)) {
    showAlertWithTitle("", text("apps.message.missingkeyword"), text("apps.action.ok"));
    return;
  }
  if (txtKeyword_->isEditing()) txtKeyword_->resignFirstResponder();
  // Must come before the push, so the results list reads the new keyword, the default sort and the
  // saved parameters.
  createNewSearchParameters();
  pushResultsList(ListOpenedFromHomeKeyword);
  if (auto* tracker = tracker_) {
    tracker->trackGoogleEvent("app_Search_KPI", "Keyword_Home", std::nullopt, currentSearch(), nullptr);
    tracker->adjustTrackEvent(tracker->attributionToken("search"));
  }
}

void HomeViewController::createNewSearchParameters() {
  auto search = currentSearch();
  if (!search) return;
  // Clearing first drops every earlier filter, so a keyword search always starts fresh.
  search->clear();
  search->setSearchText(txtKeyword_->text());
  SearchHelper::setDefautSortOptionForSearchParameters(search);
  search->save();
  env().client()->advertDetailList()->save();
}

void HomeViewController::pushResultsList(ListOpenedFromScreen openedFromScreen) {
  env().routes().showResultsList(*this, {.openedFrom = openedFromScreen});
}

void HomeViewController::searchJobExecutingSearch() {
  auto* nav = navigationController();
  if (!nav) return;
  // Pops without animation and then pushes, so the results sit directly above home whatever screen
  // was showing.
  nav->popToRootViewController(false);
  pushResultsList(ListOpenedFromSearchJob);
}

void HomeViewController::openAboutView() {
  env().routes().showAbout(*this);
}

void HomeViewController::openFeedbackView() {
  env().routes().showFeedbackForm(*this);
}

void HomeViewController::openSearchView(const std::shared_ptr<Menu>& menu) {
  if (!menu) return;
  if (auto* tracker = env().tracker())
    if (const char* action = openCategoryAction(menu->menuType))
      tracker->trackEvent("app_Interaction_PI-Home", action, TrackerManager::Parameters{{"screenCategory", ""}});
  // The search is cleared before the form opens, so the form starts empty.
  if (auto search = currentSearch()) search->clear();
  env().routes().showSearchForm(*this, {.menu = menu});
}

void HomeViewController::openCategoriesView() {
  if (auto* tracker = env().tracker()) {
    tracker->trackEvent("app_Interaction_PI-Home", "Open_Category_All");
    tracker->trackNetMetrixVisit();
  }
  auto search = currentSearch();
  if (search) search->clear();
  // The backup is taken after clearing, so it holds the cleared search.
  if (search) env().state().setBackupQueryString(SearchHelper::backupSearchParameters(search));
  env().routes().showCategoryBrowser(*this, {});
}

void HomeViewController::showSettingsModal() {
  // What Done compares with: nothing changes them while the settings come up.
  currentBaseUrl_ = preferredBaseUrl();
  currentNetMetrixFlag_ = netMetrixSwitch();
  env().routes().showSettings(
      *this, {.delegate = std::static_pointer_cast<SettingsViewControllerDelegate>(selfAs<HomeViewController>())});
}

void HomeViewController::settingsViewControllerDidEnd(SettingsViewController&) {
  std::weak_ptr<HomeViewController> weak = selfAs<HomeViewController>();
  auto ended = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Requests read the base URL anew each time; only the audience measurement keeps its own copy.
    if (netMetrixSwitch() != self->currentNetMetrixFlag_)
      if (auto* tracker = self->env().tracker()) tracker->setupDefaultConfig();
  };
  // On a pad the popup is dismissed and the check runs at once; otherwise the check runs once the
  // dismissal completes.
  if (env().isPad()) {
    env().navigator().popups().dismissPopupViewController(*this, PopupSlideUpAndBack);
    ended();
    return;
  }
  dismissViewController(true, ended);
}

int HomeViewController::numberOfSections(ui::TableView&) { return static_cast<int>(layout_.size()); }

int HomeViewController::numberOfRows(ui::TableView&, int section) {
  // A section out of range has no rows.
  if (section < 0 || section >= static_cast<int>(layout_.size())) return 0;
  return static_cast<int>(layout_[static_cast<std::size_t>(section)].size());
}

ui::TableViewCellPtr HomeViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  // If no cell is dequeued, null is returned. The indices are not checked, because the table asks
  // only within numberOfRows.
  auto cell = std::static_pointer_cast<HomeCell>(table.dequeueReusableCell(HomeCell::nameOfCell()));
  if (cell)
    cell->setMenu(layout_[static_cast<std::size_t>(indexPath.section)][static_cast<std::size_t>(indexPath.row)]);
  return cell;
}

double HomeViewController::heightForHeader(ui::TableView&, int section) {
  const double big = env().theme().bigPadding();
  // The first header is bigPadding high and the later ones one less, so each later gap, a 1-point
  // footer plus its header, is also bigPadding.
  return section == 0 ? big : big - 1;
}

double HomeViewController::heightForFooter(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::View> HomeViewController::viewForHeader(ui::TableView&, int) {
  auto header = std::make_shared<ui::View>();
  header->setBackgroundColor(ui::Color::clear());
  return header;
}

std::shared_ptr<ui::View> HomeViewController::viewForFooter(ui::TableView&, int) {
  auto footer = std::make_shared<ui::View>();
  footer->setBackgroundColor(ui::Color::clear());
  return footer;
}

void HomeViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  const auto& rows = layout_[static_cast<std::size_t>(indexPath.section)];
  // Routing follows the kRows order: rows 0–3 open the search form, row 4 the categories, and any
  // later row settings.
  if (indexPath.row < 4) openSearchView(rows[static_cast<std::size_t>(indexPath.row)]);
  else if (indexPath.row == 4) openCategoriesView();
  else showSettingsModal();
  // The row is deselected without animation once the next screen has been chosen.
  table.deselectRow(indexPath, false);
}

}  // namespace app
